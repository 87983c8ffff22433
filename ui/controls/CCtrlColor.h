#pragma once
// CCtrlColor: a framed colour swatch with an optional centred caption. The
// client area is the background colour; 4 pixels in, the fill colour with a
// one-pixel frame on its edge. A press sends the owner (else the parent)
// WM_COMMAND (id, BN_CLICKED) with lParam 0; the swatch never changes its own
// colour, the owner calls SetColors.

#include "platform/gdi/CDC.h"
#include "platform/mfc/CRect.h"
#include "platform/win/WinMsgMap.h"
#include "platform/win/WinUser.h"

class CCtrlColor : public CWnd {
public:
    static constexpr int MARGIN = 4;

    CCtrlColor();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    /// -1 keeps a colour. With a window the whole client area is repainted,
    /// even when nothing changed.
    void SetColors(COLORREF fill, COLORREF background, COLORREF frame);
    /// A null text gives no caption; the font is the caller's and must
    /// outlive the swatch (null keeps the context's font). No repaint.
    void SetLabel(LPCTSTR text, COLORREF textColor, CFont* font);

    COLORREF m_fillColor = 0;
    COLORREF m_backColor;
    COLORREF m_textColor = 0;
    COLORREF m_frameColor = 0;
    CString m_label;
    CFont* m_font = nullptr;

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
