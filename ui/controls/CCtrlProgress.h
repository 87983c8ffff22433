#pragma once
// CCtrlProgress: a progress bar that paints itself through a double buffer:
// the filled part, the empty part and a centred text (the percentage, or the
// window text as a caption) drawn in two colours so it reads over both parts.
// It keeps its own position and range; the control's own are not drawn.

#include "platform/win/WinCommonControls.h"

class CCtrlProgress : public CProgressCtrl {
public:
    CCtrlProgress();

    /// Stores both bounds; answers the upper one. No repaint.
    int SetRange(int lower, int upper);
    /// -1 without a window. Repaints only when the filled width in pixels
    /// changes; answers the previous position.
    virtual int SetPos(int position);
    void ShowPercent(BOOL show);
    /// The text over the bar (overridden by the capacity gauge): the caption,
    /// else the percentage, once in each part's colour.
    virtual void DrawText(CDC* dc, double fraction, const RECT& filled, const RECT& client, const RECT& empty);

    int m_pos = 0;
    int m_lower = 0;
    int m_upper = 100;
    CString m_caption;
    BOOL m_showText = TRUE;
    int m_lastWidth = -1;
    COLORREF m_barColor;
    COLORREF m_backColor;
    COLORREF m_textColor;
    COLORREF m_textBarColor;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
