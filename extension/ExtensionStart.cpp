#include "ExtensionStart.h"

#include "ExtensionModes.h"
#include "KeyManagerWindow.h"
#include "PasswordGeneratorWindow.h"
#include "PgpConfigWindow.h"
#include "Program.h"
#include "StartChecks.h"

#include "platform/dialogs/dialogs.h"
#include "platform/windows/windows.h"

#include <QCoreApplication>
#include <memory>
#include <optional>

namespace {

int refuse()
{
    platform::dialogs::messageBox(nullptr, extension::kRefusalText, extension::kRefusalCaption,
                                  platform::dialogs::Icon::Stop, platform::dialogs::Buttons::OK);
    return 0;
}

std::unique_ptr<ToolWindow> makeWindow(extension::Mode mode, const std::string &pgpExePath)
{
    switch (mode) {
    case extension::KeyManager: return std::make_unique<KeyManagerWindow>(pgpExePath);
    case extension::PasswordGenerator: return std::make_unique<PasswordGeneratorWindow>();
    case extension::PgpConfiguration: return std::make_unique<PgpConfigWindow>();
    default: return nullptr;
    }
}

} // namespace

int runExtension(const std::string &arguments)
{
    using namespace platform::windows;
    const extension::Mode mode = extension::modeFor(arguments);
    const extension::ModeInfo *info = extension::modeInfo(mode);
    if (!info)
        return refuse();

    InstanceLock lock(info->title);
    if (const Hwnd open = findWindow(info->title)) {
        bringToFront(open);
        showNormal(open);
        return 0;
    }
    if (!findWindow(extension::kMainTitle))
        return refuse();

    std::string pgpExePath;
    if (mode == extension::KeyManager && !runStartChecks(pgpExePath))
        return 1;

    // The Key Manager's first listing starts first: the DOS window comes up while
    // the window is built.
    std::optional<KeyManagerWindow::ListingRun> firstListing;
    if (mode == extension::KeyManager)
        firstListing = KeyManagerWindow::startListing(pgpExePath, findProgramDirectory());
    std::unique_ptr<ToolWindow> window = makeWindow(mode, pgpExePath);
    if (!window)
        return refuse();
    QObject::connect(window.get(), &ToolWindow::quitPosted, QCoreApplication::instance(),
                     [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    window->setupWindow();
    window->show();
    lock.release();
    if (auto *keyManager = dynamic_cast<KeyManagerWindow *>(window.get()); keyManager && firstListing)
        keyManager->finishListing(*firstListing);
    return QCoreApplication::exec();
}
