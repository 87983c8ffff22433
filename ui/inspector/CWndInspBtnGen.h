#pragma once
// CWndInspBtnGen: the general page of the button pane: how the button finds
// its neighbours (automatically, or the four chosen by hand), the audio and
// subpicture streams it selects, whether the subpicture shows, and whether
// the button acts as soon as it is selected. CWndInspBtn_TgtBtn is the
// chooser of one neighbour: the other buttons of the menu and none.
//
// Every edit is written to the button at once and reported to the owner
// (the pane) with the page's report message, wParam 0 and lParam 0.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutWnd.h"

#include <vector>

class CDvdMenuButton;

class CWndInspBtn_TgtBtn : public CCtrlComboBtn {
public:
    CWndInspBtn_TgtBtn();

    void SetReportMessage(UINT message) { m_reportMessage = message; }
    /// The button whose neighbour is chosen (not owned; null for none).
    void SetButton(CDvdMenuButton* button) { m_edited = button; }
    /// Shows the neighbour's name, or the none caption for null.
    void ShowNeighbour(CDvdMenuButton* neighbour);

    /// The other buttons of the edited button's menu with none on top; no
    /// menu without an edited button.
    void Rebuild() override;
    /// Entry id - 8193: past the list nothing, the list size none; sends the
    /// owner the report message (wParam the chosen button or null, lParam
    /// the control id).
    void OnItemCommand(UINT id) override;

    const std::vector<CObject*>& GetButtons() const { return m_buttons; }
    const CString& GetNoneText() const { return m_noneText; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::vector<CObject*> m_buttons;     // borrowed; index = id - 8193
    CDvdMenuButton* m_edited = nullptr;  // not owned
    UINT m_reportMessage = WM_USER;
    CString m_noneText;
};

class CWndInspBtnGen : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspBtnGen)
public:
    static constexpr UINT ID_NAVIGATION = 4096;
    static constexpr UINT ID_FIRST_NEIGHBOUR = 4097;  // up, down, left, right: 4097 .. 4100
    static constexpr UINT ID_AUDIO = 4101;
    static constexpr UINT ID_SUBPIC = 4102;
    static constexpr UINT ID_AUTO_ACTION = 4103;
    static constexpr UINT ID_SHOW_SUBPIC = 4104;
    static constexpr UINT ID_EMPTY_LABEL = 4105;
    static constexpr UINT ID_FIRST_LABEL = 4106;  // navigation, four directions, audio, subpicture, auto action
    static constexpr UINT ID_LAST_LABEL = 4113;
    /// The neighbour choosers' report.
    static constexpr UINT WM_NEIGHBOUR_CHOSEN = WM_USER + 10;
    static constexpr int kStreams = 8;

    CWndInspBtnGen();
    /// Stores the report message and creates the page ("CWndInspBtnGen");
    /// the page makes its scroller beside itself and moves into it.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id);
    /// Binds the button (not owned; null unbinds) and fills the page.
    void SetButton(CDvdMenuButton* button);
    CDvdMenuButton* GetButton() const { return m_button; }
    /// What the pane's tab shows: the scroller holding the page.
    CWnd* GetPageWindow() { return &m_scroller; }
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlComboBtn& GetNavigationCombo() { return m_navigation; }
    CWndInspBtn_TgtBtn& GetNeighbourButton(int direction) { return m_neighbours[direction]; }
    CCtrlComboBtn& GetAudioCombo() { return m_audio; }
    CCtrlComboBtn& GetSubpicCombo() { return m_subpic; }
    CCtrlComboBtn& GetAutoActionCombo() { return m_autoAction; }
    CExtCheckBox& GetShowSubpicBox() { return m_showSubpic; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnNavigationChosen();
    LRESULT OnNeighbourChosen(WPARAM button, LPARAM controlId);
    void OnAudioChosen();
    void OnSubpicChosen();
    void OnAutoActionChosen();
    void EnableNeighbours(BOOL enable);
    void Report();

    CWndInspBtn_TgtBtn m_neighbours[4];
    CExtLabel m_directionLabels[4];
    CCtrlComboBtn m_audio;
    CCtrlComboBtn m_subpic;
    CExtLabel m_streamLabels[2];
    CCtrlComboBtn m_autoAction;
    CCtrlComboBtn m_navigation;
    CExtLabel m_autoActionLabel;
    CExtLabel m_navigationLabel;
    CExtLabel m_emptyLabel;
    CExtCheckBox m_showSubpic;
    CCtrlScroll m_scroller;
    int m_labelWidth = -1;
    int m_labelHeight = -1;
    CDvdMenuButton* m_button = nullptr;  // not owned
    UINT m_reportMessage = WM_USER;

    DECLARE_MESSAGE_MAP()
};
