// A second program for drag tests: a window at a fixed place that starts a drag of
// the given files (text/uri-list) when the left button goes down on it, and tells on
// stdout how the drag goes ("dragging", "action <n>" as the target answers, "done <n>").
// It runs until it is ended, because the target asks for the files after the drop.
//   e2e_drag_source <x> <y> <native path>...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        connect(drag, &QDrag::actionChanged, this,
                [](Qt::DropAction action) { say("action " + QByteArray::number(int(action))); });
        say("dragging");
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        // The target fetches the data after the drop: stay until the test ends us.
        say("done " + QByteArray::number(int(result)));
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.setGeometry(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt(),
                       160, 120);
    source.show();
    return app.exec();
}
