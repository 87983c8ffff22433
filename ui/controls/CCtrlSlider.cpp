/*
 * Paints a track bar by hand and lets the user drag two triangular markers under its channel.
 * Geometry flows one way: the channel rectangle gives the track, the track maps positions to
 * pixels, and those pixels place the triangles that painting and hit testing share. A mouse press
 * on a triangle starts a drag, moves turn pixels back into positions and post them to the owner,
 * and the release posts the last result once more. Mouse input that touches no marker goes to the
 * common control, so its thumb keeps working.
 */
#include "ui/controls/CCtrlSlider.h"

#include "platform/gdi/CGdiObject.h"

#include <cstring>

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The right and bottom edges are outside, so two rectangles sharing an edge never both claim a
// point.
bool Inside(const RECT& r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Integer step i of n from a towards b: Mix(0, 200, 3, 4) gives 150. n must not be 0.
int Mix(int a, int b, int i, int n)
{
    return a + i * (b - a) / n;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlSlider, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CCtrlSlider::CCtrlSlider()
    : m_gradientStart(RGB(255, 255, 255)),
      m_gradientEnd(RGB(250, 206, 107)),
      m_background(GetSysColor(COLOR_BTNFACE)),
      m_startColor(RGB(250, 206, 107)),
      m_endColor(RGB(250, 206, 107))
{
}

// The base class creates the window first; the message numbers can follow because only the mouse
// handlers use them.
BOOL CCtrlSlider::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT dragMessage, UINT releaseMessage)
{
    const BOOL created = CSliderCtrl::Create(style, rect, parent, id);
    if (created) {
        m_dragMessage = dragMessage;
        m_releaseMessage = releaseMessage;
    }
    return created;
}

// Lets the setters run before Create: the values stay in the members and the first paint picks
// them up.
void CCtrlSlider::Repaint()
{
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCtrlSlider::SetColors(COLORREF gradientStart, COLORREF gradientEnd, COLORREF background)
{
    if (gradientStart > 0)
        m_gradientStart = gradientStart;
    if (gradientEnd > 0)
        m_gradientEnd = gradientEnd;
    if (background > 0)
        m_background = background;
    Repaint();
}

// Unlike SetColors, this takes both values as they come, so black (0) works here.
void CCtrlSlider::SetMarkerColors(COLORREF start, COLORREF end)
{
    m_startColor = start;
    m_endColor = end;
    Repaint();
}

void CCtrlSlider::EnableRangeMarkers(BOOL on)
{
    m_markersOn = on ? 1 : 0;
    Repaint();
}

void CCtrlSlider::SetRangeMarkers(int start, int end)
{
    if (start >= 0)
        m_start = start;
    if (end >= 0)
        m_end = end;
    RECT channel{};
    if (m_hWnd)
        ReadChannelRect(&channel);
    // Without a usable channel the positions are kept but m_channel stays as it was. DrawChannel
    // later finds that the real channel differs and computes the geometry then.
    if (channel.right <= channel.left || channel.bottom <= channel.top)
        return;
    m_channel = channel;
    ComputeGeometry();
    Repaint();
}

// Maps a position to the x of a marker's tip. With a track from 10 to 210 and a range of 0 to 100,
// position 25 gives 10 + 25 * 200 / 100 = 60. The product is taken in 64 bits because a wide range
// times the width could overflow an int.
int CCtrlSlider::MarkerX(int position) const
{
    const int minPos = GetRangeMin();
    const int maxPos = GetRangeMax();
    const int width = m_track.right - m_track.left;
    // An empty range or a track no wider than the thumb leaves the markers at
    // the track's left end rather than dividing by zero.
    if (maxPos <= minPos || width <= 0)
        return m_track.left;
    return m_track.left + int((long long)(position - minPos) * width / (maxPos - minPos));
}

// Needs m_channel to be current, and sets m_track before calling MarkerX, which reads it. The
// track is inset by half a thumb at both ends because the thumb's centre cannot get closer to the
// channel's ends. A channel from 5 to 215 with a thumb 10 wide gives a track from 10 to 210; a
// marker at x 60 then spans 55 to 65.
void CCtrlSlider::ComputeGeometry()
{
    m_track = m_channel;
    RECT thumb{};
    ReadThumbRect(&thumb);
    const int half = (thumb.right - thumb.left) / 2;
    m_track.left += half;
    m_track.right -= half;
    const int xs = MarkerX(m_start);
    m_startTriangle = RECT{xs - 5, m_channel.bottom + 1, xs + 5, m_channel.bottom + 6};
    const int xe = MarkerX(m_end);
    m_endTriangle = RECT{xe - 5, m_channel.bottom + 1, xe + 5, m_channel.bottom + 6};
}

// Both ends are blended per colour channel. The last line stops one step short of b, since i ends
// at n - 1. An empty or inverted rectangle draws nothing, which also keeps n = 0 away from the
// division in Mix.
void CCtrlSlider::GradientFill(CDC* dc, const RECT& rect, bool horizontal, COLORREF a, COLORREF b)
{
    const int n = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    for (int i = 0; i < n; ++i) {
        const COLORREF color = RGB(Mix(GetRValue(a), GetRValue(b), i, n), Mix(GetGValue(a), GetGValue(b), i, n),
                                   Mix(GetBValue(a), GetBValue(b), i, n));
        if (horizontal)
            dc->FillSolidRect(rect.left + i, rect.top, 1, rect.bottom - rect.top, color);
        else
            dc->FillSolidRect(rect.left, rect.top + i, rect.right - rect.left, 1, color);
    }
}

void CCtrlSlider::DrawMarkers(CDC* dc)
{
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    for (const auto& [triangle, color] : {std::pair{m_startTriangle, m_startColor}, {m_endTriangle, m_endColor}}) {
        CBrush brush(color);
        CBrush* oldBrush = dc->SelectObject(&brush);
        const POINT points[3] = {{(triangle.left + triangle.right) / 2, triangle.top},
                                 {triangle.left, triangle.bottom},
                                 {triangle.right, triangle.bottom}};
        dc->Polygon(points, 3);
        // The brush dies at the end of this pass, so it has to leave the device context first.
        dc->SelectObject(oldBrush);
    }
    dc->SelectObject(oldPen);
}

void CCtrlSlider::DrawChannel(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    // Covers the whole client area, which OnEraseBkgnd leaves untouched.
    dc->FillSolidRect(&client, m_background);
    const int mid = (client.bottom - client.top) / 2;
    int x0 = client.left;
    int x1 = client.right;
    COLORREF a = m_gradientStart;
    COLORREF b = m_gradientEnd;
    if (m_markersOn) {
        RECT channel{};
        ReadChannelRect(&channel);
        // Catches a resize or a first paint: the triangles are recomputed only when the control's
        // channel has moved since the last computation.
        if (!SameRect(channel, m_channel)) {
            m_channel = channel;
            ComputeGeometry();
        }
        DrawMarkers(dc);
        // With markers on, the gradient covers just the stretch between the two tips and uses the
        // marker colours.
        x0 = (m_startTriangle.left + m_startTriangle.right) / 2;
        x1 = (m_endTriangle.left + m_endTriangle.right) / 2;
        a = m_startColor;
        b = m_endColor;
    }
    // Fills the rows mid - 2 and mid - 1; the frame lines below run along mid - 3 and mid, just
    // outside them.
    GradientFill(dc, RECT{x0, mid - 2, x1, mid}, true, a, b);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    const int right = client.right;
    dc->MoveTo(1, mid - 3);
    dc->LineTo(right - 1, mid - 3);
    dc->MoveTo(1, mid);
    dc->LineTo(right - 1, mid);
    dc->MoveTo(0, mid - 2);
    dc->LineTo(0, mid);
    dc->MoveTo(right - 1, mid - 2);
    dc->LineTo(right - 1, mid);
    dc->SelectObject(old);
}

// Draws a box whose lower third narrows to a point. For a thumb 11 wide and 15 high, h is 5: the
// sides end at B - 6 and both slopes meet at x = L + 5 on row B - 1.
void CCtrlSlider::DrawThumb(CDC* dc)
{
    RECT thumb{};
    ReadThumbRect(&thumb);
    const int L = thumb.left;
    const int T = thumb.top;
    const int R = thumb.right;
    const int B = thumb.bottom;
    const int h = (B - T) / 3;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(L + 1, T);
    dc->LineTo(R - 1, T);
    dc->MoveTo(L, T + 1);
    dc->LineTo(L, B - h - 1);
    dc->MoveTo(R - 1, T + 1);
    dc->LineTo(R - 1, B - h - 1);
    dc->MoveTo(L, B - h - 1);
    dc->LineTo(L + h, B - 1);
    dc->MoveTo(R - 1, B - h - 1);
    dc->LineTo(R - h - 1, B - 1);
    // LineTo leaves out its end point, so this closes the flat bottom between the slopes; in the
    // 11 by 15 case it is a single pixel.
    if (L + h < R - h) {
        dc->MoveTo(L + h, B - 1);
        dc->LineTo(R - h, B - 1);
    }
    GradientFill(dc, RECT{L + 1, T + 1, R - 1, B - h}, false, m_gradientStart, m_gradientEnd);
    CPen tip(PS_SOLID, 1, m_gradientEnd);
    dc->SelectObject(&tip);
    // Fills the tip row by row inside the slopes, losing a pixel on each side per row: 7, 5, 3 and
    // 1 pixels for the 11 by 15 thumb. The loop stops early once a row has no width left.
    for (int y = B - h; y < B - 1; ++y) {
        const int k = y - (B - h);
        if (!(L + 2 + k < R - 2 - k))
            break;
        dc->MoveTo(L + 2 + k, y);
        dc->LineTo(R - 2 - k, y);
    }
    dc->SelectObject(old);
}

void CCtrlSlider::Paint(CDC* dc)
{
    DrawChannel(dc);
    DrawThumb(dc);
}

void CCtrlSlider::OnPaint()
{
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(&ps);
    if (!dc)
        return;
    Paint(dc);
    EndPaint(&ps);
}

// Claims the erase as done, because DrawChannel fills the background itself; erasing here as well
// would flicker.
BOOL CCtrlSlider::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// While the triangles differ, each answers for its own rectangle. When they coincide, the marker
// that still has room to move must win. At the left end that is the end marker, at the right end
// the start marker; in between, the left half takes the start and the right half the end.
bool CCtrlSlider::HitMarker(CPoint point, bool start) const
{
    if (!SameRect(m_startTriangle, m_endTriangle))
        return Inside(start ? m_startTriangle : m_endTriangle, point);
    const RECT& r = m_startTriangle;
    const int centreStart = (m_startTriangle.left + m_startTriangle.right) / 2;
    const int centreEnd = (m_endTriangle.left + m_endTriangle.right) / 2;
    const bool atLeft = !(m_track.left < centreStart);
    const bool atRight = !(centreEnd < m_track.right - 1);
    if (atLeft)
        return !start && Inside(r, point);
    if (atRight)
        return start && Inside(r, point);
    const int half = (r.right - r.left) / 2;
    return start ? Inside(RECT{r.left, r.top, r.right - half, r.bottom}, point)
                 : Inside(RECT{r.left + half, r.top, r.right, r.bottom}, point);
}

CWnd* CCtrlSlider::Receiver() const
{
    CWnd* owner = GetOwner();
    return owner ? owner : GetParent();
}

void CCtrlSlider::OnLButtonDown(UINT, CPoint point)
{
    if (m_markersOn) {
        if (HitMarker(point, true)) {
            m_dragging = 1;
            m_draggingStart = 1;
        } else if (HitMarker(point, false)) {
            m_dragging = 1;
            m_draggingStart = 0;
        }
    }
    // Capture keeps moves and the release coming when the pointer leaves the control. Default is
    // skipped so that the common control does not also react to the press.
    if (m_dragging) {
        m_lastX = point.x;
        SetCapture();
        return;
    }
    Default();
}

void CCtrlSlider::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragging) {
        Default();
        return;
    }
    RECT& dragged = m_draggingStart ? m_startTriangle : m_endTriangle;
    // Where the triangle's centre would land, keeping the offset at which it was grabbed: centre
    // 60, grabbed at 58, pointer now at 63 gives 65.
    const int cx = point.x + (dragged.left + dragged.right) / 2 - m_lastX;
    const int width = m_track.right - m_track.left;
    const int minPos = GetRangeMin();
    const int maxPos = GetRangeMax();
    // An empty range or a track no wider than the thumb has nowhere to move.
    if (width > 0 && maxPos > minPos && cx >= m_track.left && cx <= m_track.right) {
        // The inverse of MarkerX: with a track from 10 to 210 and a range of 0 to 100, cx 60 gives
        // position 25.
        const int position = minPos + int((long long)(maxPos - minPos) * (cx - m_track.left) / width);
        const int dx = point.x - m_lastX;
        dragged.left += dx;
        dragged.right += dx;
        int& moved = m_draggingStart ? m_start : m_end;
        int& other = m_draggingStart ? m_end : m_start;
        RECT& otherTriangle = m_draggingStart ? m_endTriangle : m_startTriangle;
        moved = position;
        int flags = m_draggingStart ? 1 : 2;
        // A marker pushed past the other takes it along, so start never ends up above end through
        // a drag. Both then share position and triangle, and the flags become 3.
        if (m_end < m_start) {
            other = moved;
            otherTriangle = dragged;
            flags |= m_draggingStart ? 2 : 1;
        }
        // Updated only for accepted moves. While the pointer is beyond the track the marker waits,
        // and it resumes with the same grab offset when the pointer returns.
        m_lastX = point.x;
        const int value = (flags & 1) ? m_start : m_end;
        if (CWnd* receiver = Receiver())
            receiver->PostMessage(m_dragMessage, WPARAM(flags), LPARAM(value));
        m_lastFlags = flags;
        m_lastValue = value;
    }
    Invalidate(FALSE);
}

void CCtrlSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging) {
        Default();
        return;
    }
    m_lastX = 0;
    m_dragging = 0;
    ReleaseCapture();
    if (CWnd* receiver = Receiver())
        receiver->PostMessage(m_releaseMessage, WPARAM(m_lastFlags), LPARAM(m_lastValue));
}

// Keeps the common control from drawing its own parts over this painting: the first stage asks for
// a notice per part, and each part is then skipped.
void CCtrlSlider::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(header);
    if (draw->dwDrawStage == CDDS_PREPAINT)
        *result = CDRF_NOTIFYITEMDRAW;
    else if (draw->dwDrawStage == CDDS_ITEMPREPAINT)
        *result = CDRF_SKIPDEFAULT;
}
