#pragma once
// CExtSplitWnd: two child windows with a draggable bar between them, side by
// side (style bit 0 set: a vertical bar) or stacked. The bar keeps its
// proportion when the window is resized; a drag shows an inverted bar and
// moves the real one on release, clamped to the window; Esc leaves it where
// it was.

#include "platform/win/WinMsgMap.h"

class CExtSplitWnd : public CWnd {
public:
    CExtSplitWnd() = default;

    /// Style bit 0: side by side. The children become children of the split
    /// window, owned by owner.
    BOOL Create(DWORD style, CWnd* parent, CWnd* first, CWnd* second, const RECT& rect, CWnd* owner, int bar,
                UINT id);
    void RecalcLayout(int cx, int cy);
    /// Gives the other child the split window's place in its parent.
    void RemoveChild(CWnd* child);
    /// The slot that held old now holds now.
    void ReplaceChild(CWnd* old, CWnd* now);

    CWnd* GetFirst() const { return m_first; }
    CWnd* GetSecond() const { return m_second; }
    int GetPosition() const { return m_position; }
    bool IsSideBySide() const { return m_orientation == 1; }
    bool IsDragging() const { return m_drag >= 0; }
    RECT GetBarRect() const;
    /// The bar's rectangle with its centre at a position along the axis.
    RECT BarRectAt(int at) const;

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnEraseBkgnd(CDC* dc);
    void DrawBar(int at);
    int Along(CPoint point) const { return m_orientation == 1 ? point.x : point.y; }
    int ClientExtent() const;
    void SetSizingCursor();

    CWnd* m_first = nullptr;   // not owned
    CWnd* m_second = nullptr;  // not owned
    int m_position = -1;
    int m_bar = 4;
    int m_extent = 0;
    int m_orientation = 0;
    int m_drag = -1;

    DECLARE_MESSAGE_MAP()
};
