#pragma once
// CCtrlSlider: a track bar that paints itself (a gradient channel and a
// pentagon thumb) and can show two triangular range markers below the
// channel. The user drags the markers; the owner hears every move (drag
// message: wParam flags 1 start, 2 end, 3 both; lParam the start position
// when bit 1 is set, else the end position) and the release (release
// message with the last flags and value), both posted. The thumb keeps the
// common control's behaviour.

#include "platform/win/CListCtrl.h"
#include "platform/win/WinCommonControls.h"
#include "platform/win/WinMsgMap.h"

class CCtrlSlider : public CSliderCtrl {
public:
    /// The release message an owner gets unless it chooses its own.
    static constexpr UINT WM_MARKERS_RELEASED = WM_USER + 10;

    CCtrlSlider();

    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT dragMessage,
                        UINT releaseMessage = WM_MARKERS_RELEASED);
    /// Each value above 0 replaces its colour; black cannot be set here.
    void SetColors(COLORREF gradientStart, COLORREF gradientEnd, COLORREF background);
    void SetMarkerColors(COLORREF start, COLORREF end);
    void EnableRangeMarkers(BOOL on);
    /// Each value of 0 or more replaces its position; the geometry follows
    /// once the control has a channel.
    void SetRangeMarkers(int start, int end);

    int GetStartMarker() const { return m_start; }
    int GetEndMarker() const { return m_end; }
    const RECT& GetTrack() const { return m_track; }
    const RECT& GetStartTriangle() const { return m_startTriangle; }
    const RECT& GetEndTriangle() const { return m_endTriangle; }
    COLORREF GetGradientStart() const { return m_gradientStart; }
    COLORREF GetGradientEnd() const { return m_gradientEnd; }
    COLORREF GetBackground() const { return m_background; }
    /// Paints the whole control (what WM_PAINT shows).
    void Paint(CDC* dc);

    /// True for the scroll code that ends one gesture on a track bar: a drag
    /// of the thumb, a click in the channel and a key each end with
    /// TB_ENDTRACK, after their other codes (TB_THUMBPOSITION included). An
    /// owner takes its one undo step there; the codes before it are the
    /// gesture in progress.
    static bool IsGestureEnd(UINT code) { return code == TB_ENDTRACK; }

    /// Fills rect with a gradient from a to b, one column (horizontal) or row
    /// at a time.
    static void GradientFill(CDC* dc, const RECT& rect, bool horizontal, COLORREF a, COLORREF b);

protected:
    /// The common control's channel and thumb rectangles (tests override).
    virtual void ReadChannelRect(RECT* rect) const { GetChannelRect(rect); }
    virtual void ReadThumbRect(RECT* rect) const { GetThumbRect(rect); }

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCustomDraw(NMHDR* header, LRESULT* result);

    void ComputeGeometry();
    int MarkerX(int position) const;
    bool HitMarker(CPoint point, bool start) const;
    void DrawChannel(CDC* dc);
    void DrawMarkers(CDC* dc);
    void DrawThumb(CDC* dc);
    CWnd* Receiver() const;
    void Repaint();

    COLORREF m_gradientStart;
    COLORREF m_gradientEnd;
    COLORREF m_background;
    UINT m_dragMessage = 0;
    UINT m_releaseMessage = WM_MARKERS_RELEASED;
    int m_markersOn = 0;
    int m_start = -1;
    int m_end = -1;
    RECT m_channel{};
    RECT m_track{};
    RECT m_startTriangle{};
    RECT m_endTriangle{};
    int m_dragging = 0;
    int m_draggingStart = 0;
    int m_lastX = 0;
    COLORREF m_startColor;
    COLORREF m_endColor;
    int m_lastFlags = 0;
    int m_lastValue = 0;

    DECLARE_MESSAGE_MAP()
};
