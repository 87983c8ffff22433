#pragma once
// CWndInspTrack: the pane of a track: its name and end target, and three
// tabs: the general page (the facts of the track's video, the 16:9 display
// modes and the still time), the remote-key page and the user operations.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndInspCommon_Pause.h"
#include "ui/inspector/CWndInspCommon_Remote.h"
#include "ui/inspector/CWndInspUop.h"

class CDvdTrack;

/// What the general page shows of a video.
struct TrackVideoFacts {
    bool mpeg2 = false;
    double frameRate = 0.0;
    int width = 0;
    int height = 0;
    double bitRate = 0.0;  // bits per second
    bool wide = false;     // aspect code 3 (16:9)
};

class CWndInspTrackGen : public CExtLayoutWnd {
public:
    static constexpr UINT ID_MODES = 4096;
    static constexpr UINT ID_STILL = 4097;
    static constexpr UINT ID_MODES_LABEL = 4098;
    static constexpr UINT ID_FORMAT_LABEL = 4099;
    static constexpr UINT ID_SIZE_LABEL = 4100;
    static constexpr UINT ID_RATE_LABEL = 4101;
    static constexpr UINT ID_BITRATE_LABEL = 4102;
    static constexpr UINT ID_STILL_LABEL = 4103;
    static constexpr UINT ID_FORMAT = 4104;
    static constexpr UINT ID_SIZE = 4105;
    static constexpr UINT ID_RATE = 4106;
    static constexpr UINT ID_BITRATE = 4107;

    CWndInspTrackGen();
    /// Window name "CWndInspTrackGen".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetReportMessage(UINT message) { m_reportMessage = message; }

    /// Binds the track (not owned) and fills the page from it.
    void SetTrack(CDvdTrack* track);
    CDvdTrack* GetTrack() const { return m_track; }
    /// Fills the four value fields and the display-mode choice; null facts
    /// mean no video.
    void ShowVideo(const TrackVideoFacts* facts, BOOL letterbox, BOOL panScan);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CStatic& GetValue(int index) { return m_values[index]; }
    CCtrlComboBtn& GetModes() { return m_modes; }
    CWndInspCommon_Pause& GetStillPage() { return m_still; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnModeChosen();
    LRESULT OnStillTime(WPARAM value, LPARAM);
    /// Posts the report message to the owner (else the parent).
    void PostChange();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    CExtLabel m_labels[6];  // 4098 .. 4103
    CStatic m_values[4];    // 4104 .. 4107
    CCtrlComboBtn m_modes;
    CWndInspCommon_Pause m_still;
    UINT m_reportMessage = WM_USER;
    CDvdTrack* m_track = nullptr;  // not owned
    int m_labelWidth = -1;

    DECLARE_MESSAGE_MAP()
};

class CWndInspTrack : public CWndInspCommon_TargetTab {
    DECLARE_DYNAMIC(CWndInspTrack)
public:
    static constexpr int kKind = 5;

    CWndInspTrack();

    void Update(UINT hint, LPARAM parameter) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;
    LRESULT OnTargetPicked(WPARAM target, LPARAM controlId) override;

    CWndInspTrackGen& GetGeneralPage() { return m_general; }
    CWndInspUop& GetUopPage() { return m_uop; }
    CWndInspCommon_Remote& GetRemotePage() { return m_remote; }

protected:
    CWndInspTrackGen m_general;
    CWndInspUop m_uop;
    CWndInspCommon_Remote m_remote;
    CCtrlScroll m_generalScroll;
    CCtrlScroll m_remoteScroll;
};
