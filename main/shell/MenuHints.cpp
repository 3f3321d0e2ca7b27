/*
 * Shows a one-line hint for the menu item under the pointer, through a callback that the caller
 * supplies. attach() connects a menu, or each menu on a bar, together with its sub-menus.
 * Highlighting an item sends its action through hintFor(), which finds the text by command number
 * or, for some system menu items, by position. Opening an attached top menu of the bar or the
 * system menu blanks the hint, and closing the last open menu of a chain shows kReady.
 */
#include "MenuHints.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QVariant>

#include <array>
#include <utility>

namespace menuhints {

namespace {

struct Hint {
    int id;
    const char *text;
};

// Some texts appear under two numbers, such as 156 and 190, because the same work is offered by
// separate commands; change both together. hint() takes the first entry with a matching id, so
// each id should appear once.
constexpr std::array kHints = {
    Hint{114, "Run the Key Manager."},
    Hint{116, "Display the help contents page for Vellora."},
    Hint{117, "Exit Vellora."},
    Hint{120, "Remove file(s) from the List."},
    Hint{121, "Clear the List."},
    Hint{150, "Add a file to the List."},
    Hint{151, "Find file(s) on your drives."},
    Hint{152, "Load a Set of files."},
    Hint{153, "Save a Set of files."},
    Hint{154, "Select all the files in the List."},
    Hint{155, "Unselect all the files in the List."},
    Hint{156, "Encrypt file(s)."},
    Hint{190, "Encrypt file(s)."},
    Hint{157, "Decrypt file(s)."},
    Hint{191, "Decrypt file(s)."},
    Hint{158, "Sign/check files, create/detach a signature certificate."},
    Hint{192, "Sign/check files, create/detach a signature certificate."},
    Hint{159, "Encrypt the clipboard."},
    Hint{194, "Encrypt the clipboard."},
    Hint{160, "Decrypt the clipboard."},
    Hint{195, "Decrypt the clipboard."},
    Hint{161, "Sign the clipboard."},
    Hint{196, "Sign the clipboard."},
    Hint{162, "Save the clipboard contents to disk."},
    Hint{163, "View the clipboard."},
    Hint{164, "Move or rename file(s)."},
    Hint{165, "Copy file(s)."},
    Hint{166, "Delete file(s)."},
    Hint{167, "Wipe file(s)."},
    Hint{193, "Wipe file(s)."},
    Hint{168, "Hide a file in a PCX picture."},
    Hint{169, "Reveal the data hidden in a PCX picture."},
    Hint{170, "UUEncode file(s) to send them via e-mail."},
    Hint{171, "Extract binaries from uuencoded file(s)."},
    Hint{172, "Split file(s) into several parts."},
    Hint{173, "Glue several files together."},
    Hint{174, "Update the Recipient List."},
    Hint{175, "Make a backup of your Keyrings."},
    Hint{176, "Restore your Keyrings from a backup."},
    Hint{177, "Configure PGP without the hassle."},
    Hint{178, "Open a DOS box right in the PGP directory."},
    Hint{179, "Manage and edit your dictionaries of common passwords."},
    Hint{180, "Generate a truly random password."},
    Hint{181, "Specify Vellora settings."},
    Hint{182, "Display the PGP Startup Guide."},
    Hint{183, "Display the Automation Guide."},
    Hint{184, "Display the Trouble Shooting & Tips section."},
    Hint{185, "Connect to the Internet and get the latest news about Vellora and PGP."},
    Hint{186, "Display instructions on how to use the Windows Help System."},
    Hint{187, "Display general information about Vellora."},
    Hint{197, "Keep Vellora always on top."},
};

// True while a menu that shows `menu` as a sub-menu is still open: closing a
// sub-menu alone does not end the menu.
bool parentMenuOpen(const QMenu *menu)
{
    // The menu's own action is listed in each menu that shows it as a sub-menu, which leads from a
    // sub-menu to its parent. Other associated objects, such as a menu bar, fail the cast and are
    // ignored.
    for (const QObject *object : menu->menuAction()->associatedObjects()) {
        const auto *parent = qobject_cast<const QMenu *>(object);
        if (parent && parent != menu && parent->isVisible())
            return true;
    }
    return false;
}

// Greyed items are highlighted as the pointer passes over them, and show their
// hint, as the desktop's menus did; they still cannot be chosen.
class MenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // This one hint is overridden; all others go to the base style, so the menus otherwise
        // keep their usual look.
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *menuStyle()
{
    // One style serves all the menus. setStyle() does not take ownership, so the application
    // object is made its parent. When that object deletes the style the QPointer becomes null, and
    // a later call builds a new one instead of using a dead pointer.
    static QPointer<MenuStyle> style;
    if (!style) {
        style = new MenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void attachMenu(QMenu *menu, bool systemMenu, const ShowHint &show)
{
    menu->setStyle(menuStyle());
    QObject::connect(menu, &QMenu::hovered, menu, [menu, systemMenu, show](QAction *action) {
        show(hintFor(action, menu, systemMenu));
    });
    // When a sub-menu closes while its parent is still visible, the text is left alone, because
    // the parent's items go on supplying hints.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, show] {
        if (!parentMenuOpen(menu))
            show(kReady);
    });
    // Only sub-menus present now are connected. Plain items added to a connected menu later still
    // work, as the signal belongs to the menu.
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu())
            attachMenu(sub, systemMenu, show);
    }
}

} // namespace

// Gives 0 for a null action, for one without data and for data that is not a number, so 0 stands
// for "no command" and should not be used as a real id.
int commandId(const QAction *action)
{
    bool ok = false;
    const int id = action ? action->data().toInt(&ok) : 0;
    return ok ? id : 0;
}

// A number that is not in the table gives an empty text, which callers show as a blank hint.
QString hint(int id)
{
    for (const Hint &entry : kHints) {
        if (entry.id == id)
            return QString::fromLatin1(entry.text);
    }
    return {};
}

QString systemMenuPositionHint(int position)
{
    switch (position) {
    case 0: return QStringLiteral("Restore Vellora to its previous size.");
    case 1: return QStringLiteral("Move the Vellora window on the Windows desktop.");
    case 2: return QStringLiteral("Iconize the Vellora window.");
    case 4: return QStringLiteral("Exit Vellora.");
    default: return {};
    }
}

QString hintFor(const QAction *action, const QMenu *menu, bool systemMenu)
{
    if (!action || action->menu() || action->isSeparator())
        return {};
    // In the system menu the item is recognised by comparing its number with those at positions 0,
    // 1, 2 and 4. For the item at position 2, the first two comparisons fail and the third gives
    // "Iconize the Vellora window." The first match wins, so these items need different numbers.
    // Others, such as 197, fall through to the table.
    const int id = commandId(action);
    if (systemMenu && menu) {
        const QList<QAction *> items = menu->actions();
        for (int position : {0, 1, 2, 4}) {
            // The size test comes first so that a short menu is not read past its end.
            if (position < items.size() && !items[position]->isSeparator() &&
                commandId(items[position]) == id)
                return systemMenuPositionHint(position);
        }
    }
    return hint(id);
}

void attach(QMenu *menu, bool systemMenu, ShowHint show)
{
    if (systemMenu) {
        // Opening the system menu selects its header, which has no hint.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [show] { show(QString()); });
    }
    attachMenu(menu, systemMenu, show);
}

void attach(QMenuBar *bar, ShowHint show)
{
    // Items on the bar without a menu are skipped, and menus put on the bar after this call get no
    // hints.
    for (QAction *action : bar->actions()) {
        if (QMenu *menu = action->menu()) {
            // The menu's title is selected first: a header has no hint.
            QObject::connect(menu, &QMenu::aboutToShow, menu, [show] { show(QString()); });
            attachMenu(menu, false, show);
        }
    }
}

} // namespace menuhints
