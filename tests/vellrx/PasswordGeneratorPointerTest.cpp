// The Password Generator fed by the real pointer under X11: xdotool moves it across
// the screen while the bomb burns. Needs DISPLAY and xdotool (else skipped, 77).
#include "Sandbox.h"
#include "X11TestMain.h"

#include <QTest>
#include <gtest/gtest.h>

using e2e::Sandbox;

TEST(PasswordGeneratorPointer, RealMovesFeedTheCollection)
{
    Sandbox box;
    box.setEnv("QT_QPA_PLATFORM", "xcb");
    box.setEnv("DISPLAY", qEnvironmentVariable("DISPLAY"));
    box.writeScript({"command 180", "in \"Password Generator\" command 204"});
    QProcess *vellora = box.start(Sandbox::program("vellora"));
    ASSERT_TRUE(e2e::waitUntil([&] { return box.log().contains("exec vellrx.exe /pg"); }, 30000));
    // The Start button has been pressed once the script has nothing left.
    const QByteArray taken = QByteArray::number(box.readFile(box.scriptPath()).size()) + " ";
    ASSERT_TRUE(e2e::waitUntil([&] { return box.readFile(box.scriptPath() + ".pos").startsWith(taken); }, 30000))
        << box.readFile(box.scriptPath() + ".pos").toStdString();
    // The box that ends the collection is answered as soon as it shows. Moves that
    // arrive together may be taken as one reading: move until the collection is full.
    box.appendScript("box OK");
    for (int i = 0; i < 4000 && !box.log().join('\n').contains("Enough data"); ++i) {
        QProcess::execute("xdotool", {"mousemove", QString::number(100 + (i * 37) % 800), QString::number(80 + (i * 53) % 600)});
        if (i % 10 == 9)
            QTest::qWait(20);
    }
    box.appendScript("in \"Password Generator\" command 205");
    box.appendScript("box OK");
    box.appendScript("in \"Password Generator\" command 206");
    box.appendScript("in \"Vellora 1.4d\" quit");
    EXPECT_TRUE(Sandbox::finish(vellora, 60000).finished);
    const QStringList log = box.log();
    EXPECT_TRUE(log.contains("box Password Generator|Enough data, thank you.|information|OK -> OK"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("box Password Generator|The password is   [  ******  ]|information|OK -> OK"))
        << log.join('\n').toStdString();
}

int main(int argc, char **argv)
{
    return e2e::runX11Tests(argc, argv, {"xdotool"});
}
