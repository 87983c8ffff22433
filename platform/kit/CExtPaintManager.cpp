/*
 * Supplies the shared colours, fonts and brushes and paints menu entries and shadowed frames with
 * them. One manager is created on first use; its constructor builds the fonts, while brushes are
 * made when first asked for and then kept for later calls.
 */
#include "platform/kit/CExtPaintManager.h"

#include "platform/gdi/GdiObject.h"

#include <map>

namespace {

// A map keeps its elements in place as it grows, so references handed out by GetBrush stay valid
// when other indices are added.
std::map<int, CBrush>& Brushes()
{
    static std::map<int, CBrush> brushes;
    return brushes;
}

}  // namespace

CExtPaintManager& PaintManager()
{
    static CExtPaintManager manager;
    return manager;
}

CExtPaintManager::CExtPaintManager()
{
    LOGFONT log;
    log.lfHeight = -11;
    log.lfWeight = 400;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), log.lfFaceName);
    m_FontNormal.CreateFontIndirect(&log);
    log.lfWeight = 700;
    m_FontBold.CreateFontIndirect(&log);
}

COLORREF CExtPaintManager::GetColor(int index) const
{
    switch (index) {
    case CLR_INTERFACE_LIGHT:
        return RGB(246, 246, 246);
    case CLR_INTERFACE_DARK:
        return RGB(221, 221, 221);
    case CLR_TEXT_SELECTED:
        return RGB(0, 0, 0);
    case CLR_TEXT_NORMAL:
        return RGB(0, 0, 0);
    default:
        // Indices 0 to 30 go to the system colour table; negative and other unknown ones fall
        // through to white.
        if (index >= 0 && index < 31)
            return ::GetSysColor(index);
        return RGB(255, 255, 255);
    }
}

CBrush& CExtPaintManager::GetBrush(int index)
{
    CBrush& brush = Brushes()[index];
    if (!brush.GetSafeHandle())
        brush.CreateSolidBrush(GetColor(index));
    return brush;
}

void CExtPaintManager::PaintMenuItem(CDC& dc, const RECT& rect, const CString& text, bool selected, bool enabled,
                                     int iconBandWidth)
{
    RECT band{rect.left, rect.top, rect.left + iconBandWidth, rect.bottom};
    dc.FillSolidRect(&band, GetColor(CLR_INTERFACE_DARK));
    RECT body{band.right, rect.top, rect.right, rect.bottom};
    dc.FillSolidRect(&body, GetColor(CLR_INTERFACE_LIGHT));
    // Painted after the band and body because the highlight covers the full row, icon band
    // included; the text must follow it.
    if (selected) {
        RECT highlight = rect;
        dc.FillSolidRect(&highlight, RGB(255, 238, 194));
        CBrush frame(RGB(75, 75, 111));
        dc.FrameRect(&highlight, &frame);
    }
    CFont* old = dc.SelectObject(&m_FontNormal);
    dc.SetBkMode(TRANSPARENT);
    // Disabled takes precedence over selected, so a disabled entry keeps grey text even on the
    // highlight.
    dc.SetTextColor(enabled ? GetColor(selected ? CLR_TEXT_SELECTED : CLR_TEXT_NORMAL) : RGB(141, 141, 141));
    RECT textRect{band.right + 6, rect.top, rect.right - 4, rect.bottom};
    dc.DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

void CExtPaintManager::PaintFrameWithShadow(CDC& dc, const RECT& rect)
{
    // The shadow lies outside the rectangle, so the caller needs two spare pixels right and below.
    // For 0, 0, 100, 50 the right strip spans x 100 to 102 and y 2 to 52.
    RECT shadowRight{rect.right, rect.top + 2, rect.right + 2, rect.bottom + 2};
    RECT shadowBottom{rect.left + 2, rect.bottom, rect.right + 2, rect.bottom + 2};
    dc.FillSolidRect(&shadowRight, RGB(128, 128, 128));
    dc.FillSolidRect(&shadowBottom, RGB(128, 128, 128));
    CBrush frame(GetColor(CLR_INTERFACE_DARK));
    dc.FrameRect(&rect, &frame);
}
