#pragma once
// Everything that lies on a menu page: the background, buttons, free texts
// and drop zones. The base gives each item a kind, its owner menu and its
// bounds in canvas pixels (right and bottom exclusive), and the operations
// with which the menu canvas moves, resizes, hit-tests and draws the
// selection handles of an item.

#include "core/state/CDvdKindTag.h"
#include "model/menus/CMenuItemDropSite.h"
#include "model/objects/CDvdProjObj.h"

class CDC;
class CDvdMenu;
class CMenuItemVisualHost;
class MD5;

/// Rectangle arithmetic of the menu items (integer, right and bottom
/// exclusive).
namespace MenuRect {
inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }
inline bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool Contains(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
inline POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
inline void Offset(RECT& r, LONG dx, LONG dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}
inline void Inflate(RECT& r, LONG dx, LONG dy)
{
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
}
/// Coordinates read from a file are held within this many pixels of the
/// origin, so that item geometry never overflows; real menus stay far inside.
inline constexpr LONG kMaxStoredCoord = 1 << 20;
inline LONG ClampStored(LONG v) { return v < -kMaxStoredCoord ? -kMaxStoredCoord : v > kMaxStoredCoord ? kMaxStoredCoord : v; }
inline void ClampStored(RECT& r)
{
    r = {ClampStored(r.left), ClampStored(r.top), ClampStored(r.right), ClampStored(r.bottom)};
}
/// The union; an empty rectangle adds nothing.
RECT Union(const RECT& a, const RECT& b);
/// rect moved so that its centre lies on point.
RECT CentredOn(RECT rect, POINT point);
/// Grows or shrinks rect about its centre to width w and height h (0: keep
/// that side); false, with rect unchanged, when the result is empty.
bool ResizeAboutCentre(RECT& rect, UINT w, UINT h);
} // namespace MenuRect

class CDvdMenuObj : public CDvdProjObj, public CMenuItemDropSite {
    DECLARE_SERIAL(CDvdMenuObj)
public:
    /// Kinds of the items.
    static constexpr int KIND_DROPZONE = 2;
    static constexpr int KIND_BUTTON = 3;
    static constexpr int KIND_TEXT = 4;
    static constexpr int KIND_BACKGROUND = 9;
    /// System cursor ids of the handles.
    static constexpr int IDC_SIZENWSE = 32642;
    static constexpr int IDC_SIZENESW = 32643;
    static constexpr int IDC_SIZEWE = 32644;
    static constexpr int IDC_SIZENS = 32645;
    static constexpr int kHandleCount = 8;
    /// Half the side of a handle's square.
    static constexpr int kHandleHalf = 3;

    CDvdMenuObj() : CDvdMenuObj(0) {}
    ~CDvdMenuObj() override;

    /// The CDvdProjObj record, then the owner menu as a reference (none
    /// allowed). The bounds are the items' to write.
    void Serialize(CArchive& ar) override;
    /// The base makes no copy: every concrete item clones itself.
    CDvdProjObj* Clone() const override;

    virtual CMenuItemVisualHost* GetVisualHost() { return nullptr; }
    virtual void AddToDigest(MD5& digest) const;
    virtual RECT GetBounds() const { return m_bounds; }
    /// Grows or shrinks the bounds about their centre (0 keeps a side);
    /// false, with nothing changed, when they would become empty.
    virtual bool Resize(UINT width, UINT height);
    /// Inverts the square of every handle.
    virtual void DrawHandles(CDC* dc);
    virtual void Offset(LONG dx, LONG dy);
    virtual int GetHandleCount() const { return 0; }
    /// False for a number outside 1..count or a null output.
    virtual bool GetHandlePoint(int handle, POINT* point) const;
    virtual bool GetHandleRect(int handle, RECT* rect) const;
    /// The system cursor id for dragging the handle; 0 for none.
    virtual int GetHandleCursor(int handle) const;
    virtual void MoveHandle(int handle, LONG x, LONG y);
    /// Without handles: non-zero when the point lies in the bounds. With
    /// handles: the handle number under the point, else 0.
    virtual int HitTest(LONG x, LONG y, BOOL handles) const;

    int GetKind() const { return m_kindTag.GetKind(); }
    CDvdKindTag* GetKindTag() { return &m_kindTag; }
    CDvdMenu* GetOwnerMenu() const { return m_pMenu; }
    void SetOwnerMenu(CDvdMenu* menu) { m_pMenu = menu; }
    /// Sets the bounds as they stand (no recomputation).
    void SetBounds(const RECT& bounds) { m_bounds = bounds; }

    // The handle table of a rectangle, shared by drop zones and buttons.
    static bool RectHandlePoint(const RECT& r, int handle, POINT* point);
    static bool RectHandleRect(const RECT& r, int handle, RECT* rect);
    static int RectHandleCursor(int handle);
    /// Moves the edges the handle touches; no edge crosses its opposite.
    static void RectMoveHandle(RECT& r, int handle, LONG x, LONG y);
    static int RectHitHandle(const RECT& r, LONG x, LONG y);

protected:
    explicit CDvdMenuObj(int kind) : m_kindTag(kind, this) {}
    /// Name and bounds into a fresh clone.
    void CopyItemPart(CDvdMenuObj& copy) const;

    // The kind tag is the first member so it dies last: the application
    // state moves its current object away from an item that is already
    // taken apart.
    CDvdKindTag m_kindTag;
    CDvdMenu* m_pMenu = nullptr; // not owned
    RECT m_bounds{0, 0, 0, 0};
};
