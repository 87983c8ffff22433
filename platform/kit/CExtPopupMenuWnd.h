#pragma once
// CExtPopupMenuWnd: the kit's popup menu on QMenu (through CModalResponder,
// so tests script the choice). Items carry checks, a default item and icons
// from the command manager; the chosen command goes to the receiver window
// as WM_COMMAND. Before showing, the registered message
// "CExtPopupMenuWnd::g_nMsgPrepareMenu" goes to the receiver (wParam the
// menu), which may still change it. An item may instead carry a function
// object that its choice calls (a callback item): no WM_COMMAND is sent.

#include "platform/kit/CExtCmdManager.h"
#include "platform/win/CMenu.h"

#include <functional>
#include <memory>
#include <vector>

class QMenu;

class CExtPopupMenuWnd {
public:
    static UINT g_nMsgPrepareMenu();

    /// TPMX_ alignment of the menu against the point.
    static constexpr UINT TPMX_LEFTALIGN = 0x0001;
    static constexpr UINT TPMX_RIGHTALIGN = 0x0002;
    static constexpr UINT TPMX_TOPALIGN = 0x0004;
    static constexpr UINT TPMX_BOTTOMALIGN = 0x0008;

    BOOL CreatePopupMenu(HWND receiver);
    /// The items of a menu of the language module (its first popup when it has one).
    BOOL LoadMenu(HWND receiver, UINT menuId);
    BOOL UpdateFromMenu(HWND receiver, CMenu* menu);
    /// A command (text from the command manager's profile of the receiver
    /// when none is given), a separator (id 0) at an index (-1: the end).
    BOOL ItemInsert(UINT id, int index = -1, LPCTSTR text = nullptr);
    /// A submenu item (at an index, -1: the end); answers the submenu, which
    /// the item owns. Its commands go to the top menu's receiver unless an
    /// item has a target of its own.
    CExtPopupMenuWnd* ItemInsertSubmenu(LPCTSTR text, int index = -1);
    /// The submenu of an item, or null.
    CExtPopupMenuWnd* ItemGetSubmenu(int index) const;
    /// Sends the item's command to this window instead of the receiver.
    void ItemSetTarget(int index, HWND target);
    /// Makes the item a callback item: choosing it calls the function (with
    /// the item's id) instead of sending the command; an empty function
    /// makes it a command item again.
    void ItemSetCallback(int index, std::function<void(UINT)> callback);
    /// A callback item at an index (-1: the end).
    BOOL ItemInsertCallback(UINT id, LPCTSTR text, std::function<void(UINT)> callback, int index = -1);
    CString ItemGetText(int index) const;
    int ItemGetCount() const { return int(m_items.size()); }
    UINT ItemGetCmdID(int index) const;
    void ItemSetCheck(int index, bool check);
    bool ItemGetCheck(int index) const;
    void ItemSetEnabled(int index, bool enabled);
    void ItemSetDefault(int index);
    int ItemGetDefault() const { return m_default; }
    /// Shows the menu at a screen point; answers the chosen command (0 when
    /// dismissed), which has also gone to the receiver (or its callback has
    /// been called) unless returnOnly.
    UINT TrackPopupMenu(UINT flags, int x, int y, bool returnOnly = false);

private:
    struct Item {
        UINT id = 0;
        CString text;
        bool checked = false;
        bool enabled = true;
        std::shared_ptr<CExtPopupMenuWnd> sub;
        HWND target = nullptr;
        std::function<void(UINT)> callback;
    };
    // The enabled command item with this id, here or in a submenu.
    const Item* FindCommand(UINT id) const;
    void RecordItems(std::vector<std::pair<CString, UINT>>& out) const;
    static void FillQMenu(QMenu& menu, const CExtPopupMenuWnd& popup, const CString& profile);
    HWND m_receiver = nullptr;
    std::vector<Item> m_items;
    int m_default = -1;
};
