// The clipboard viewer follows the clipboard: a text, a changed text, and no text.
#include "ClipboardViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

class ClipboardViewerTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheClipboard()
    {
        QClipboard *cb = QGuiApplication::clipboard();
        cb->setText(QStringLiteral("first \u2713"));
        ClipboardViewer viewer;
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Clipboard Viewer"));
        QVERIFY(viewer.showsText());
        QCOMPARE(viewer.shownText(), QStringLiteral("first \u2713"));

        cb->setText(QStringLiteral("second"));
        QTRY_COMPARE(viewer.shownText(), QStringLiteral("second"));

        // A picture only: no text to show, and the viewer says so.
        auto *picture = new QMimeData;
        picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
        cb->setMimeData(picture);
        QTRY_VERIFY(!viewer.showsText());
        auto *none = viewer.findChild<QWidget *>(QStringLiteral("noText"));
        QVERIFY(none && none->isVisibleTo(&viewer));
    }
};

QTEST_MAIN(ClipboardViewerTest)
#include "ClipboardViewerTest.moc"
