#pragma once
// CWndInspMarker: the pane of a chapter mark: its name (an editable combo
// that offers the default chapter caption), its own jump target, a general
// page with its position and still time, and its user operations. A tool
// bar deletes, imports, exports and steps through the marks of the track.
// Every change is reported as ChangeHint::TRACK_CHANGED with TrackChange::MARKS.

#include "ui/controls/CCtrlEditTime.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtComboBox2.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndInspCommon_Pause.h"
#include "ui/inspector/CWndInspUop.h"

class CDvdTrackMark;

class CWndInspMarkerGen : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspMarkerGen)
public:
    static constexpr UINT ID_STILL_LABEL = 4096;
    static constexpr UINT ID_POSITION_LABEL = 4097;
    static constexpr UINT ID_POSITION = 4098;
    static constexpr UINT ID_STILL = 4099;

    CWndInspMarkerGen();
    /// Window name "CWndInspMarkerGen".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT reportMessage);

    /// Binds the mark (not owned; null unbinds) and shows it.
    void SetMark(CDvdTrackMark* mark);
    CDvdTrackMark* GetMark() const { return m_mark; }
    /// Takes the typed position; a locked mark, a position past the video's
    /// last frame or on another mark's frame is refused and the stored
    /// position shown again.
    void CommitPosition();
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlEditTime& GetPositionEdit() { return m_position; }
    CWndInspCommon_Pause& GetStillPage() { return m_still; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnStillTime(WPARAM value, LPARAM);
    void OnDelete();
    void OnDeleteAll();
    void OnExportStill();
    void ShowPosition();
    void Report();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CDvdTrackMark* m_mark = nullptr;  // not owned
    UINT m_reportMessage = WM_USER;
    int m_labelWidth = -1;
    CExtLabel m_stillLabel;
    CExtLabel m_positionLabel;
    CWndInspCommon_Pause m_still;
    CCtrlEditTime m_position;

    DECLARE_MESSAGE_MAP()
};

class CWndInspMarker : public CWndInspCommon_TargetTab {
    DECLARE_DYNAMIC(CWndInspMarker)
public:
    static constexpr int kKind = 6;
    static constexpr UINT ID_TOOLBAR = 4102;
    static constexpr UINT ID_NAME_COMBO = 4101;
    static constexpr UINT IDR_TOOLBAR = 25;
    static constexpr UINT WM_NAME_KEY = WM_USER + 12;
    static constexpr UINT WM_GENERAL_REPORT = WM_USER + 13;

    CWndInspMarker();

    void Update(UINT hint, LPARAM parameter) override;
    void CommitName() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;
    LRESULT OnTargetPicked(WPARAM target, LPARAM controlId) override;
    LRESULT OnEditEnter(WPARAM key, LPARAM controlId) override;
    virtual LRESULT OnGeneralReport(WPARAM wParam, LPARAM lParam);

    /// The combo's one item: the chapter caption with the mark's number;
    /// the mark's own name shown when it has one.
    void FillNameCombo();
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    CExtComboBox2& GetNameCombo() { return m_nameCombo; }
    CWndInspMarkerGen& GetGeneralPage() { return m_general; }
    CWndInspUop& GetUopPage() { return m_uop; }
    CCtrlToolBar& GetToolBar() { return m_toolBar; }

protected:
    CDvdTrackMark* Mark() const;
    /// The command's state (TRUE enabled); every other command is enabled.
    BOOL IsCommandEnabled(UINT id) const;
    /// Runs one of the pane's commands; false for any other id.
    bool RunCommand(UINT id);
    void Step(CDvdTrackMark* mark);
    void OnNameEditChange();
    void OnNameKillFocus();
    void OnNameChosen();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CCtrlToolBar m_toolBar;
    CExtComboBox2 m_nameCombo;
    CWndInspMarkerGen m_general;
    CWndInspUop m_uop;
    CCtrlScroll m_scroll;

    DECLARE_MESSAGE_MAP()
};
