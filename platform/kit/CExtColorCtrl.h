#pragma once
// CExtColorCtrl: a colour picking field. Mode 0: hue (across) and
// saturation (down) with a lightness bar on the right; mode 5: red (across)
// and green (down) with a blue bar; mode 6: the shared 40-colour grid.
// A pick sends "CExtColorCtrl::g_nMsgColorChanged" to the parent: wParam the
// control id, lParam a ColorChangedRecord.

#include "platform/msg/CWnd.h"

struct ColorChangedRecord {
    COLORREF m_clrCurrent = 0;
    COLORREF m_clrPrevious = 0;
};

class CExtColorCtrl : public CWnd {
public:
    static UINT g_nMsgColorChanged();
    static constexpr int kBarWidth = 16;
    static constexpr int kGap = 4;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id, int mode = 0);
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    void SetColor(COLORREF color, bool notify = false);
    COLORREF GetColor() const { return m_color; }
    /// The colour a client point stands for; false outside the field and bar.
    bool ColorAt(POINT client, COLORREF* color) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    RECT FieldRect() const;
    RECT BarRect() const;
    int m_mode = 0;
    COLORREF m_color = RGB(255, 0, 0);
    bool m_tracking = false;
};
