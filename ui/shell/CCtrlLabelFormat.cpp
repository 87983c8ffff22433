/*
 * Draws through the kit's label with m_format in place of the format passed in, then restores the
 * previous font.
 */
#include "ui/shell/CCtrlLabelFormat.h"

#include "platform/gdi/CDC.h"

void CCtrlLabelFormat::OnDrawLabelText(CDC& dc, const RECT& rect, const CString& text, UINT /*format*/, bool enabled)
{
    CFont* font = GetFont<CFont>();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    CExtLabel::OnDrawLabelText(dc, rect, text, m_format, enabled);
    if (old)
        dc.SelectObject(old);
}
