#pragma once
// Drop menus: when a drag can land on a spot in several ways, the window
// waits a moment and pops up a strip of choices beside the pointer (a bold
// title with the command's status-bar prompt below); the user drops onto a
// choice. CWndDropMenu is the strip (also usable as a click menu);
// CWndDropWithMenu the base of the windows that offer one.
//
// A click menu is modal as a desktop menu is: while it shows, the rest of
// the main window is disabled and the menu takes every key and press of the
// program. Up, Down and Return choose; Escape or a press beside it closes it
// without a choice and gives the window back.
//
// SetWindowTransparency makes a window layered at percent opacity.

#include "ui/controls/CWndDrop.h"

#include "platform/mfc/CObList.h"

class CFont;
class CMenu;
class ClickMenuInput;

/// Makes the window layered with opacity percent * 255 / 100.
void SetWindowTransparency(HWND hwnd, int percent);

class CWndDropMenuItem : public CObject {
public:
    CString m_title;
    CString m_prompt;
    int m_command = 0;
};

class CWndDropMenu : public CWndDrop {
public:
    static constexpr COLORREF kHighlight = RGB(255, 201, 156);
    static constexpr COLORREF kFlash = RGB(255, 143, 51);
    static constexpr COLORREF kBackground = RGB(122, 161, 230);
    static constexpr COLORREF kEntry = RGB(204, 204, 204);

    CWndDropMenu() = default;
    ~CWndDropMenu() override;

    /// A tool window of the default class named "CWndDropMenu", id -1. With
    /// dropTarget clear it is a click menu. A child style without a parent
    /// becomes a pop-up owned by no one.
    BOOL Create(CWnd* parent, const RECT& rect, UINT message, DWORD style, int dropTarget);
    /// 0 without a main window, else 1 (also for a null or empty menu).
    int LoadMenuItems(CMenu* menu);
    /// Shows the strip top-most with its corner at (x - 10, y - 10) without
    /// activation (or hides it); the main window's children are disabled
    /// while it shows. A click menu shown takes the focus and the program's
    /// keys and presses, with no entry highlighted.
    void ShowAt(BOOL show, int x, int y);
    /// Closes a click menu without a choice: hidden, the main window's
    /// children enabled again and the focus back with the owner.
    void Dismiss();
    /// Posts the default command with a handler for the data to the owner.
    void PostDefaultDrop(COleDataObject* data, CPoint point);
    /// Posts the default command with the handler (taken over) to the owner,
    /// the drop at the owner's client point.
    void PostDefaultDrop(CDropHandler* handler, CPoint point);

    DWORD OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    /// The owner lost the drag with the pointer over the strip: the strip
    /// hides after a moment unless the drag comes onto it by then.
    void AwaitDrag();

    int GetItemCount() const { return int(m_items.GetCount()); }
    /// Entry i's bold title, or an empty text.
    CString GetItemTitle(int index) const;
    int GetDefaultCommand() const { return m_defaultCommand; }
    /// The index of the entry at the client point, or -1.
    int HitTest(int x, int y) const;
    int GetHoverIndex() const;
    /// Entry i's rectangle in client coordinates: two lines high, one for an
    /// entry without a prompt.
    RECT ItemRect(int index) const;
    /// The flash's pauses (125 ms each); tests shorten them.
    static inline int s_flashPauseMs = 125;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnTimer(UINT_PTR id);

    void DeleteItems();
    void Layout();
    int EntryHeight(const CWndDropMenuItem& item) const;
    void Paint(CDC* dc);
    void Flash();
    void SetHover(POSITION hover);
    void EnableMainChildren(BOOL enable);
    /// A click menu's choice: flashed, closed, its command posted to the owner.
    void Choose(POSITION item);
    /// Moves the highlight by one entry (-1 up), round the ends.
    void StepHover(int step);
    void StopTakingInput();
    void GiveFocusBack();
    CWnd* Receiver() const;
    POSITION HitPosition(int x, int y) const;
    /// The index of an item's position, -1 for none.
    int IndexOf(POSITION position) const;

    CObList m_items;  // of CWndDropMenuItem, owned
    CDropHandlerFactory m_factory;
    UINT m_message = 0;
    int m_defaultCommand = 0;
    POSITION m_hover = nullptr;
    COLORREF m_highlight = kHighlight;
    CFont* m_titleFont = nullptr;   // shared
    CFont* m_promptFont = nullptr;  // shared
    int m_itemWidth = 0;
    int m_itemHeight = 0;  // of an entry with a prompt
    int m_lineHeight = 0;
    bool m_dragSeen = false;  // a drag came onto the strip since AwaitDrag
    ClickMenuInput* m_input = nullptr;  // while a click menu shows; deletes itself

    DECLARE_MESSAGE_MAP()
};

class CWndDropWithMenu : public CWndDrop {
public:
    static constexpr UINT WM_DROPMENUCOMMAND = WM_USER + 10;

    CWndDropWithMenu() = default;
    ~CWndDropWithMenu() override;

    DWORD OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override;

    virtual DWORD GetDropKinds() = 0;
    /// A key for the spot under the pointer, 0 for none.
    virtual int HitTest(int x, int y) = 0;
    virtual CMenu* GetDropMenu(CDropHandler* handler, int key) = 0;
    virtual void OnDropCommand(int command, CDropHandler* handler, int key) = 0;

    CWndDropMenu& GetPopup() { return m_popup; }
    /// The handler the drag under way came in with, handed over with its
    /// drop point where the drag stopped when the strip opened (screen); null
    /// when there is none.
    CDropHandler* TakeDragHandler();
    int GetMenuKey() const { return m_menuKey; }
    /// The delay timer 1 was last started with, 0 when none runs.
    UINT GetPendingDelay() const { return m_pendingDelay; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnTimer(UINT_PTR id);
    LRESULT OnDropMenuCommand(WPARAM wParam, LPARAM lParam);

    void HidePopup();
    void DeleteHandler();
    void StartTimer(UINT delay);
    void StopTimer();

    CWndDropMenu m_popup;
    CDropHandlerFactory m_factory;
    CDropHandler* m_handler = nullptr;  // chain, owned
    int m_menuKey = 0;
    POINT m_stripPoint{-1, -1};  // screen point the strip opened for
    int m_accepts = 0;
    UINT m_pendingDelay = 0;

    DECLARE_MESSAGE_MAP()
};
