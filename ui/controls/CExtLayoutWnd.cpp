/*
 * Feeds size changes and sizer requests into the window's own layout manager, which keeps the row
 * rectangles and places the child windows.
 */
#include "ui/controls/CExtLayoutWnd.h"

#include "core/state/CGlobal.h"

IMPLEMENT_DYNAMIC(CExtLayoutWnd, CWnd)

BEGIN_MESSAGE_MAP(CExtLayoutWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
END_MESSAGE_MAP()

CExtLayoutWnd::CExtLayoutWnd(const ExtLayoutEntry* table) : m_layout(table) {}

BOOL CExtLayoutWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, nullptr, style, rect, parent, id);
}

void CExtLayoutWnd::RecalcLayout(UINT /*type*/, int cx, int cy)
{
    // The size type is ignored, so the 0 x 0 that comes with minimising is laid out like any other
    // size.
    m_layout.LayoutWindow(this, cx, cy);
}

LRESULT CExtLayoutWnd::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kResize) {
        // A sizer id without a row has nothing to move.
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            // Applied after the rows have changed, so that the child windows take up the new
            // rectangles.
            m_layout.ApplyLayout(this);
        }
    }
    return 0;
}

BOOL FillWindowBackground(CWnd* wnd, CDC* dc)
{
    if (!wnd || !dc)
        return FALSE;
    RECT client;
    wnd->GetClientRect(&client);
    dc->FillSolidRect(&client, CGlobal::Instance().GetColor(0));
    // TRUE tells WM_ERASEBKGND that the background is already painted.
    return TRUE;
}

BOOL CExtLayoutWnd::EraseBackground(CDC* dc)
{
    return FillWindowBackground(this, dc);
}
