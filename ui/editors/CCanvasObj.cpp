/*
 * Supplies the fallback behaviour of a canvas object: its rectangle zoomed for drawing and for hit
 * tests, and neutral answers elsewhere. An object that overrides nothing can be hit by its
 * rectangle but has no handles and ignores moves.
 */
#include "ui/editors/CCanvasObj.h"

namespace {

int Rounded(int v, double zoom)
{
    return int(v * zoom + 0.5);
}

int Truncated(int v, double zoom)
{
    return int(v * zoom);
}

}  // namespace

void CCanvasObj::GetRect(RECT* rect, double zoom) const
{
    if (!rect)
        return;
    *rect = RECT{Rounded(m_rect.left, zoom), Rounded(m_rect.top, zoom), Rounded(m_rect.right, zoom),
                 Rounded(m_rect.bottom, zoom)};
}

int CCanvasObj::GetTool(UINT, POINT, BOOL)
{
    return 0;
}

BOOL CCanvasObj::CanDropOn(CCanvasObj*, int)
{
    return TRUE;
}

void CCanvasObj::DragOver(CCanvasObj*, int) {}

void CCanvasObj::MoveBy(SIZE, BOOL) {}

BOOL CCanvasObj::GetHandlePoint(int, POINT*)
{
    return FALSE;
}

BOOL CCanvasObj::GetHandleRect(int, RECT*)
{
    return FALSE;
}

int CCanvasObj::GetHandleCursor(int)
{
    return 0;
}

void CCanvasObj::MoveHandle(int, int, int) {}

BOOL CCanvasObj::SupportsTool(int)
{
    return FALSE;
}

int CCanvasObj::HitTest(int x, int y, BOOL handles, double zoom)
{
    // There are no handles here, so a handle query misses even inside the rectangle.
    if (handles)
        return 0;
    const CRect zoomed(Truncated(m_rect.left, zoom), Truncated(m_rect.top, zoom), Truncated(m_rect.right, zoom),
                       Truncated(m_rect.bottom, zoom));
    // PtInRect leaves out the right and bottom edges: in (1, 1, 4, 4), x = 3 hits and x = 4
    // misses.
    return zoomed.PtInRect(POINT{x, y}) ? 1 : 0;
}

int CCanvasObj::HitTestDragStart(int, int, double)
{
    return 0;
}
