// The end of vellora after a normal start closes the extension's windows; a start
// with a switch leaves them alone.
#include "Sandbox.h"

#include "platform/windows/windows.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using e2e::Sandbox;

namespace {

struct ToolWindows {
    std::vector<std::unique_ptr<QWidget>> windows;
    ToolWindows()
    {
        for (const char *title : {"Key Manager", "Password Generator", "PGP Configuration",
                                  "Key Manager 2"}) {
            auto w = std::make_unique<QWidget>();
            w->setWindowTitle(QString::fromLatin1(title));
            w->show();
            platform::windows::registerWindow(w.get());
            windows.push_back(std::move(w));
        }
    }
    QStringList open() const
    {
        QStringList out;
        for (const auto &w : windows)
            if (w->isVisible())
                out << w->windowTitle();
        return out;
    }
};

// Runs vellora while this process keeps handling the requests sent to its windows.
Sandbox::Result runServing(Sandbox &box, const QStringList &args)
{
    QProcess *p = box.start(Sandbox::program("vellora"), args);
    e2e::waitUntil([&] {
        QApplication::processEvents();
        return p->state() == QProcess::NotRunning || p->waitForFinished(10);
    }, 60000);
    const Sandbox::Result r = Sandbox::finish(p);
    // Requests posted just before the end arrive in this process's loop.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    return r;
}

} // namespace

TEST(VelloraEnd, ClosesTheExtensionWindowsAfterANormalStart)
{
    Sandbox box;
    box.enterRuntime();
    ToolWindows tools;

    box.writeScript({});
    const Sandbox::Result withSwitch = runServing(box, {"/ec"});
    ASSERT_TRUE(withSwitch.finished);
    EXPECT_EQ(tools.open().size(), 4);

    box.writeScript({"quit"});
    const Sandbox::Result normal = runServing(box, {});
    ASSERT_TRUE(normal.finished);
    EXPECT_EQ(normal.exitCode, 0);
    ASSERT_TRUE(e2e::waitUntil([&] {
        QApplication::processEvents();
        return tools.open().size() == 1;
    }));
    EXPECT_EQ(tools.open(), QStringList{"Key Manager 2"});
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The registry lives in the runtime directory of the sandbox, entered by the test
    // before any window registers; offscreen, as every window test.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
