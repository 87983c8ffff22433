/*
 * Keeps one rectangle record for each guide marker of the attached set and uses these records to
 * paint and hit-test the markers. A press finds or creates a record and makes it the dragged one,
 * moves write the new position straight into the set's marker, and the release drops a marker
 * whose position lies outside the content. Records hold pixels, so a change of set or scale
 * rebuilds them all. The records and the drag pointer are used under m_lock; the hover line's
 * fields are not.
 */
#include "ui/editors/CCanvasRuler.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/win/WinMsgMap.h"
#include "ui/editors/CCanvasGuides.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCanvasRuler, CCtrlRuler)

BEGIN_MESSAGE_MAP(CCanvasRuler, CCtrlRuler)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

// A marker is a triangle 8 pixels across and 6 deep, its tip towards the canvas.
constexpr int kMarkerHalf = 4;
constexpr int kMarkerDepth = 6;

}  // namespace

CCanvasRuler::~CCanvasRuler()
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (MarkerRect* record : m_rects)
        delete record;
    m_rects.clear();
    m_pDragged = nullptr;
}

BOOL CCanvasRuler::Create(BOOL horizontal, int thickness, DWORD style, CWnd* parent, UINT id, BOOL absolute,
                          UINT message)
{
    m_message = message;
    return CCtrlRuler::Create(horizontal, thickness, style, parent, id, absolute);
}

// The rectangle lies along the bottom edge of a horizontal ruler and the right edge of a vertical
// one. With a client bottom of 20, pixel 50 on a horizontal ruler gives (46, 14, 54, 20).
RECT CCanvasRuler::MarkerRectAt(int pixel) const
{
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&client);
    if (m_horizontal)
        return RECT{pixel - kMarkerHalf, client.bottom - kMarkerDepth, pixel + kMarkerHalf, client.bottom};
    return RECT{client.right - kMarkerDepth, pixel - kMarkerHalf, client.right, pixel + kMarkerHalf};
}

void CCanvasRuler::RebuildMarkerRects()
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (MarkerRect* record : m_rects)
        delete record;
    m_rects.clear();
    // The drag points at one of the records just deleted, so a rebuild also ends a drag under way;
    // later moves then do nothing.
    m_pDragged = nullptr;
    if (!m_pSet)
        return;
    for (CCanvasMarker* marker : m_pSet->GetGuideMarkers())
        m_rects.push_back(new MarkerRect{MarkerRectAt(ValueToPixel(marker->position)), marker});
}

void CCanvasRuler::SetMarkerSet(CCanvasMarkerSet* set)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_pSet = set;
    RebuildMarkerRects();
    if (m_hWnd)
        Invalidate(TRUE);
}

std::vector<CCanvasRuler::MarkerRect> CCanvasRuler::GetMarkerRects()
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<MarkerRect> copy;
    for (const MarkerRect* record : m_rects)
        copy.push_back(*record);
    return copy;
}

void CCanvasRuler::ShowMarkers(BOOL show)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_markersShown = show ? TRUE : FALSE;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCanvasRuler::ShowHoverLine(int position)
{
    m_hover = position;
    m_hoverShown = TRUE;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCanvasRuler::HideHoverLine()
{
    m_hoverShown = FALSE;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCanvasRuler::SetScale(int contentLength, int tickStep, int viewLength, int offset)
{
    // The rebuild maps positions through ValueToPixel, so the base must take the new scale first.
    CCtrlRuler::SetScale(contentLength, tickStep, viewLength, offset);
    if (m_pSet) {
        RebuildMarkerRects();
        if (m_hWnd)
            Invalidate(TRUE);
    }
}

void CCanvasRuler::NotifyOwner(LPARAM ended)
{
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    // Posted, not sent: the owner handles it from its message queue, after the mouse handler has
    // returned and given up the lock.
    if (owner)
        owner->PostMessage(m_message, WPARAM(m_horizontal), ended);
}

void CCanvasRuler::OnLButtonDown(UINT, POINT point)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_pDragged = nullptr;
        // Searched backwards because later records are painted over earlier ones, so the press
        // takes the triangle seen on top.
        for (auto it = m_rects.rbegin(); it != m_rects.rend() && !m_pDragged; ++it) {
            if (CRect((*it)->rect).PtInRect(point))
                m_pDragged = *it;
        }
        // A press that hits no marker adds one and drags it at once, so the same gesture can place
        // and adjust it.
        if (!m_pDragged && m_pSet) {
            const int pixel = m_horizontal ? point.x : point.y;
            CCanvasMarker* marker = m_pSet->AddGuideMarker(PixelToValue(pixel));
            m_rects.push_back(new MarkerRect{MarkerRectAt(pixel), marker});
            m_pDragged = m_rects.back();
            NotifyOwner(0);
            Invalidate(TRUE);
        }
    }
    // With the capture, moves and the release still arrive when the pointer leaves the ruler,
    // which dragging a marker off an end depends on.
    SetCapture();
}

void CCanvasRuler::OnMouseMove(UINT, POINT point)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_pDragged)
        return;
    const int pixel = m_horizontal ? point.x : point.y;
    // The position is not range-checked here: a marker outside the content stays in the set,
    // unpainted, and can be dragged back until the release.
    m_pDragged->marker->position = PixelToValue(pixel);
    m_pDragged->rect = MarkerRectAt(pixel);
    NotifyOwner(0);
    Invalidate(TRUE);
}

void CCanvasRuler::OnLButtonUp(UINT, POINT)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_pDragged) {
            MarkerRect* record = m_pDragged;
            m_pDragged = nullptr;
            const int position = record->marker->position;
            // For a content length of 720, positions 0 to 719 stay, while -1 and 720 remove the
            // marker.
            if (position < 0 || position >= m_contentLength) {
                if (m_pSet)
                    m_pSet->RemoveGuideMarker(record->marker);
                std::erase(m_rects, record);
                delete record;
            }
            NotifyOwner(1);
            Invalidate(TRUE);
        }
    }
    ReleaseCapture();
}

void CCanvasRuler::DrawTicks(CDC* dc, const RECT& rect)
{
    CCtrlRuler::DrawTicks(dc, rect);
    RECT client;
    GetClientRect(&client);
    if (m_hoverShown) {
        // The inner max keeps the upper bound at 0 for empty content, since std::clamp needs low
        // <= high. The result is stored, so GetHoverPosition returns the clamped value after a
        // paint.
        m_hover = std::clamp(m_hover, 0, std::max(0, m_contentLength - 1));
        const int p = ValueToPixel(m_hover);
        CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&dotted);
        if (m_horizontal) {
            dc->MoveTo(p, 0);
            dc->LineTo(p, client.bottom);
        } else {
            dc->MoveTo(0, p);
            dc->LineTo(client.right, p);
        }
        dc->SelectObject(old);
    }
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_markersShown)
        return;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush brush(kMarkerColor);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    for (const MarkerRect* record : m_rects) {
        const int position = record->marker->position;
        if (position < 0 || position >= m_contentLength)
            continue;
        const RECT& r = record->rect;
        if (m_horizontal) {
            // The tip is the middle of the bottom edge: (46, 14, 54, 20) gives (46, 14), (54, 14)
            // and (50, 20).
            const POINT tri[3] = {{r.left, r.top}, {r.right, r.top}, {(r.left + r.right) / 2, r.bottom}};
            dc->Polygon(tri, 3);
        } else {
            const POINT tri[3] = {{r.left, r.top}, {r.right, (r.top + r.bottom) / 2}, {r.left, r.bottom}};
            dc->Polygon(tri, 3);
        }
    }
    // The old pen and brush go back before the local ones are destroyed, as a GDI object must not
    // be deleted while selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}
