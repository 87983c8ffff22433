#pragma once
// The kit's paint manager: the interface colours and fonts every kit window
// draws with, in a flat, light look. Colour indices below 1000 are the
// system colours; 2000 and 2001 are the light and the darker interface
// greys; 1005 and 1010 are the texts of selected and plain menu entries.

#include "platform/gdi/CDC.h"

class CExtPaintManager {
public:
    static constexpr int CLR_TEXT_SELECTED = 1005;
    static constexpr int CLR_TEXT_NORMAL = 1010;
    static constexpr int CLR_INTERFACE_LIGHT = 2000;
    static constexpr int CLR_INTERFACE_DARK = 2001;

    CExtPaintManager();
    /// The colour of an index; white for an unknown one.
    COLORREF GetColor(int index) const;
    /// The brush of an index's colour, kept by the manager.
    CBrush& GetBrush(int index);
    CFont m_FontNormal;
    CFont m_FontBold;

    /// A menu entry: the icon band on the left in colour 2001, the text in
    /// 1005 (selected, on a highlight) or 1010.
    void PaintMenuItem(CDC& dc, const RECT& rect, const CString& text, bool selected, bool enabled, int iconBandWidth = 24);
    /// A one-pixel frame in colour 2001 with a two-pixel shadow right and below.
    void PaintFrameWithShadow(CDC& dc, const RECT& rect);
};

/// The process's paint manager (interface thread).
CExtPaintManager& PaintManager();
#define g_PaintManager (&PaintManager())
