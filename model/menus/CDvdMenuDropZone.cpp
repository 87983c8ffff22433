/*
 * Keeps one rectangle, m_bounds, as both the frame and the bounds of the item, and hands geometry
 * to the MenuRect functions and the shared handle table of CDvdMenuObj. The widget and the visual
 * are parts bound to the zone; OnPartChanged derives the visual length from the visual. Drops are
 * passed to the handler with the zone itself as the subject.
 */
#include "model/menus/CDvdMenuDropZone.h"

#include "core/md5/MD5.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdMenuDropZone, CDvdMenuObj, 0)

CDvdMenuDropZone::CDvdMenuDropZone() : CDvdMenuObj(KIND_DROPZONE)
{
    // The part ids given here are what OnPartChanged receives, so they must differ for the zone to
    // tell a visual change from a widget change.
    m_widget.BindPart(this, CPart::kPartWidget);
    m_visual.BindPart(this, CPart::kPartVisual);
}

CDvdMenuDropZone::~CDvdMenuDropZone() = default;

void CDvdMenuDropZone::Serialize(CArchive& ar)
{
    CDvdMenuObj::Serialize(ar);
    m_widget.Serialize(ar); // widget
    m_visual.Serialize(ar); // visual
    if (ar.IsStoring())
        ar << m_bounds; // bounds: left, top, right, bottom
    else {
        ar >> m_bounds;
        // After clamping, each coordinate lies within 1048576 of the origin, so a width or height
        // is at most 2097152 and cannot overflow a LONG.
        MenuRect::ClampStored(m_bounds);
    }
}

CDvdProjObj* CDvdMenuDropZone::Clone() const
{
    auto* copy = new CDvdMenuDropZone;
    // Name and bounds only: the owner menu stays null until whoever takes the copy sets it.
    CopyItemPart(*copy);
    copy->m_widget.Assign(m_widget);
    copy->m_visual.Assign(m_visual);
    return copy;
}

void CDvdMenuDropZone::AddToDigest(MD5& digest) const
{
    digest.AddInt(m_bounds.left);
    digest.AddInt(m_bounds.top);
    digest.AddInt(m_bounds.right);
    digest.AddInt(m_bounds.bottom);
    m_widget.AddToDigest(digest);
    m_visual.AddToDigest(digest);
    digest.AddDouble(m_dVisualLength);
}

void CDvdMenuDropZone::Offset(LONG dx, LONG dy)
{
    MenuRect::Offset(m_bounds, dx, dy);
}

bool CDvdMenuDropZone::GetHandlePoint(int handle, POINT* point) const
{
    return RectHandlePoint(m_bounds, handle, point);
}

bool CDvdMenuDropZone::GetHandleRect(int handle, RECT* rect) const
{
    return RectHandleRect(m_bounds, handle, rect);
}

int CDvdMenuDropZone::GetHandleCursor(int handle) const
{
    return RectHandleCursor(handle);
}

void CDvdMenuDropZone::MoveHandle(int handle, LONG x, LONG y)
{
    RectMoveHandle(m_bounds, handle, x, y);
}

int CDvdMenuDropZone::HitTest(LONG x, LONG y, BOOL handles) const
{
    if (handles)
        return RectHitHandle(m_bounds, x, y);
    // Right and bottom are exclusive: a zone from 0 to 10 is hit at 9 but not at 10.
    return MenuRect::Contains(m_bounds, x, y) ? 1 : 0;
}

void CDvdMenuDropZone::OnPartChanged(UINT partId)
{
    // Only the visual has a length, so a widget change leaves the cached value alone; an emptied
    // visual resets it to 0.
    if (partId == CPart::kPartVisual)
        m_dVisualLength = m_visual.IsEmpty() ? 0.0 : m_visual.GetLength();
}

void CDvdMenuDropZone::SetVisual(const CMenuVisual* visual)
{
    if (visual)
        m_visual.Assign(*visual);
    else
        m_visual.SetSourceAndNotify(CAssetToken());
}

void CDvdMenuDropZone::SetWidget(const CWidget* widget)
{
    if (widget)
        m_widget.Assign(*widget);
    else
        m_widget.Load(CAssetToken());
}

CWidget* CDvdMenuDropZone::GetWidget()
{
    return m_widget.IsEmpty() ? nullptr : &m_widget;
}

CMenu* CDvdMenuDropZone::GetDropMenu(void* argument, CDropHandler* handler)
{
    return handler ? handler->GetMenuOnDropZone(static_cast<CWnd*>(argument), this) : nullptr;
}

int CDvdMenuDropZone::DoDropCommand(void* argument, CDropHandler* handler, UINT command)
{
    return handler ? handler->DropOnDropZone(static_cast<CWnd*>(argument), this, command) : 0;
}
