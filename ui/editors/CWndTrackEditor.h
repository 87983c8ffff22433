#pragma once
// CWndTrackEditor: the track tab. Under the editor base's header it shows
// the preview of the current track at its aspect ratio, then the timeline:
// time display and time scale, the video row, the audio rows and the
// subpicture rows, the zoom slider and the horizontal scroll bar. It turns
// what its children report into the track family's change hints, keeps every
// child on one track, follows playback with a 100 ms multimedia timer (whose
// callback only posts to the window thread) and switches between the compact
// view (one audio and one subpicture row) and the expanded one (all eight).

#include "ui/controls/CExtLayoutManager.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CWndAspect.h"
#include "ui/editors/CTimeLineBar.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/editors/CTimeLineTime.h"
#include "ui/editors/CWndProjObjEditor.h"
#include "ui/editors/CWndTrackPreviewD3D.h"

#include <map>

class CDvdTrack;

class CWndTrackEditor : public CWndProjObjEditor {
    DECLARE_DYNAMIC(CWndTrackEditor)
public:
    static constexpr UINT kToolBar = 47;
    static constexpr UINT kComboId = 32834;
    static constexpr UINT kNewId = 32774;
    static constexpr UINT kDeleteId = 32792;
    static constexpr UINT kDuplicateId = 34159;
    static constexpr UINT kTrackButton = 34048;
    static constexpr UINT kTrackMenu = 383;
    enum : UINT {
        ID_SIZER_PREVIEW = 4097, ID_SIZER_ROWS = 4098, ID_SIZER_SUBPIC = 4099, ID_ASPECT = 4100, ID_TIME = 4101,
        ID_SCALE = 4102, ID_VIDEO_ROWS = 4103, ID_AUDIO_ROWS = 4104, ID_SUBPIC_ROWS = 4105, ID_ZOOM = 4106,
        ID_HSCROLL = 4107,
    };
    enum : UINT {
        ID_PLAY = 32812, ID_PAUSE = 32811, ID_STOP = 32817, ID_BROWSE_VIDEO = 34099, ID_BROWSE_AUDIO = 34100,
        ID_BROWSE_SUBPIC = 34101, ID_CLEAR_VIDEO = 34102, ID_CLEAR_AUDIO = 34105, ID_CLEAR_SUBPIC = 34106,
    };
    static constexpr UINT kAutoScrollTimer = 513;
    static constexpr UINT kTooManyTracksText = 304;
    static constexpr UINT kNewTrackCaption = 305;
    static constexpr UINT kCompactQuestion = 310;
    static constexpr UINT kCompactCaption = 311;
    static constexpr int kHeadColumn = 180;
    /// Posted by the playback timer's thread; handled on the window thread.
    static constexpr UINT WM_PLAYBACK_TICK = WM_USER + 28;

    CWndTrackEditor();
    ~CWndTrackEditor() override;

    BOOL Create(DWORD style, CWnd* parent);

    // ---- Editor virtuals --------------------------------------------------------------
    void OnProjectChange(UINT hint, int currentIndex, LPARAM parameter) override;
    void OnEditorMessage(UINT message, LPARAM lParam, int index) override;
    UINT MessageToHint(UINT message) override { return KindMessageToHint(1, message); }
    LPARAM MessageToParam(UINT message, WPARAM wParam) override { return KindMessageToParam(1, message, wParam); }
    BOOL IsOwnHint(UINT hint) override { return KindIsOwnHint(1, hint); }
    int GetObjectKind() override { return 1; }
    void OnAddFailed() override;
    void GetPlaceholderText(CString& text, int mode) override;
    BOOL OnUpdateCommandUI(CCmdUI* state) override;
    /// The track shown going: playback stops (ticks already queued find the
    /// timer gone) and the editor shows the project's current track.
    void OnObjectGone(const CObject* object) override;
    /// The track shown, when made from a file read again, is shown anew
    /// (its rows' pictures and lengths, the preview), as itself: the cursor,
    /// the time display (and typing in it) and the chosen row stay.
    void OnMediaReadAgain(const CMediaReadAgain& files) override;
    using CWndProjObjEditor::OnProjectChange;

    void OnTimerTick();
    void UpdateTime(int frame, BOOL moveCursor, BOOL seekPreview);
    /// Answers the view switch (TrackEditorMsg::WM_VIEW_SWITCH): non-zero allows it.
    LRESULT SwitchView(int expanded);
    BOOL IsCompact() const { return !m_expanded; }
    BOOL IsTimerRunning() const { return m_timerId != 0; }
    int GetScrollPosition() const { return m_scrollPos; }
    int GetZoom() const { return m_zoom; }

    CTimeLineScale& GetScale() { return m_scale; }
    CTimeLineTime& GetTime() { return m_time; }
    CTimeLineZoom& GetZoomWindow() { return m_zoomWnd; }
    CTimeLineBars& GetVideoRows() { return m_videoRows; }
    CTimeLineBars& GetAudioRows() { return m_audioRows; }
    CTimeLineBars& GetSubpicRows() { return m_subpicRows; }
    CWndTrackPreviewD3D& GetPreview() { return m_preview; }
    CScrollBar& GetScrollBar() { return m_hscroll; }
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnTimer(UINT_PTR id);
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);
    LRESULT OnItemsChanged(WPARAM wParam, LPARAM lParam)
    {
        return NotifyChange(wParam, lParam, TrackEditorMsg::WM_ITEMS_CHANGED);
    }
    LRESULT OnLanguageChanged(WPARAM, LPARAM lParam)
    {
        return NotifyChange(WPARAM(m_header.GetSelection()), lParam, TrackEditorMsg::WM_LANGUAGE_CHANGED);
    }
    LRESULT OnMarksChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnMarkerMoved(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlayState(WPARAM wParam, LPARAM lParam);
    LRESULT OnZoom(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefit(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewSwitch(WPARAM wParam, LPARAM) { return SwitchView(int(wParam)); }
    LRESULT OnDragState(WPARAM wParam, LPARAM lParam);
    LRESULT OnMakeVisible(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioHead(WPARAM wParam, LPARAM lParam);
    LRESULT OnSubpicHead(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewQuery(WPARAM, LPARAM) { return m_expanded ? 0 : 1; }
    LRESULT OnPlaybackTick(WPARAM, LPARAM);

    CDvdTrack* TrackAt(int index) const;
    void ShowInPreview(CDvdTrack* track);
    void ShowTrack(CDvdTrack* track, bool takeProperties = true);
    void ScrollTo(int position);
    int VideoWidth() const;
    void LayOut();
    int StartTimer();
    void StopTimer();
    static void TimerCallback(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    CTimeLineBars* RowsOfCommand(UINT id);

    CExtLayoutManager m_layout;
    CExtLayoutSizer m_sizers[3];
    CTimeLineBars m_videoRows;
    CTimeLineBars m_audioRows;
    CTimeLineBars m_subpicRows;
    CTimeLineScale m_scale;
    CScrollBar m_hscroll;
    int m_scrollPos = 0;
    int m_zoom = 0;
    CTimeLineZoom m_zoomWnd;
    CWndAspect m_aspect;
    CWndTrackPreviewD3D m_preview;
    CTimeLineTime m_time;
    int m_expanded = 0;
    HWND m_dragging = nullptr;
    BOOL m_tracking = FALSE;
    // Files read again refitted the scale: the refit shows the cursor's
    // time, not 00:00:00:00, since the cursor stayed.
    bool m_refitKeepsTime = false;
    std::map<UINT, int> m_sizes;
    UINT m_resolution = 0;
    UINT m_timerId = 0;
    CMenu m_trackMenu;

    DECLARE_MESSAGE_MAP()
};
