/*
 * Draws a progress bar from its own position, range and caption. SetPos and OnPaint both turn the
 * position into a fraction of the range and, through WidthOf, into a pixel width: SetPos compares
 * it with m_lastWidth to decide whether to repaint, OnPaint splits the client area there. Window
 * text messages are answered from m_caption, which DrawText prefers to the percentage. SetRange
 * touches no pixels, so new bounds show with the next paint.
 */
#include "ui/controls/CCtrlProgress.h"

#include "platform/win/WinDC.h"
#include "ui/controls/COffscreenDC.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A pixel width from a fraction, truncated toward zero and clamped to what an
// int can hold, so a position far outside the range stays harmless.
int WidthOf(double fraction, int width)
{
    const double w = std::trunc(fraction * double(width));
    // Only NaN differs from itself. The clamp's comparisons would not stop it, and converting it
    // to int is undefined.
    if (!(w == w))
        return 0;
    return int(std::clamp(w, -double(std::numeric_limits<int>::max()), double(std::numeric_limits<int>::max())));
}

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlProgress, CProgressCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
END_MESSAGE_MAP()

CCtrlProgress::CCtrlProgress()
    : m_barColor(GetSysColor(COLOR_HIGHLIGHT)),
      m_backColor(GetSysColor(COLOR_WINDOW)),
      m_textColor(GetSysColor(COLOR_HIGHLIGHT)),
      m_textBarColor(GetSysColor(COLOR_WINDOW))
{
}

int CCtrlProgress::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    return upper;
}

int CCtrlProgress::SetPos(int position)
{
    if (!m_hWnd)
        return -1;
    const int previous = m_pos;
    m_pos = position;
    CRect client;
    GetClientRect(&client);
    // An empty or reversed range has no filled part (and no division by zero).
    int width = 0;
    if (m_lower < m_upper) {
        // The bounds are widened to double before subtracting, so extreme values cannot overflow
        // an int. Position 25 in 0..100 on a 200 pixel client gives 0.25 and 50 pixels.
        const double fraction = (double(position) - m_lower) / (double(m_upper) - m_lower);
        width = std::clamp(WidthOf(fraction, client.Width()), 0, client.Width());
    }
    if (width != m_lastWidth) {
        m_lastWidth = width;
        // RDW_UPDATENOW paints before SetPos returns, so the bar advances even while the caller is
        // busy and handles no messages.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return previous;
}

void CCtrlProgress::ShowPercent(BOOL show)
{
    // Both sides are reduced to true or false first, because a BOOL may hold any nonzero value.
    if (m_hWnd && (show != 0) != (m_showText != 0))
        Invalidate(TRUE);
    m_showText = show;
}

void CCtrlProgress::OnPaint()
{
    // Constructed before the early return because it validates the update region; without it
    // Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    if (m_lower >= m_upper)
        return;
    const double fraction = (double(m_pos) - m_lower) / (double(m_upper) - m_lower);
    CRect client;
    GetClientRect(&client);
    COffscreenDC dc(&paint);
    const int split = client.left + std::clamp(WidthOf(fraction, client.Width()), 0, client.Width());
    const CRect filled(client.left, client.top, split, client.bottom);
    const CRect empty(split, client.top, client.right, client.bottom);
    dc.FillSolidRect(&filled, m_barColor);
    dc.FillSolidRect(&empty, m_backColor);
    if (m_showText)
        DrawText(&dc, fraction, filled, client, empty);
}

void CCtrlProgress::DrawText(CDC* dc, double fraction, const RECT& filled, const RECT& client, const RECT& empty)
{
    CString text = m_caption;
    if (text.IsEmpty())
        text.Format(u"%d%%", WidthOf(fraction, 100));
    dc->SetBkMode(TRANSPARENT);
    CFont* font = GetFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const struct {
        const RECT& clip;
        COLORREF color;
    } parts[] = {{filled, m_textBarColor}, {empty, m_textColor}};
    // The text is laid out twice at the same place in the whole client area, each time clipped to
    // one part, so a letter crossing the split changes colour there.
    for (const auto& part : parts) {
        if (IsRectEmpty(&part.clip))
            continue;
        dc->SaveDC();
        dc->IntersectClipRect(&part.clip);
        dc->SetTextColor(part.color);
        RECT r = client;
        dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // Drops this part's clip. The parts do not overlap, so intersecting the second with the
        // first would leave nothing to draw on.
        dc->RestoreDC(-1);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CCtrlProgress::OnSize(UINT, int, int)
{
    Default();
    // No clamped width is negative, so the next SetPos is certain to repaint at the new size.
    m_lastWidth = -1;
}

LRESULT CCtrlProgress::OnSetText(WPARAM, LPARAM lParam)
{
    const LRESULT result = Default();
    const auto* text = reinterpret_cast<LPCTSTR>(lParam);
    const CString next = text ? CString(text) : CString();
    const bool differs = text ? next != m_caption : !m_caption.IsEmpty();
    if (differs) {
        m_caption = next;
        Invalidate(TRUE);
    }
    return result;
}

LRESULT CCtrlProgress::OnGetText(WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<LPTSTR>(lParam);
    const int size = int(wParam);
    const int length = std::min(size, m_caption.GetLength());
    // A size of 0 would make the last index negative, so nothing is written then.
    if (buffer && size > 0) {
        // Room for the terminating NUL inside the caller's buffer.
        const int copied = std::min(length, size - 1);
        std::copy(m_caption.GetString(), m_caption.GetString() + copied, buffer);
        buffer[copied] = 0;
    }
    return length;
}
