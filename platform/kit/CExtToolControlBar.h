#pragma once
// CExtToolControlBar: a tool bar on QToolBar, docked along the top of its
// frame through WM_SIZEPARENT. Buttons come from a tool bar of the language
// module with icons from the command manager; a button may show text beside
// its icon, have the check-box style, a separated drop-down part (its menu's
// command goes to the frame), or hold a control window. Idle update-UI runs
// the frame's handlers against the buttons. Controls that do not fit are
// offered "CExtControlBar::g_nMsgPutToPopupMenu" (wParam the popup being
// built). CExtMenuControlBar shows a menu of the language module as a menu
// bar.

#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/win/CFrameWnd.h"

#include <map>
#include <memory>

class QToolBar;
class QToolButton;
class QWidget;

class QSlider;

/// A slider on a tool bar: the bar calls ScrollPosSet when the user moves
/// it; a derived button may override it (and still call the base).
class CExtBarSliderButton {
public:
    virtual ~CExtBarSliderButton() = default;
    virtual void ScrollPosSet(ULONG pos);
    ULONG ScrollPosGet() const { return m_pos; }
    void ScrollTotalRangeSet(ULONG range);
    ULONG ScrollTotalRangeGet() const { return m_range; }
    QSlider* m_slider = nullptr;

private:
    ULONG m_pos = 0;
    ULONG m_range = 100;
};

class CExtToolControlBar : public CWnd {
public:
    static UINT g_nMsgPutToPopupMenu();

    BOOL Create(LPCTSTR name, CWnd* parent, UINT id, DWORD style = 0x5040283C);
    /// The buttons of a tool bar of the language module (0: a separator).
    BOOL LoadToolBar(UINT id);
    BOOL SetButtons(const UINT* ids, int count);
    /// One more button at the end, the others (and their controls) kept.
    BOOL AppendButton(UINT id);
    int GetButtonCount() const;
    UINT GetButtonID(int index) const;
    int CommandToIndex(UINT id) const;
    /// Text shown beside the icon (true) or only as the tip (false).
    BOOL SetButtonText(UINT id, LPCTSTR text, bool besideIcon = true);
    CString GetButtonText(UINT id) const;
    /// The check-box style: the button stays down while checked.
    BOOL SetButtonCheckStyle(UINT id, bool checkBox = true);
    /// Shows or hides a button; the others close up.
    BOOL SetButtonVisible(UINT id, bool visible);
    bool IsButtonVisible(UINT id) const;
    /// A separated drop-down part showing menu (owned by the caller).
    BOOL SetButtonMenu(UINT id, CMenu* menu);
    /// What pressing the drop-down part does; answers the command chosen.
    /// Bars whose commands go elsewhere than the frame may track it themselves.
    virtual UINT TrackButtonMenu(UINT id);
    /// Where the drop-down menu of a button opens on the screen: under the
    /// button's left edge (under the bar's while the button is not shown).
    POINT ButtonMenuPoint(UINT id) const;
    /// A control shown in place of the button.
    BOOL SetButtonCtrl(UINT id, CWnd* control);
    /// A slider in place of the button (not owned).
    BOOL SetButtonSlider(UINT id, CExtBarSliderButton* slider, int width = 100);
    /// The popup of what does not fit: each hidden control is first sent
    /// g_nMsgPutToPopupMenu (wParam the popup); a control answering 0, and
    /// every hidden plain button, is added as its command.
    void BuildOverflowMenu(CExtPopupMenuWnd* popup);
    /// The size the bar wants when docked horizontally.
    SIZE CalcDefaultSize() const;
    /// Buttons, controls and separators laid out in as many rows as the
    /// bar's width needs, none behind an overflow; set before the buttons
    /// are made (before Create for bars that load them as they are made).
    void SetWrapping(bool wrapping) { m_wrapping = wrapping; }
    bool IsWrapping() const { return m_wrapping; }
    /// The height the bar needs at the width: a wrapping bar's rows, else
    /// the docked height.
    int HeightForWidth(int width) const;
    /// The smallest size of a button, asked as the buttons are made; the
    /// base answers 0 x 0 (the style decides). Derived bars may fix it.
    virtual SIZE CalcDefaultButtonSize() const { return SIZE{0, 0}; }
    /// Update-UI of every button against target's handlers; each button
    /// also takes up the icon its command's record holds by then.
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler = TRUE);
    /// Shows on each button the icon its command's record holds now, so a
    /// record filled after the buttons were made (icons cut from the strip
    /// once the bar's commands are registered) reaches the bar.
    void UpdateButtonIcons();
    /// The command profile the buttons' icons and tips come from: the one
    /// of the frame holding the bar. Bars of windows with a profile of
    /// their own answer it.
    virtual CString CommandProfile() const;
    /// Where a pressed button's command goes: WM_COMMAND sent to the frame
    /// that holds the bar. Bars of windows that route their own commands
    /// send it elsewhere.
    virtual void DeliverButtonCommand(UINT id);
    bool IsButtonEnabled(UINT id) const;
    bool IsButtonChecked(UINT id) const;
    QToolButton* ButtonWidget(UINT id) const;
    QToolButton* DropDownWidget(UINT id) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CFrameWnd* Frame() const;
    /// Makes the button of a command and adds it at the bar's end.
    void AddButtonWidget(QToolBar* bar, UINT id);
    /// Tracks a popup under the button of command id; its command goes to
    /// the frame.
    UINT TrackMenuBelow(CMenu* popup, UINT id);
    struct Button {
        UINT id = 0;
        QToolButton* button = nullptr;
        QToolButton* dropDown = nullptr;
        CMenu* menu = nullptr;
        HWND control = nullptr;
        qint64 iconKey = 0;  // the record's picture the button shows
    };
    /// Puts widget where the entry's button is and hides the button.
    void TakeButtonPlace(const Button& entry, QWidget* widget);
    std::vector<Button> m_buttons;
    bool m_wrapping = false;
};

class CExtMenuControlBar : public CExtToolControlBar {
public:
    /// One entry per popup of the menu; pressing it tracks that popup
    /// (through the responder in tests) with the frame as its owner.
    BOOL LoadMenuBar(UINT menuId);
    CMenu* GetMenu() { return &m_menu; }
    UINT TrackPopup(int index);

private:
    CMenu m_menu;
};
