/*
 * Stores colours, a caption and a font, and paints from them whenever Windows asks for the
 * background to be erased. SetColors requests that erase itself; a change made by SetLabel shows
 * at the next one. A left press goes to the owner as a button-style command and leaves the stored
 * state alone.
 */
#include "ui/controls/CCtrlColor.h"

#include "platform/gdi/GdiObject.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinMsgMap.h"

BEGIN_MESSAGE_MAP(CCtrlColor, CWnd)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CCtrlColor::CCtrlColor()
    : m_backColor(GetSysColor(COLOR_BTNFACE))
{
}

BOOL CCtrlColor::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, AfxRegisterWndClass(0), u"CCtrlColor", style, rect, parent, id);
}

void CCtrlColor::SetColors(COLORREF fill, COLORREF background, COLORREF frame)
{
    // COLORREF(-1) has its high byte set, which no RGB() value has, so no real colour is lost as
    // the marker.
    if (fill != COLORREF(-1))
        m_fillColor = fill;
    if (background != COLORREF(-1))
        m_backColor = background;
    if (frame != COLORREF(-1))
        m_frameColor = frame;
    // The colours may be set before Create. TRUE matters: without an erase nothing would be
    // redrawn.
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCtrlColor::SetLabel(LPCTSTR text, COLORREF textColor, CFont* font)
{
    m_label = text ? CString(text) : CString();
    m_textColor = textColor;
    m_font = font;
}

// Everything is drawn here; there is no paint handler of its own.
BOOL CCtrlColor::OnEraseBkgnd(CDC* dc)
{
    CRect rect;
    GetClientRect(&rect);
    dc->FillSolidRect(&rect, m_backColor);
    // A 100 x 40 client area leaves a 92 x 32 fill from (4,4) to (96,36).
    rect.DeflateRect(MARGIN, MARGIN);
    dc->FillSolidRect(&rect, m_fillColor);
    if (!m_label.IsEmpty()) {
        dc->SetTextColor(m_textColor);
        CFont* old = m_font ? dc->SelectObject(m_font) : nullptr;
        CRect textRect = rect;
        dc->DrawText(m_label, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        if (old)
            dc->SelectObject(old);
    }
    // The frame goes on last so that neither fill nor caption covers it.
    CBrush frame;
    frame.CreateSolidBrush(m_frameColor);
    dc->FrameRect(&rect, &frame);
    return TRUE;
}

void CCtrlColor::OnLButtonDown(UINT, CPoint)
{
    if (CWnd* target = GetOwner(); target && target->m_hWnd)
        target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), BN_CLICKED), 0);
}
