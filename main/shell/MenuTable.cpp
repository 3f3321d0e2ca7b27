/*
 * Menus are described as flat constant lists in which Popup and EndPopup bracket the entries of a
 * sub-menu. One walk over such a list builds the Qt menus, with the open menus kept on a stack so
 * that each entry lands in the innermost one. A menu bar starts with nothing open and receives the
 * outer popups itself, while a plain menu starts as the open one. No handler is connected here: an
 * item is tied to its command by the id in its action's data().
 */
#include "MenuTable.h"

#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace {

using K = MenuEntry;

// Each Popup needs its own EndPopup; without it the following popups would nest inside the
// unclosed one. In the texts "&&" shows a literal ampersand, and what follows \t is displayed in
// the shortcut column without binding a key.
constexpr MenuEntry kMenu[] = {
    {K::Popup, 0, "&File"},
    {K::Item, 150, "&Add File(s)..."},
    {K::Item, 151, "&Find File(s)..."},
    {K::Item, 120, "&Remove File(s)"},
    {K::Item, 121, "&Clear List"},
    {K::Separator, 0, nullptr},
    {K::Item, 152, "&Load a Set..."},
    {K::Item, 153, "&Save a Set..."},
    {K::Separator, 0, nullptr},
    {K::Item, 154, "S&elect All"},
    {K::Item, 155, "&Unselect All"},
    {K::Separator, 0, nullptr},
    {K::Item, 117, "E&xit\tAlt+F4"},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, "&Action"},
    {K::Item, 156, "&Encrypt File(s)..."},
    {K::Item, 157, "&Decrypt File(s)..."},
    {K::Item, 158, "&Sign/Check File(s)..."},
    {K::Separator, 0, nullptr},
    {K::Item, 159, "En&crypt Clipboard..."},
    {K::Item, 160, "Dec&rypt Clipboard..."},
    {K::Item, 161, "Sig&n Clipboard..."},
    {K::Item, 162, "S&ave Clipboard Contents..."},
    {K::Item, 163, "&View Clipboard..."},
    {K::Separator, 0, nullptr},
    {K::Popup, 0, "F&ile Management"},
    {K::Item, 164, "&Move File(s)..."},
    {K::Item, 165, "&Copy File(s)..."},
    {K::Item, 166, "&Delete File(s)..."},
    {K::Separator, 0, nullptr},
    {K::Item, 167, "&Wipe File(s)..."},
    {K::EndPopup, 0, nullptr},
    {K::Popup, 0, "Ste&ganography"},
    {K::Item, 168, "&Hide File(s)..."},
    {K::Item, 169, "&Reveal File(s)..."},
    {K::EndPopup, 0, nullptr},
    {K::Popup, 0, "&Utilities"},
    {K::Item, 170, "UU&Encode File(s)..."},
    {K::Item, 171, "UU&Decode File(s)..."},
    {K::Separator, 0, nullptr},
    {K::Item, 172, "&Split File(s)..."},
    {K::Item, 173, "&Glue Files..."},
    {K::EndPopup, 0, nullptr},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, "&PGP"},
    {K::Item, 114, "&Key Manager..."},
    {K::Item, 174, "&Update Recip. List..."},
    {K::Separator, 0, nullptr},
    {K::Item, 177, "PGP &Configuration..."},
    {K::Item, 178, "PGP DOS &Prompt..."},
    {K::Separator, 0, nullptr},
    {K::Item, 175, "&Backup Keyrings..."},
    {K::Item, 176, "&Restore Keyrings..."},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, "&Other"},
    {K::Item, 179, "&Dictionary Manager..."},
    {K::Item, 180, "&Password Generator"},
    {K::Separator, 0, nullptr},
    {K::Item, 181, "&Settings..."},
    {K::EndPopup, 0, nullptr},

    {K::Popup, 0, "&Help"},
    {K::Item, 116, "&Contents \tF1"},
    {K::Popup, 0, "&Important Topics"},
    {K::Item, 183, "A&utomation Guide"},
    {K::Item, 182, "&PGP Startup Guide"},
    {K::Item, 184, "&Trouble Shooting && Tips"},
    {K::EndPopup, 0, nullptr},
    {K::Item, 185, "&Stay Tuned..."},
    {K::Separator, 0, nullptr},
    {K::Item, 186, "&How to Use Help"},
    {K::Separator, 0, nullptr},
    {K::Item, 187, "&About Vellora..."},
    {K::EndPopup, 0, nullptr},
};

// The ids are those of the same commands in kMenu, so both menus report the same command. The
// mnemonics differ where letters would clash: 165 is "Co&py" here and "&Copy" there.
constexpr MenuEntry kListContextMenu[] = {
    {K::Item, 152, "&Load a Set..."},
    {K::Item, 153, "&Save a Set..."},
    {K::Separator, 0, nullptr},
    {K::Item, 164, "&Move File(s)..."},
    {K::Item, 165, "Co&py File(s)..."},
    {K::Item, 166, "&Delete File(s)..."},
    {K::Separator, 0, nullptr},
    {K::Item, 154, "Select &All"},
    {K::Item, 155, "&Unselect All"},
};

void addEntry(QMenu *menu, const MenuEntry &entry)
{
    // Separators are handled first because their text is null and they carry no command.
    if (entry.kind == K::Separator) {
        menu->addSeparator();
    } else {
        QAction *action = menu->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
    }
}

// Builds popups recursively; `addTop` places a completed top-level popup.
template <typename AddTop>
void build(std::span<const MenuEntry> table, QMenu *root, AddTop addTop)
{
    // The menus now open, outermost first; the back one receives the next entry. Inside "F&ile
    // Management" it holds &Action and that sub-menu, and the EndPopup brings it back to &Action
    // alone.
    std::vector<QMenu *> stack;
    if (root)
        stack.push_back(root);
    // 1 with a root, 0 without. EndPopup never pops below this depth, so a surplus one cannot
    // close the caller's menu.
    const std::size_t base = stack.size();
    for (const MenuEntry &entry : table) {
        switch (entry.kind) {
        case K::Popup: {
            QMenu *parent = stack.empty() ? nullptr : stack.back();
            // The popup is attached as soon as it opens, before its items exist. addTop runs just
            // when no menu is open, which cannot happen once a root is on the stack.
            QMenu *popup = parent ? parent->addMenu(QString::fromLatin1(entry.text))
                                  : addTop(QString::fromLatin1(entry.text));
            stack.push_back(popup);
            break;
        }
        case K::EndPopup:
            if (stack.size() > base)
                stack.pop_back();
            break;
        default:
            // An item or separator outside every popup has no menu to go to and is dropped when a
            // bar is being filled.
            if (!stack.empty())
                addEntry(stack.back(), entry);
            break;
        }
    }
}

} // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const MenuEntry> vellMenuTable()
{
    return kMenu;
}

std::span<const MenuEntry> listContextMenuTable()
{
    return kListContextMenu;
}

// Adds to what the bar already holds; a second call with the same table would duplicate its menus.
void buildMenuBar(QMenuBar *bar, std::span<const MenuEntry> table)
{
    build(table, nullptr, [bar](const QString &title) { return bar->addMenu(title); });
}

void buildMenu(QMenu *menu, std::span<const MenuEntry> table)
{
    build(table, menu, [menu](const QString &title) { return menu->addMenu(title); });
}
