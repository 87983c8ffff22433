/*
 * Supplies the rectangle arithmetic of menu items, the neutral defaults of their virtual methods
 * and a table of eight handles around a rectangle. Items with handles pass their own rectangle to
 * the static Rect functions, which number the handles 1 to 8 clockwise from the top left corner;
 * point, square, cursor, hit test and dragging all rely on that numbering. An item that overrides
 * nothing has no handles, does not move and is hit anywhere in its bounds.
 */
#include "model/menus/CDvdMenuObj.h"

#include "model/menus/CDvdMenu.h"
#include "model/objects/ProjArchive.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CDvdMenuObj, CDvdProjObj, 0)

RECT MenuRect::Union(const RECT& a, const RECT& b)
{
    // Without the two tests an unset 0,0,0,0 rectangle would stretch the union to the origin.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT MenuRect::CentredOn(RECT rect, POINT point)
{
    const POINT centre = Centre(rect);
    Offset(rect, point.x - centre.x, point.y - centre.y);
    return rect;
}

// Half of the difference goes to each side, rounded towards zero. A side from 0 to 100 asked for
// 110 becomes -5 to 105; asked for 105 it gets 2 on each side and ends 104 wide, so an odd
// difference misses by one pixel.
bool MenuRect::ResizeAboutCentre(RECT& rect, UINT w, UINT h)
{
    // Sizes arrive unsigned; anything beyond the signed range is no size a
    // canvas can hold.
    const long long dx = w ? (static_cast<long long>(w) - Width(rect)) / 2 : 0;
    const long long dy = h ? (static_cast<long long>(h) - Height(rect)) / 2 : 0;
    // The halves are computed in 64 bits so that a size near 4294967295 is refused here and does
    // not wrap in the casts to LONG below.
    if (dx > 0x3FFFFFFF || dy > 0x3FFFFFFF)
        return false;
    // The work is done on a copy, so a refused size leaves the caller's rectangle as it was.
    RECT r = rect;
    Inflate(r, static_cast<LONG>(dx), static_cast<LONG>(dy));
    if (IsEmpty(r))
        return false;
    rect = r;
    return true;
}

CDvdMenuObj::~CDvdMenuObj() = default;

void CDvdMenuObj::Serialize(CArchive& ar)
{
    CDvdProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<const CObject*>(m_pMenu); // owner menu
        return;
    }
    // The menu that lists the item makes itself the owner; the stored
    // reference is read past, since a damaged file may name a menu that the
    // load scope deletes later.
    ProjArchive::ReadProjRef<CDvdMenu>(ar);
}

CDvdProjObj* CDvdMenuObj::Clone() const
{
    return nullptr;
}

void CDvdMenuObj::CopyItemPart(CDvdMenuObj& copy) const
{
    copy.m_strName = m_strName;
    copy.m_bounds = m_bounds;
}

void CDvdMenuObj::AddToDigest(MD5&) const {}

bool CDvdMenuObj::Resize(UINT width, UINT height)
{
    return MenuRect::ResizeAboutCentre(m_bounds, width, height);
}

void CDvdMenuObj::DrawHandles(CDC* dc)
{
    if (!dc)
        return;
    // Inverting is its own undo: a second call over the same handles and unchanged pixels restores
    // the picture.
    for (int handle = 1; handle <= GetHandleCount(); ++handle) {
        RECT r;
        if (GetHandleRect(handle, &r))
            dc->PatBlt(r.left, r.top, MenuRect::Width(r), MenuRect::Height(r), DSTINVERT);
    }
}

void CDvdMenuObj::Offset(LONG, LONG) {}

bool CDvdMenuObj::GetHandlePoint(int, POINT*) const
{
    return false;
}

bool CDvdMenuObj::GetHandleRect(int, RECT*) const
{
    return false;
}

int CDvdMenuObj::GetHandleCursor(int) const
{
    return 0;
}

void CDvdMenuObj::MoveHandle(int, LONG, LONG) {}

int CDvdMenuObj::HitTest(LONG x, LONG y, BOOL handles) const
{
    if (handles)
        return 0;
    return MenuRect::Contains(m_bounds, x, y) ? 1 : 0;
}

bool CDvdMenuObj::RectHandlePoint(const RECT& r, int handle, POINT* point)
{
    if (!point || handle < 1 || handle > kHandleCount)
        return false;
    // Half the width is added to the left edge, since left + right could overflow for large
    // coordinates.
    const LONG cx = r.left + (r.right - r.left) / 2;
    const LONG cy = r.top + (r.bottom - r.top) / 2;
    static constexpr int kX[] = {0, 1, 2, 2, 2, 1, 0, 0}; // 0 left, 1 centre, 2 right
    static constexpr int kY[] = {0, 0, 0, 1, 2, 2, 2, 1};
    const LONG xs[] = {r.left, cx, r.right};
    const LONG ys[] = {r.top, cy, r.bottom};
    // Handle 4 reads kX[3] = 2 and kY[3] = 1, the middle of the right edge; for a rectangle
    // 0,0,100,50 that is the point 100,25.
    point->x = xs[kX[handle - 1]];
    point->y = ys[kY[handle - 1]];
    return true;
}

bool CDvdMenuObj::RectHandleRect(const RECT& r, int handle, RECT* rect)
{
    POINT p;
    if (!rect || !RectHandlePoint(r, handle, &p))
        return false;
    *rect = {p.x - kHandleHalf, p.y - kHandleHalf, p.x + kHandleHalf, p.y + kHandleHalf};
    return true;
}

int CDvdMenuObj::RectHandleCursor(int handle)
{
    // Opposite handles lie four apart and share a cursor, so the second row repeats the first. The
    // order must follow the handle numbers of RectHandlePoint.
    static constexpr int kCursors[] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                       IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
    return handle >= 1 && handle <= kHandleCount ? kCursors[handle - 1] : IDC_SIZENWSE;
}

void CDvdMenuObj::RectMoveHandle(RECT& r, int handle, LONG x, LONG y)
{
    // Corner handles set two of the four flags and edge handles one; a number outside 1 to 8 sets
    // none and moves nothing. An edge dragged past its opposite stops one pixel short: with left
    // 10 and right 20, dragging handle 8 to x = 25 gives left 19.
    const bool left = handle == 1 || handle == 7 || handle == 8;
    const bool right = handle == 3 || handle == 4 || handle == 5;
    const bool top = handle == 1 || handle == 2 || handle == 3;
    const bool bottom = handle == 5 || handle == 6 || handle == 7;
    if (left)
        r.left = x >= r.right ? r.right - 1 : x;
    if (right)
        r.right = x <= r.left ? r.left + 1 : x;
    if (top)
        r.top = y >= r.bottom ? r.bottom - 1 : y;
    if (bottom)
        r.bottom = y <= r.top ? r.top + 1 : y;
}

int CDvdMenuObj::RectHitHandle(const RECT& r, LONG x, LONG y)
{
    // On a small rectangle the handle squares overlap, and the lowest number wins.
    for (int handle = 1; handle <= kHandleCount; ++handle) {
        RECT h;
        if (RectHandleRect(r, handle, &h) && MenuRect::Contains(h, x, y))
            return handle;
    }
    return 0;
}
