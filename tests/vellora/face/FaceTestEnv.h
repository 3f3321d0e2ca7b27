// Each test process gets its own HOME and XDG directories, so nothing it does
// can reach the real user's files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <QtGlobal>

class FaceTestEnv {
public:
    FaceTestEnv()
    {
        const QString root = dir_.path();
        for (const char *sub : {"home", "config", "data", "runtime", "c"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"));
        qputenv("VELLORA_DRIVES", QFile::encodeName("C=" + root + "/c"));
        qunsetenv("VELLORA_SCRIPT");
        qunsetenv("VELLORA_LOG");
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

inline const QColor kBlack(0, 0, 0);
inline const QColor kWhite(255, 255, 255);

// Whether any black pixel lies inside `area`: text or a line was drawn there.
inline bool hasInk(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == kBlack)
                return true;
    return false;
}

// A Qt Test main with the environment isolated before the application exists.
#define FACE_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        FaceTestEnv env;                                                                           \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
