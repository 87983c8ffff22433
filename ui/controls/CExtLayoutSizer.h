#pragma once
// CExtLayoutSizer: the drag bar between two rows of a layout table. A bar
// wider than high moves up and down, any other left and right. While the user
// drags, an inverted tracker follows the mouse inside the range the two
// neighbouring rows allow; on release the parent receives a "WM_LAYOUTMGR"
// resize request with the travelled distance along the bar's axis. Esc or
// cancel mode end the drag without a request.

#include "ui/controls/CExtLayoutManager.h"

#include "platform/win/WinMsgMap.h"

class CExtLayoutSizer : public CWnd {
    DECLARE_DYNCREATE(CExtLayoutSizer)
public:
    CExtLayoutSizer() = default;

    /// A static control with no text that reports clicks (SS_NOTIFY). The id
    /// should name a row of the parent's table between the two rows it
    /// separates.
    BOOL Create(DWORD style, CWnd* parent, CExtLayoutManager* manager, UINT id, BOOL disabled, const RECT& rect);
    /// 1 for a bar wider than high (cached once the window exists).
    int IsHorizontal();
    bool IsDragging() const { return m_dragging; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }

    void CancelDrag();
    void DrawTracker();
    void SendResize(int dx, int dy);

    /// The shared sizing cursors (west-east, north-south), loaded once.
    static HCURSOR CursorWE();
    static HCURSOR CursorNS();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnCancelMode();
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

    CPoint Constrain(CPoint point);
    CPoint Clamp(CPoint point) const;
    void ComputeRange(CPoint click);
    // Erases the tracker, releases the capture and gives the focus back.
    void EndDrag();

    CExtLayoutManager* m_manager = nullptr;  // the parent's; not owned
    int m_orientation = -1;
    bool m_dragging = false;
    RECT m_tracker{};  // screen coordinates
    CPoint m_start;
    CPoint m_current;
    RECT m_range{};
    bool m_hasRange = false;  // no range without a row and both its neighbours
    CWnd* m_savedFocus = nullptr;
    bool m_disabled = false;

    DECLARE_MESSAGE_MAP()
};
