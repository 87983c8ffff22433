/*
 * Builds a popup menu as a list of items, shows it through QMenu or a scripted test answer, and
 * delivers the chosen command. TrackPopupMenu first lets the receiver adjust the items, then
 * records them, obtains a command id and looks that id up again with FindCommand to decide where
 * it goes. Submenus are menus of the same class owned by their items, so filling, searching and
 * recording all recurse. An id of 0 means a separator, and as an answer it means nothing was
 * chosen.
 */
#include "platform/kit/CExtPopupMenuWnd.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/ModalLoop.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

UINT CExtPopupMenuWnd::g_nMsgPrepareMenu()
{
    static const UINT id = ::RegisterWindowMessage(u"CExtPopupMenuWnd::g_nMsgPrepareMenu");
    return id;
}

// Only resets this object; no window or system menu is made. The items own their submenus, so
// pointers from ItemInsertSubmenu should not be kept across this call. The receiver should be set
// before items are added, because command texts and submenus take it from here.
BOOL CExtPopupMenuWnd::CreatePopupMenu(HWND receiver)
{
    m_receiver = receiver;
    m_items.clear();
    m_default = -1;
    return TRUE;
}

// A failed load leaves the present items as they were. The loaded menu is only a source: its
// entries are copied into items before it goes out of scope.
BOOL CExtPopupMenuWnd::LoadMenu(HWND receiver, UINT menuId)
{
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return FALSE;
    CMenu* popup = menu.GetSubMenu(0) ? menu.GetSubMenu(0) : &menu;
    return UpdateFromMenu(receiver, popup);
}

BOOL CExtPopupMenuWnd::UpdateFromMenu(HWND receiver, CMenu* menu)
{
    if (!menu)
        return FALSE;
    CreatePopupMenu(receiver);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        const UINT id = menu->GetMenuItemID(i);
        CString text;
        menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
        // GetMenuItemID answers -1 for an entry that opens a submenu. Such an entry is copied by
        // recursion, with the same receiver.
        if (id == UINT(-1)) {
            if (CMenu* nested = menu->GetSubMenu(i)) {
                CExtPopupMenuWnd* sub = ItemInsertSubmenu(text);
                sub->UpdateFromMenu(receiver, nested);
            }
            continue;
        }
        const UINT state = menu->GetMenuState(UINT(i), MF_BYPOSITION);
        Item item;
        item.id = id;
        item.text = text;
        item.checked = (state & MF_CHECKED) != 0;
        item.enabled = !(state & (MF_GRAYED | MF_DISABLED));
        m_items.push_back(item);
    }
    // TRUE asks for the default by position, which serves as an index into m_items because the
    // entries were copied in order.
    const UINT def = menu->GetDefaultItem(0, TRUE);
    m_default = def == UINT(-1) ? -1 : int(def);
    return TRUE;
}

// An index outside 0 to the item count appends: with 3 items, -1 and 7 both become 3. A command
// without a given text takes the command manager's, and stays blank if the manager does not know
// the id.
BOOL CExtPopupMenuWnd::ItemInsert(UINT id, int index, LPCTSTR text)
{
    Item item;
    item.id = id;
    if (text) {
        item.text = text;
    } else if (id) {
        const CString profile = g_CmdManager->ProfileNameFromWnd(m_receiver);
        if (CExtCmdItem* command = g_CmdManager->CmdGetPtr(profile, id))
            item.text = command->m_sMenuText;
    }
    const int at = index < 0 || index > int(m_items.size()) ? int(m_items.size()) : index;
    m_items.insert(m_items.begin() + at, item);
    return TRUE;
}

// The answer 0 is shared by separators, submenu items and indexes out of range.
UINT CExtPopupMenuWnd::ItemGetCmdID(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].id : 0;
}

void CExtPopupMenuWnd::ItemSetCheck(int index, bool check)
{
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].checked = check;
}

bool CExtPopupMenuWnd::ItemGetCheck(int index) const
{
    return index >= 0 && index < int(m_items.size()) && m_items[std::size_t(index)].checked;
}

void CExtPopupMenuWnd::ItemSetEnabled(int index, bool enabled)
{
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].enabled = enabled;
}

// The default is kept as a position and does not move with later insertions, so it should be set
// once the items are in place. An index out of range clears it.
void CExtPopupMenuWnd::ItemSetDefault(int index)
{
    m_default = index >= 0 && index < int(m_items.size()) ? index : -1;
}

UINT CExtPopupMenuWnd::TrackPopupMenu(UINT flags, int x, int y, bool returnOnly)
{
    // Sent, not posted, because the receiver must finish its changes before the items are recorded
    // and shown.
    if (m_receiver)
        ::SendMessage(m_receiver, g_nMsgPrepareMenu(), reinterpret_cast<WPARAM>(this), 0);
    CModalResponder& responder = CModalResponder::Get();
    CModalResponder::Seen seen;
    RecordItems(seen.items);
    seen.point = POINT{x, y};
    responder.Record(CModalResponder::Kind::PopupMenu, seen);
    UINT command = 0;
    if (responder.IsTestMode()) {
        const CModalLoop loop;
        if (auto answer = responder.Take(CModalResponder::Kind::PopupMenu, "kit popup menu"))
            command = answer->command;
        // A scripted command counts only if the menu holds it as an enabled item, as a user could
        // not choose any other.
        if (command && !FindCommand(command))
            command = 0;
    } else {
        QMenu menu;
        FillQMenu(menu, *this, g_CmdManager->ProfileNameFromWnd(m_receiver));
        // The point is the menu's top left corner unless a flag moves it: right-aligned at x =
        // 500, a menu 120 wide starts at 380. The left and top flags therefore need no code.
        QPoint at(x, y);
        const QSize size = menu.sizeHint();
        if (flags & TPMX_RIGHTALIGN)
            at.rx() -= size.width();
        if (flags & TPMX_BOTTOMALIGN)
            at.ry() -= size.height();
        const CModalLoop loop;
        // A dismissed menu returns no action and leaves command at 0. Otherwise the action's data
        // is the id that FillQMenu put there.
        if (QAction* chosen = menu.exec(at))
            command = chosen->data().toUInt();
    }
    // From here on the item is known by its id alone, so ids should be unique across the menu and
    // its submenus for targets and callbacks to reach the right item.
    const Item* chosen = command ? FindCommand(command) : nullptr;
    if (chosen && chosen->callback) {
        // The menu is closed before the call, so the function may show another.
        if (!returnOnly) {
            // The copy keeps the function alive while it runs, even if it rebuilds this menu and
            // so destroys the item.
            const auto callback = chosen->callback;
            callback(command);
        }
        return command;
    }
    const HWND to = chosen && chosen->target ? chosen->target : m_receiver;
    // Posted, so a receiver on this thread handles the command after this call has returned. The
    // id travels in the low word and has to fit 16 bits.
    if (command && !returnOnly && to)
        ::PostMessage(to, WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    return command;
}

void CExtPopupMenuWnd::FillQMenu(QMenu& menu, const CExtPopupMenuWnd& popup, const CString& profile)
{
    {
        const auto& items = popup.m_items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            // Tested before the id, because submenu items have id 0 too and would otherwise turn
            // into separators.
            if (item.sub) {
                QMenu* sub = menu.addMenu(ToQString(item.text));
                FillQMenu(*sub, *item.sub, profile);
                continue;
            }
            if (item.id == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(ToQString(item.text));
            action->setData(item.id);
            action->setEnabled(item.enabled);
            // Only checked items are made checkable, so the others show no empty box. This must
            // precede setChecked, which has no effect on an action that is not checkable.
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
            if (CExtCmdItem* command = g_CmdManager->CmdGetPtr(profile, item.id); command && !command->m_icon.isNull())
                action->setIcon(QIcon(QPixmap::fromImage(command->m_icon)));
            if (int(i) == popup.m_default)
                menu.setDefaultAction(action);
        }
    }
}

// The first item in this menu with the id settles the answer: if it is disabled, the result is
// null and the search stops. A null from a submenu lets the search go on with the next item.
const CExtPopupMenuWnd::Item* CExtPopupMenuWnd::FindCommand(UINT id) const
{
    for (const Item& item : m_items) {
        if (item.sub) {
            if (const Item* found = item.sub->FindCommand(id))
                return found;
        } else if (item.id == id && id != 0) {
            return item.enabled ? &item : nullptr;
        }
    }
    return nullptr;
}

void CExtPopupMenuWnd::RecordItems(std::vector<std::pair<CString, UINT>>& out) const
{
    // A submenu shows as an MF_POPUP entry followed by its own entries.
    for (const Item& item : m_items) {
        out.emplace_back(item.text, (item.enabled ? 0u : MF_GRAYED) | (item.checked ? MF_CHECKED : 0u)
                                        | (item.sub ? MF_POPUP : (item.id == 0 ? MF_SEPARATOR : 0u)));
        if (item.sub)
            item.sub->RecordItems(out);
    }
}

// The submenu lives on the heap under its item, so the returned pointer stays good when later
// insertions move the items. It takes the receiver as it is now; a later change in the parent does
// not reach it.
CExtPopupMenuWnd* CExtPopupMenuWnd::ItemInsertSubmenu(LPCTSTR text, int index)
{
    Item item;
    item.text = text ? text : u"";
    item.sub = std::make_shared<CExtPopupMenuWnd>();
    item.sub->m_receiver = m_receiver;
    const std::size_t at = index < 0 || index > int(m_items.size()) ? m_items.size() : std::size_t(index);
    m_items.insert(m_items.begin() + std::ptrdiff_t(at), item);
    return m_items[at].sub.get();
}

CExtPopupMenuWnd* CExtPopupMenuWnd::ItemGetSubmenu(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].sub.get() : nullptr;
}

// A null target sends the command to the receiver again.
void CExtPopupMenuWnd::ItemSetTarget(int index, HWND target)
{
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].target = target;
}

void CExtPopupMenuWnd::ItemSetCallback(int index, std::function<void(UINT)> callback)
{
    if (index >= 0 && index < int(m_items.size()) && !m_items[std::size_t(index)].sub)
        m_items[std::size_t(index)].callback = std::move(callback);
}

// Refuses id 0, which would make a separator that can never be chosen. The index is settled before
// ItemInsert, so that m_items[at] is sure to be the new item.
BOOL CExtPopupMenuWnd::ItemInsertCallback(UINT id, LPCTSTR text, std::function<void(UINT)> callback, int index)
{
    if (id == 0 || !callback)
        return FALSE;
    const int at = index < 0 || index > int(m_items.size()) ? int(m_items.size()) : index;
    ItemInsert(id, at, text);
    m_items[std::size_t(at)].callback = std::move(callback);
    return TRUE;
}

CString CExtPopupMenuWnd::ItemGetText(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].text : CString();
}
