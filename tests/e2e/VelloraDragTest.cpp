// A real drag and drop under the X server: a second program of ours drags files
// (text/uri-list) onto the vellora window while xdotool moves the pointer, as a
// person would with a file manager. Needs DISPLAY and xdotool (else skipped, 77).
#include "Sandbox.h"
#include "X11TestMain.h"

#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>

using e2e::Sandbox;

namespace {

QByteArray xdotool(const QStringList &args)
{
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(30000))
        p.kill();
    return p.readAllStandardOutput();
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window of this exact title, once it is shown.
std::optional<Rect> windowOf(const QString &title)
{
    const QByteArray id =
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}).split('\n').value(0);
    if (id.isEmpty())
        return std::nullopt;
    Rect r;
    for (const QByteArray &line : xdotool({"getwindowgeometry", "--shell", id}).split('\n')) {
        const QList<QByteArray> kv = line.split('=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X") r.x = v;
        else if (kv[0] == "Y") r.y = v;
        else if (kv[0] == "WIDTH") r.width = v;
        else if (kv[0] == "HEIGHT") r.height = v;
    }
    return r;
}

void moveTo(int x, int y)
{
    xdotool({"mousemove", QString::number(x), QString::number(y)});
}

// The drag source program, and what it has said so far.
class DragSource {
public:
    DragSource(const Sandbox &box, QPoint at, const QStringList &files)
    {
        process_.setProcessEnvironment(box.environment());
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(Sandbox::program("e2e_drag_source"),
                       QStringList{QString::number(at.x()), QString::number(at.y())} + files);
    }
    ~DragSource()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // Waits until the program has said `line` (or `timeoutMs` passed).
    bool said(const QString &line, int timeoutMs = 30000)
    {
        return e2e::waitUntil(
            [&] {
                process_.waitForReadyRead(20);
                output_ += QString::fromUtf8(process_.readAllStandardOutput());
                return output_.split('\n').contains(line);
            },
            timeoutMs);
    }
    QString output() const { return output_; }

private:
    QProcess process_;
    QString output_;
};

// A place for the source window beside the target's.
QPoint besides(const Rect &target)
{
    const int x = target.x + target.width + 40 + 160 <= 1024 ? target.x + target.width + 40 : 20;
    return {x, x == 20 ? target.y + target.height + 40 : target.y};
}

// Drags the source's files onto the middle of the target window. The source must
// live on until the target has taken the drop: the data is asked for after it.
// Returns what the source said.
QString dragOnto(DragSource &source, const Rect &target)
{
    const std::optional<Rect> at = windowOf("Drag source");
    if (!at)
        return "no source window";
    moveTo(at->x + at->width / 2, at->y + at->height / 2);
    xdotool({"mousedown", "1"});
    if (!source.said("dragging"))
        return source.output();
    // Over the List in a few steps, each a motion the source forwards as a position.
    const int tx = target.x + target.width / 2, ty = target.y + target.height / 2;
    for (int step = 1; step <= 8; ++step)
        moveTo(at->x + at->width / 2 + (tx - at->x - at->width / 2) * step / 8,
               at->y + at->height / 2 + (ty - at->y - at->height / 2) * step / 8);
    // The drop is released once vellora has answered that it takes a copy; until then
    // the pointer keeps nudging, each nudge a new position for the target to answer.
    bool accepted = false;
    for (int nudge = 0; nudge < 100 && !accepted; ++nudge) {
        accepted = source.said("action " + QString::number(int(Qt::CopyAction)), 300);
        if (!accepted)
            moveTo(tx + nudge % 2, ty);
    }
    xdotool({"mouseup", "1"});
    source.said(QString("done ") + QString::number(int(Qt::CopyAction)));
    return source.output();
}

// The name column of the List once it holds `count` entries: the drop is taken by
// vellora some time after the source has let go, so the List is asked for again until
// it has them (or 30 s have passed; then the last answer).
QStringList listedNames(Sandbox &box, int count)
{
    QStringList names{"no list"};
    e2e::waitUntil([&] {
        const auto lists = [&] { return box.log().filter(QRegularExpression("^list ")).size(); };
        const qsizetype before = lists();
        box.appendScript("list");
        if (!e2e::waitUntil([&] { return lists() > before; }))
            return false;
        // The entry lines follow their "list <n>" line into the log one by one.
        QStringList log;
        int at = -1;
        e2e::waitUntil([&] {
            log = box.log();
            at = static_cast<int>(log.size()) - 1;
            while (at >= 0 && !log[at].startsWith("list "))
                --at;
            return at >= 0 && log.size() > at + log[at].mid(5).toInt();
        });
        names.clear();
        for (int i = at + 1; i < log.size() && log[i].startsWith("entry"); ++i)
            names << log[i].mid(log[i].indexOf(' ') + 1).left(12).trimmed();
        return names.size() == count;
    });
    return names;
}

} // namespace

TEST(DragTest, FilesDraggedFromAnotherProgramJoinTheList)
{
    Sandbox box;
    box.writeIni("[Settings]\r\nDropPrompt=0\r\n");
    box.writeFile(box.home() + "/a.txt", "a");
    box.writeFile(box.home() + "/Notes 1.TXT", "notes");
    QProcess *vellora = box.start(Sandbox::program("vellora"));
    const std::optional<Rect> window = windowOf("Vellora 1\\.4d");
    ASSERT_TRUE(window.has_value());

    {
        DragSource source(box, besides(*window), {box.home() + "/a.txt", box.home() + "/Notes 1.TXT"});
        const QString said = dragOnto(source, *window);
        EXPECT_TRUE(said.contains("done 1")) << said.toStdString();
        EXPECT_EQ(listedNames(box, 2), (QStringList{"a.txt", "notes 1.txt"}));
    }
    // The same file again: the message with its lower-case path, nothing added.
    box.appendScript("box OK");
    {
        DragSource source(box, besides(*window), {box.home() + "/Notes 1.TXT"});
        const QString said = dragOnto(source, *window);
        EXPECT_TRUE(said.contains("done 1")) << said.toStdString();
        const QString known =
            "box Vellora|\"c:\\notes 1.txt\" is already in the List.|information|OK -> OK";
        EXPECT_TRUE(e2e::waitUntil([&] { return box.log().contains(known); }));
        EXPECT_EQ(listedNames(box, 2), (QStringList{"a.txt", "notes 1.txt"}));
        EXPECT_EQ(box.log().filter(QRegularExpression("^box ")), QStringList{known});
    }

    box.appendScript("quit");
    const Sandbox::Result r = Sandbox::finish(vellora);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
}

int main(int argc, char **argv)
{
    return e2e::runX11Tests(argc, argv, {"xdotool"});
}
