#pragma once
// CTimeLineScale: the time ruler of the track editor. It owns the one mapping
// between frame numbers and content pixels that the scale, every bar and the
// chapter marks share (C pixels cover N frames: T ticks of S pixels and F
// frames each), draws ticks with time-code labels, the video's key frames
// and the chapter marks, and carries the current-time cursor.
//
// Its upper half edits the chapter marks of the shown track: a marker per
// mark, sorted by frame, snapped to key frames (the only frames a chapter can
// start at), the first one locked at frame 0. Its lower half moves the
// cursor. What it changes it reports to its owner (the track editor, whose
// TrackEditorMsg numbers are the defaults):
//   WM_MARKER_MOVED  a marker or the cursor moved (wParam the marker, lParam
//                    1 when the cursor was moved by mouse or keys),
//   WM_MARKS_CHANGED chapter marks were added, moved, merged or deleted,
//   WM_REFITTED      refitted (posted; wParam the old left-edge frame's pixel),
//   WM_DRAG_STATE    a drag begins (1) or ends (0) (lParam the scale),
//   WM_MAKE_VISIBLE  keep a content pixel in view (lParam 1 forward, 0 back).

#include "platform/imaging/PLDIBSection.h"
#include "ui/controls/CCtrlRuler.h"
#include "ui/editors/TrackEditorMessages.h"

#include <memory>
#include <vector>

class CDvdTrack;
class CDvdTrackMark;
class CTimeLineScale;

/// The registered "CWndTrackEditor_WM_SCROLL_TIMELINE" message: the editor
/// scrolled the timeline under a drag (wParam the pixel delta).
const UINT& WM_SCROLL_TIMELINE();

/// The cursor (no mark) or one chapter mark on the scale.
class CTimeLineMarker {
public:
    CTimeLineMarker(CDvdTrackMark* mark, int frame);
    virtual ~CTimeLineMarker();
    CTimeLineMarker(const CTimeLineMarker&) = delete;
    CTimeLineMarker& operator=(const CTimeLineMarker&) = delete;

    CDvdTrackMark* GetMark() const { return m_mark; }
    int GetFrame() const { return m_frame; }
    /// The mark's lock; the cursor is never locked.
    bool IsLocked() const;
    /// The mark's name; empty for the cursor.
    CString GetName() const;
    int GetPixel(const CTimeLineScale& scale) const;
    /// Nothing for a locked mark; with updateMark the mark follows.
    void SetFrame(int frame, BOOL updateMark);
    void SetPixel(int pixel, const CTimeLineScale& scale, BOOL updateMark);
    /// The handle: a 13-row gradient with a pointed foot, a line below it and
    /// a black outline (two when selected).
    void DrawHandle(CDC* dc, int x, int top, int height, bool selected) const;
    /// A one-pixel line in the marker's line colour.
    void DrawLine(CDC* dc, int x, int top, int height) const;
    /// The marker's frame as a width x height thumbnail; null without a mark,
    /// a track or video, or when the frame cannot be decoded. Thumbnails are
    /// shared through a bounded store keyed by the video file (path, size,
    /// time), frame and size, so showing a track again decodes nothing new.
    PLDIBSection* GetThumbnail(int width, int height);
    /// Frees the full-size frame thumbnails are decoded through (a paint's
    /// thumbnails share it; nothing needs it between paints).
    static void FreeDecodeBitmap();
    /// Gradient top, gradient bottom and line colour of the marker's kind.
    void GetColors(COLORREF colors[3]) const;
    /// The setting that holds those colours (one per kind).
    int GetColorSetting() const;

private:
    CDvdTrackMark* m_mark;
    int m_frame;
    std::shared_ptr<PLDIBSection> m_thumbnail;
    int m_thumbnailFrame = -1;
    int m_thumbnailWidth = -1;
    int m_thumbnailHeight = -1;
};

class CTimeLineScale : public CCtrlRuler {
    DECLARE_DYNAMIC(CTimeLineScale)
public:
    static constexpr int kThickness = 40;
    /// Commands of the chapter marks (context menus and the editor's bar).
    enum : UINT {
        ID_CHAPTER_MENUS = 32920,
        ID_REMOVE_ALL_MARKS = 32921,
        ID_IMPORT_MARKS = 32922,
        ID_CREATE_MARKS = 32923,
        ID_EXPORT_MARKS = 32924,
        ID_DELETE_MARK = 32929,
        ID_CURSOR_TO_MARK = 32930,
        ID_EXPORT_STILL = 32932,
    };
    static constexpr UINT kMarkerMenu = 307;
    static constexpr UINT kScaleMenu = 306;
    /// Drawn when the track has only its start mark.
    static constexpr UINT kOnlyStartMarkText = 533;
    /// The label of an unnamed mark ("%s %d" with its position).
    static constexpr UINT kMarkLabelText = 142;

    CTimeLineScale();
    ~CTimeLineScale() override;

    BOOL Create(DWORD style, CWnd* parent, UINT id, UINT cursorMoved, UINT marksChanged, UINT refitted,
                UINT dragState, UINT makeVisible);

    /// T ticks of S pixels and F frames each; no repaint.
    void SetScale(int ticks, int framesPerTick, int tickStep);
    using CCtrlRuler::SetScale;
    /// Rounded halves away from zero, in double precision.
    int FramesToPixels(int frame) const;
    int PixelsToFrames(int pixel) const;
    double GetFrameRate() const;
    int GetVideoEndPixel() const;
    void GetTimecode(int frame, int& hours, int& minutes, int& seconds, int& frames) const;
    void SetTrack(CDvdTrack* track);
    /// The shown track's files were read again: its length and marks as they
    /// are now, the cursor left where it stands (moved, and announced, only
    /// when the shorter content ends before it). True when the content was
    /// refitted (its refit message posted).
    bool ReloadTrack();
    CDvdTrack* GetTrack() const { return m_pTrack; }
    void SetFramesPerTick(int framesPerTick);
    int GetFramesPerTick() const { return m_framesPerTick; }
    int GetTotalFrames() const { return m_totalFrames; }
    int GetContentLength() const { return m_contentLength; }
    int GetTickStep() const { return m_tickStep; }
    int GetOrigin() const { return m_offset; }
    /// Refits the content to the track's length (at least 60 s and a screen
    /// wide) keeping the left-edge frame, then posts the refit message.
    void Fit();
    /// 0 (and the cursor's time written back) for a time beyond the content.
    BOOL SetCursorTimecode(int& hours, int& minutes, int& seconds, int& frames);
    /// As SetCursorTimecode; on success posts the cursor-moved message.
    BOOL SetCursorTimecodeAndNotify(int& hours, int& minutes, int& seconds, int& frames);
    CTimeLineMarker* GetCursor() { return &m_cursor; }

    // ---- Chapter marks -----------------------------------------------------------
    /// A marker for each of the new track's marks where it lies; showing a
    /// track changes nothing in it (the start mark at frame 0 is locked).
    void RebuildMarkers();
    /// Brings the markers in line with marks changed elsewhere; with notify
    /// the marks-changed message goes to the owner.
    void ReloadMarkers(BOOL notify);
    void RefreshMarkers() { ReloadMarkers(FALSE); }
    /// The key frame nearest to frame (ties to the lower one); -1 with fewer
    /// than two key frames.
    int NearestIFrame(int frame) const;
    CTimeLineMarker* AddMarkAt(int x);
    BOOL DeleteMarker(CTimeLineMarker* marker);
    CTimeLineMarker* HitMarker(int x, int y) const;
    /// x is a window x; the cursor always snaps to ticks.
    void MoveMarker(CTimeLineMarker* marker, int x, BOOL snap, BOOL updateMark);
    const std::vector<CTimeLineMarker*>& GetMarkers() const { return m_markers; }
    const std::vector<int>& GetIFrames() const { return m_iFrames; }
    CTimeLineMarker* GetSelectedMarker() const { return m_selected; }
    CTimeLineMarker* GetDraggedMarker() const { return m_dragged; }
    /// Key-frame glyphs show: two key frames at least 10 pixels apart.
    bool IFramesShowing() const;

    /// The chapter commands (the editor passes 32920-32924 on).
    BOOL RunCommand(UINT id);
    BOOL IsCommandEnabled(UINT id) const;

    // ---- CCtrlRuler ----------------------------------------------------------------
    void FormatLabel(CString& text, int value) override;
    void DrawTicks(CDC* dc, const RECT& rect) override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnCaptureChanged(CWnd* wnd);
    LRESULT OnScrollTimeline(WPARAM wParam, LPARAM lParam);

    static int Round(double value);
    void Repaint();
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);
    void EndDrag();
    int ClampToVideo(int frame) const;
    /// Locks the track's first mark when it lies at frame 0 (the start of
    /// the track, which neither moves nor goes).
    void LockStartMark();
    void InsertMarker(CTimeLineMarker* marker);
    void RemoveMarker(CTimeLineMarker* marker);
    CTimeLineMarker* MarkerOf(const CDvdTrackMark* mark) const;
    void ClearMarkers();
    void DrawIFrames(CDC* dc, const RECT& rect, int middle);
    void DrawMarkers(CDC* dc, const RECT& rect);
    void ReleaseDragged(int x);
    void MakeCurrentObject(CTimeLineMarker* marker);

    UINT m_cursorMoved = TrackEditorMsg::WM_MARKER_MOVED;
    UINT m_marksChanged = TrackEditorMsg::WM_MARKS_CHANGED;
    UINT m_refitted = TrackEditorMsg::WM_REFITTED;
    UINT m_dragState = TrackEditorMsg::WM_DRAG_STATE;
    UINT m_makeVisible = TrackEditorMsg::WM_MAKE_VISIBLE;
    CDvdTrack* m_pTrack = nullptr;
    int m_totalFrames = 0;
    double m_duration = 0.0;
    int m_framesPerTick = 1;
    std::vector<CTimeLineMarker*> m_markers; // owned, by frame
    std::vector<int> m_iFrames;
    CTimeLineMarker m_cursor;
    CTimeLineMarker* m_dragged = nullptr;
    CTimeLineMarker* m_selected = nullptr;
    CPoint m_lastMouse{0, 0};
    // The press that began a chapter-mark drag added the mark.
    bool m_addedOnPress = false;
    int m_frameOnPress = 0;
    // A chosen mark's press, and whether the pointer has since dragged it
    // further than a click's tremble.
    CPoint m_pressPoint{0, 0};
    bool m_moving = false;

    DECLARE_MESSAGE_MAP()
};
