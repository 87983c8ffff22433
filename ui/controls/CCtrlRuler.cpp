/*
 * Draws a horizontal or vertical ruler with short ticks at multiples of a step and longer,
 * labelled ones among them. SetScale stores the content length, tick step, view length and offset
 * from which the conversions and DrawTicks compute; Margin centres content shorter than the view
 * unless the ruler is absolute. OnCreate makes the two fonts, so they exist before the first
 * paint. Paint then fills a buffered picture and lets DrawTicks draw over it.
 */
#include "ui/controls/CCtrlRuler.h"

#include "core/state/CGlobal.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "ui/controls/COffscreenDC.h"

#include <algorithm>
#include <cstdint>

BEGIN_MESSAGE_MAP(CCtrlRuler, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CCtrlRuler::CCtrlRuler() = default;
CCtrlRuler::~CCtrlRuler() = default;

BOOL CCtrlRuler::Create(BOOL horizontal, int thickness, DWORD style, CWnd* parent, UINT id, BOOL absolute)
{
    // Stored before CreateEx so that messages handled during creation already find the orientation
    // and thickness.
    m_horizontal = horizontal ? 1 : 0;
    m_thickness = thickness;
    m_absolute = absolute ? 1 : 0;
    return CreateEx(0, AfxRegisterWndClass(0), u"CCtrlRuler", style, RECT{0, 0, 0, 0}, parent, id);
}

int CCtrlRuler::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_font.CreatePointFont(80, u"Arial");
    LOGFONT log;
    m_font.GetLogFont(&log);
    // Angles are in tenths of a degree: 900 turns the text by 90 degrees, so labels on a vertical
    // ruler read from bottom to top.
    log.lfEscapement = 900;
    log.lfOrientation = 900;
    m_fontVertical.CreateFontIndirect(&log);
    return 0;
}

void CCtrlRuler::GetScale(int* contentLength, int* tickStep, int* viewLength, int* offset) const
{
    if (contentLength)
        *contentLength = m_contentLength;
    if (tickStep)
        *tickStep = m_tickStep;
    if (viewLength)
        *viewLength = m_viewLength;
    if (offset)
        *offset = m_offset;
}

void CCtrlRuler::SetScale(int contentLength, int tickStep, int viewLength, int offset)
{
    // A negative argument keeps the stored value, so SetScale(-1, -1, -1, 40) changes the offset
    // alone.
    if (contentLength >= 0)
        m_contentLength = contentLength;
    if (tickStep >= 0)
        m_tickStep = tickStep;
    if (viewLength >= 0)
        m_viewLength = viewLength;
    if (offset >= 0)
        m_offset = offset;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCtrlRuler::SetLabelEvery(int every)
{
    m_labelEvery = every;
    if (m_hWnd)
        Invalidate(TRUE);
}

int CCtrlRuler::Margin(int viewLength) const
{
    if (m_absolute)
        return 0;
    // A view of 500 with content of 300 gets a margin of 100 on each side; content longer than the
    // view gets 0.
    return std::max(0, (viewLength - m_contentLength) / 2);
}

// With offset 20 and margin 100, value 50 lies at pixel 130. PixelToValue is the exact inverse, so
// the two must change together.
int CCtrlRuler::ValueToPixel(int value) const { return value - m_offset + Margin(m_viewLength); }

int CCtrlRuler::PixelToValue(int position) const { return position + m_offset - Margin(m_viewLength); }

void CCtrlRuler::FormatLabel(CString& text, int value) { text.Format(u"%d", value); }

void CCtrlRuler::DrawTicks(CDC* dc, const RECT& rect)
{
    const int extent = m_horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    // Until a view length has been set, the size of the drawn rectangle takes its place.
    const int view = m_viewLength >= 1 ? m_viewLength : extent;
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    const int margin = Margin(view);
    const int span = std::min(m_contentLength, extent);
    // A step below 1 has no ticks to draw (and must not be divided by).
    if (m_tickStep < 1)
        return;
    CFont* old = dc->SelectObject(m_horizontal ? &m_font : &m_fontVertical);
    RECT clip;
    dc->GetClipBox(&clip);
    // Only the part inside the clip box is walked, so the start may fall between two ticks.
    const int start = std::max(margin, m_horizontal ? int(clip.left) : int(clip.top));
    const int end = std::min(margin + span, m_horizontal ? int(clip.right) : int(clip.bottom));
    // Multiplied in 64 bits because a large label interval times the step can exceed an int.
    const std::int64_t labelStep = std::int64_t(m_labelEvery) * m_tickStep;
    for (int pos = start; pos <= end;) {
        const int value = pos - margin + m_offset;
        const int r = value % m_tickStep;
        if (r > 0) {
            // Moves to the next multiple of the step: with no margin or offset, a step of 10 and a
            // start at 23, the remainder is 3 and pos becomes 23 - 3 + 10 = 30. From there each
            // advance by a whole step stays aligned.
            pos = pos - r + m_tickStep;
            continue;
        }
        // The test for a positive interval comes first, so an interval of 0 gives no labels and
        // never reaches the division.
        const bool isLong = m_labelEvery > 0 && std::int64_t(value) % labelStep == 0;
        const int len = isLong ? 6 : 3;
        if (m_horizontal)
            dc->FillSolidRect(pos, m_thickness - len, 1, len, RGB(0, 0, 0));
        else
            dc->FillSolidRect(m_thickness - len, pos, len, 1, RGB(0, 0, 0));
        if (isLong) {
            CString text;
            FormatLabel(text, value);
            if (m_horizontal) {
                // Starts as an empty rectangle at the tick; DT_CALCRECT grows it to the size of
                // the text, which the second call then draws.
                RECT label{pos, rect.top, pos, rect.top};
                dc->DrawText(text, &label, DT_CALCRECT | DT_SINGLELINE);
                dc->DrawText(text, &label, DT_SINGLELINE);
            } else {
                RECT label{0, pos - 20, m_thickness - len, pos + 20};
                dc->DrawText(text, &label, DT_SINGLELINE | DT_BOTTOM);
            }
        }
        pos += m_tickStep;
    }
    dc->SelectObject(old);
}

void CCtrlRuler::Paint()
{
    CPaintDC paint(this);
    // Every pixel is drawn below, so a picture kept from the last paint
    // serves (a new one for each paint cost more than the ticks).
    COffscreenDC dc(&paint, nullptr, &m_buffer);
    CRect client;
    GetClientRect(&client);
    // The fill must come before the ticks, as the kept picture still shows those of the last
    // paint.
    dc.FillSolidRect(&client, CGlobal::Instance().GetColor(0));
    DrawTicks(&dc, client);
}
