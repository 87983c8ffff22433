#include "platform/win/CMenu.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinUser.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <map>
#include <memory>

struct HMENU__ {
    struct Item {
        UINT flags = 0;  // MF_ bits, MF_POPUP for a sub-menu
        UINT id = 0;
        CString text;
        HMENU popup = nullptr;
    };
    std::vector<Item> items;
    int defaultPosition = -1;
    bool popupMenu = false;
};

namespace {

// Menus are made, changed and destroyed on the interface thread.
std::map<HMENU, std::unique_ptr<CMenu>>& Wrappers()
{
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    return wrappers;
}

void FreeMenu(HMENU menu)
{
    if (!menu)
        return;
    for (auto& item : menu->items) {
        if (item.flags & MF_POPUP)
            FreeMenu(item.popup);
    }
    if (auto it = Wrappers().find(menu); it != Wrappers().end()) {
        it->second->m_hMenu = nullptr;
        Wrappers().erase(it);
    }
    delete menu;
}

// The position of an item by command id (searching popups) or by position.
HMENU__::Item* Find(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr, std::size_t* index = nullptr)
{
    if (!menu)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return nullptr;
        if (holder)
            *holder = menu;
        if (index)
            *index = item;
        return &menu->items[item];
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        auto& entry = menu->items[i];
        if (!(entry.flags & MF_POPUP) && !(entry.flags & MF_SEPARATOR) && entry.id == item) {
            if (holder)
                *holder = menu;
            if (index)
                *index = i;
            return &entry;
        }
        if (entry.flags & MF_POPUP) {
            if (auto* inner = Find(entry.popup, item, flags, holder, index))
                return inner;
        }
    }
    return nullptr;
}

HMENU__::Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCTSTR text)
{
    HMENU__::Item item;
    item.flags = flags & ~(MF_BYPOSITION);
    if (flags & MF_POPUP)
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    else
        item.id = UINT(idOrPopup);
    if (text && !(flags & MF_SEPARATOR))
        item.text = text;
    return item;
}

void FillFromLang(HMENU menu, const std::vector<LangMenuItem>& items)
{
    for (const LangMenuItem& entry : items) {
        HMENU__::Item item;
        item.text = entry.text;
        switch (entry.kind) {
        case LangMenuItem::Kind::Separator:
            item.flags = MF_SEPARATOR;
            break;
        case LangMenuItem::Kind::Popup:
            item.flags = MF_POPUP;
            item.popup = new HMENU__;
            item.popup->popupMenu = true;
            FillFromLang(item.popup, entry.items);
            break;
        case LangMenuItem::Kind::Item:
            item.id = entry.id;
            break;
        }
        menu->items.push_back(std::move(item));
    }
}

// Builds the Qt menu shown for a popup; actions carry their command ids.
void FillQMenu(QMenu* qmenu, HMENU menu)
{
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const auto& item = menu->items[i];
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        QString text = ToQString(item.text);
        text.replace(QLatin1Char('\t'), QLatin1Char('\t'));
        if (item.flags & MF_POPUP) {
            QMenu* sub = qmenu->addMenu(text);
            FillQMenu(sub, item.popup);
            continue;
        }
        QAction* action = qmenu->addAction(text);
        action->setData(item.id);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        action->setCheckable(item.flags & MF_CHECKED);
        action->setChecked(item.flags & MF_CHECKED);
        if (int(i) == menu->defaultPosition) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
}

}  // namespace

CMenu::~CMenu()
{
    if (m_owned)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    auto& slot = Wrappers()[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

BOOL CMenu::CreateMenu()
{
    if (m_hMenu)
        return FALSE;
    m_hMenu = new HMENU__;
    m_owned = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    if (!CreateMenu())
        return FALSE;
    m_hMenu->popupMenu = true;
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT id)
{
    const auto menu = CLangModule::Get().GetMenu(id);
    if (!menu || !CreateMenu())
        return FALSE;
    FillFromLang(m_hMenu, menu->items);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    FreeMenu(menu);
    return TRUE;
}

BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu || !menu)
        return FALSE;
    m_hMenu = menu;
    m_owned = true;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return menu;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCTSTR text)
{
    if (!m_hMenu)
        return FALSE;
    m_hMenu->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text)
{
    if (!m_hMenu)
        return FALSE;
    HMENU holder = m_hMenu;
    std::size_t index = m_hMenu->items.size();
    if ((flags & MF_BYPOSITION) && position == UINT(-1)) {
        index = m_hMenu->items.size();
    } else if (!Find(m_hMenu, position, flags, &holder, &index)) {
        if (!(flags & MF_BYPOSITION))
            return FALSE;
        index = m_hMenu->items.size();
    }
    holder->items.insert(holder->items.begin() + std::ptrdiff_t(index), MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text)
{
    auto* item = Find(m_hMenu, position, flags);
    if (!item)
        return FALSE;
    *item = MakeItem(flags, idOrPopup, text);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    HMENU holder = nullptr;
    std::size_t index = 0;
    if (!Find(m_hMenu, position, flags, &holder, &index))
        return FALSE;
    holder->items.erase(holder->items.begin() + std::ptrdiff_t(index));
    if (holder->defaultPosition == int(index))
        holder->defaultPosition = -1;
    else if (holder->defaultPosition > int(index))
        --holder->defaultPosition;
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    HMENU holder = nullptr;
    std::size_t index = 0;
    auto* item = Find(m_hMenu, position, flags, &holder, &index);
    if (!item)
        return FALSE;
    const HMENU popup = (item->flags & MF_POPUP) ? item->popup : nullptr;
    RemoveMenu(position, flags);
    FreeMenu(popup);
    return TRUE;
}

int CMenu::GetMenuItemCount() const
{
    return m_hMenu ? int(m_hMenu->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (!m_hMenu || position < 0 || std::size_t(position) >= m_hMenu->items.size())
        return UINT(-1);
    const auto& item = m_hMenu->items[std::size_t(position)];
    if (item.flags & MF_POPUP)
        return UINT(-1);
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (!m_hMenu || position < 0 || std::size_t(position) >= m_hMenu->items.size())
        return nullptr;
    const auto& item = m_hMenu->items[std::size_t(position)];
    return (item.flags & MF_POPUP) ? FromHandle(item.popup) : nullptr;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    const auto* entry = Find(m_hMenu, item, flags);
    text = entry ? entry->text : CString();
    return text.GetLength();
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    const auto* entry = Find(m_hMenu, item, flags);
    if (!entry)
        return UINT(-1);
    if (entry->flags & MF_POPUP)
        return (UINT(entry->popup->items.size()) << 8) | (entry->flags & 0xFF);
    return entry->flags & 0xFFFF;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    auto* entry = Find(m_hMenu, item, check);
    if (!entry)
        return UINT(-1);
    const UINT old = entry->flags & MF_CHECKED;
    entry->flags = (entry->flags & ~(MF_CHECKED | MFT_RADIOCHECK)) | (check & (MF_CHECKED | MFT_RADIOCHECK));
    return old;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    auto* entry = Find(m_hMenu, item, enable);
    if (!entry)
        return UINT(-1);
    const UINT old = entry->flags & (MF_GRAYED | MF_DISABLED);
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags)
{
    if (!m_hMenu)
        return FALSE;
    BOOL found = FALSE;
    for (UINT i = first; i <= last; ++i) {
        auto* entry = Find(m_hMenu, i, flags);
        if (!entry)
            continue;
        const bool on = i == item;
        entry->flags = (entry->flags & ~(MF_CHECKED | MFT_RADIOCHECK)) | (on ? (MF_CHECKED | MFT_RADIOCHECK) : 0);
        found = found || on;
    }
    return found;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
    if (!m_hMenu)
        return FALSE;
    if (item == UINT(-1)) {
        m_hMenu->defaultPosition = -1;
        return TRUE;
    }
    HMENU holder = nullptr;
    std::size_t index = 0;
    if (!Find(m_hMenu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &holder, &index) || holder != m_hMenu)
        return FALSE;
    m_hMenu->defaultPosition = int(index);
    return TRUE;
}

UINT CMenu::GetDefaultItem(UINT, BOOL byPosition) const
{
    if (!m_hMenu || m_hMenu->defaultPosition < 0)
        return UINT(-1);
    return byPosition ? UINT(m_hMenu->defaultPosition) : m_hMenu->items[std::size_t(m_hMenu->defaultPosition)].id;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*)
{
    if (!m_hMenu || !owner)
        return FALSE;
    owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
    CModalResponder& responder = CModalResponder::Get();
    CModalResponder::Seen seen;
    for (const auto& item : m_hMenu->items)
        seen.items.emplace_back(item.text, item.flags);
    seen.point = POINT{x, y};
    responder.Record(CModalResponder::Kind::PopupMenu, seen);
    UINT command = 0;
    if (responder.IsTestMode()) {
        const CModalLoop loop;
        if (auto answer = responder.Take(CModalResponder::Kind::PopupMenu, "popup menu"))
            command = answer->command;
        // A greyed item cannot be chosen.
        if (command) {
            const auto* item = Find(m_hMenu, command, MF_BYCOMMAND);
            if (!item || (item->flags & (MF_GRAYED | MF_DISABLED)))
                command = 0;
        }
    } else {
        QMenu menu;
        FillQMenu(&menu, m_hMenu);
        const CModalLoop loop;
        if (QAction* chosen = menu.exec(QPoint(x, y)))
            command = chosen->data().toUInt();
    }
    if (flags & TPM_RETURNCMD)
        return BOOL(command);
    if (command)
        owner->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    return command ? TRUE : FALSE;
}

HMENU CreatePopupMenu()
{
    auto* menu = new HMENU__;
    menu->popupMenu = true;
    return menu;
}

BOOL DestroyMenu(HMENU menu)
{
    if (!menu)
        return FALSE;
    FreeMenu(menu);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT* exclude)
{
    CMenu* wrapper = CMenu::FromHandle(menu);
    return wrapper ? wrapper->TrackPopupMenu(flags, x, y, CWnd::FromHandle(owner), exclude) : FALSE;
}

// CCmdUI.

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu) {
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        m_pOther->EnableWindow(on);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu) {
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // Check boxes and radio buttons take BM_SETCHECK.
        m_pOther->SendMessage(0x00F1 /* BM_SETCHECK */, WPARAM(check));
    }
}

void CCmdUI::SetRadio(BOOL on)
{
    if (m_pMenu) {
        auto* item = Find(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
        if (item)
            item->flags = (item->flags & ~(MF_CHECKED | MFT_RADIOCHECK)) | (on ? (MF_CHECKED | MFT_RADIOCHECK) : 0);
    } else {
        SetCheck(on ? 1 : 0);
    }
}

void CCmdUI::SetText(LPCTSTR text)
{
    if (m_pMenu) {
        auto* item = Find(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
        if (item)
            item->text = text ? text : u"";
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (m_nID == 0 || !target)
        return TRUE;
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        int dummy = 0;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &dummy));
    }
    return handled;
}
