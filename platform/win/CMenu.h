#pragma once
// CMenu over HMENU: menus and popup menus of our own, loaded from the
// language module, with the MF_ flags, checks, the default item and
// TrackPopupMenu (through CModalResponder). CCmdUI updates one menu item or
// one other control from the update-UI handlers of a command target.

#include "platform/mfc/CString.h"
#include "platform/msg/CWnd.h"

#include <memory>
#include <vector>

struct HMENU__;
using HMENU = HMENU__*;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MFT_RADIOCHECK = 0x0200;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    /// A wrapper that does not own the handle, kept per handle.
    static CMenu* FromHandle(HMENU menu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    /// From the language module's [menu ID]; FALSE when it has none.
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCTSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCTSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCTSTR text = nullptr);
    /// Removes an item; a popup it holds is destroyed.
    BOOL DeleteMenu(UINT position, UINT flags);
    /// Removes an item; a popup it holds is kept.
    BOOL RemoveMenu(UINT position, UINT flags);
    int GetMenuItemCount() const;
    /// The command id at a position; 0 for a separator, -1 for a popup or a bad position.
    UINT GetMenuItemID(int position) const;
    CMenu* GetSubMenu(int position) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    /// MF_ state bits of an item (for a popup: its item count in the high byte); -1 when missing.
    UINT GetMenuState(UINT item, UINT flags) const;
    /// The previous check state (MF_CHECKED or MF_UNCHECKED); -1 when missing.
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
    UINT GetDefaultItem(UINT flags, BOOL byPosition = FALSE) const;

    /// Sends WM_INITMENUPOPUP to owner, then shows the menu (in test mode the
    /// responder's loaded command answers). With TPM_RETURNCMD the command
    /// comes back; otherwise it is posted to owner as WM_COMMAND and the
    /// answer is TRUE when one was chosen.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude = nullptr);

private:
    bool m_owned = false;
};

HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* exclude);

class CCmdTarget;

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCTSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    /// Runs the target's update-UI handler for m_nID; without one, and with
    /// disableIfNoHandler, disables the item when no command handler exists.
    /// TRUE when a handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// void memberFxn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                             \
    TQ_MSG_ENTRY(WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        if (LOWORD(wParam) != WORD(id) || HIWORD(wParam) != WORD(CN_UPDATE_COMMAND_UI) || !lParam)       \
            return false;                                                                               \
        if (CCmdTarget::IsQueryingHandler())                                                            \
            return true;                                                                                \
        TQ_MSG_THIS->memberFxn(reinterpret_cast<CCmdUI*>(lParam));                                      \
        *result = 0;                                                                                    \
        return true;                                                                                    \
    })
// void memberFxn(CCmdUI*) for ids first..last
#define ON_UPDATE_COMMAND_UI_RANGE(firstId, lastId, memberFxn)                                          \
    TQ_MSG_ENTRY(WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        const UINT id = LOWORD(wParam);                                                                 \
        if (id < UINT(firstId) || id > UINT(lastId) || HIWORD(wParam) != WORD(CN_UPDATE_COMMAND_UI)     \
            || !lParam)                                                                                 \
            return false;                                                                               \
        if (CCmdTarget::IsQueryingHandler())                                                            \
            return true;                                                                                \
        TQ_MSG_THIS->memberFxn(reinterpret_cast<CCmdUI*>(lParam));                                      \
        *result = 0;                                                                                    \
        return true;                                                                                    \
    })
