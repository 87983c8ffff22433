#pragma once
// CWndInspPlayls: the pane of a play list: its name and end target, and a
// general page that shows the running time of the tracks it plays and the
// number of its entries. The page edits nothing.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CCtrlEditTime.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"

#include <functional>

class CDvdPlayList;
class CDvdTrack;

/// The whole seconds a play list runs: the video durations of its track
/// entries (other entries add nothing) summed, then rounded.
int PlayListSeconds(const CDvdPlayList& list, const std::function<double(const CDvdTrack&)>& duration);

class CWndInspPlaylsGen : public CExtLayoutWnd {
public:
    static constexpr UINT ID_TIME_LABEL = 4096;
    static constexpr UINT ID_COUNT_LABEL = 4097;
    static constexpr UINT ID_TIME = 4098;
    static constexpr UINT ID_COUNT = 4099;

    CWndInspPlaylsGen();
    /// Window name "CWndInspPlaylsGen".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    /// Binds the play list (null shows nothing) and shows its facts.
    void SetPlayList(CDvdPlayList* list);
    /// Shows a running time and an entry count.
    void ShowFacts(int seconds, int entries);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlEditTime& GetTimeField() { return m_time; }
    CCtrlEditNumeric& GetCountField() { return m_count; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    CExtLabel m_timeLabel;
    CExtLabel m_countLabel;
    CCtrlEditTime m_time;
    CCtrlEditNumeric m_count{9, 0};
    CDvdPlayList* m_list = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()
};

class CWndInspPlayls : public CWndInspCommon_TargetTab {
    DECLARE_DYNAMIC(CWndInspPlayls)
public:
    static constexpr int kKind = 7;

    CWndInspPlayls();

    void Update(UINT hint, LPARAM parameter) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;

    CWndInspPlaylsGen& GetGeneralPage() { return m_general; }

protected:
    CWndInspPlaylsGen m_general;
};
