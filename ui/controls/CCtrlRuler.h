#pragma once
// CCtrlRuler: a thin window with a scale of ticks and numbers along one edge
// of an editor. Ruler positions map to values through a content length, a
// tick step and an origin offset; a content shorter than the view is centred
// unless the ruler is absolute. Editors derive their rulers from it, replace
// the label text and draw their own markers over DrawTicks.

#include "platform/win/WinMsgMap.h"

class CCtrlRuler : public CWnd {
public:
    CCtrlRuler();
    ~CCtrlRuler() override;

    BOOL Create(BOOL horizontal, int thickness, DWORD style, CWnd* parent, UINT id, BOOL absolute);
    /// Null pointers skip a value.
    void GetScale(int* contentLength, int* tickStep, int* viewLength, int* offset) const;
    /// Values of 0 or more replace the stored ones, negative ones keep them.
    virtual void SetScale(int contentLength, int tickStep, int viewLength, int offset);
    void SetLabelEvery(int every);
    int ValueToPixel(int value) const;
    int PixelToValue(int position) const;
    virtual void FormatLabel(CString& text, int value);
    /// The scale inside rect, limited to the context's clip box.
    virtual void DrawTicks(CDC* dc, const RECT& rect);
    virtual void Paint();

    int m_horizontal = 1;
    int m_thickness = 20;
    int m_contentLength = 100;
    int m_tickStep = 10;
    int m_labelEvery = 5;
    CFont m_font;
    CFont m_fontVertical;
    int m_viewLength = -1;
    int m_offset = 0;
    int m_absolute = 0;

protected:
    int Margin(int viewLength) const;
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint() { Paint(); }
    void OnSize(UINT, int, int) { Default(); }
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_buffer; // the off-screen picture, kept from paint to paint
};
