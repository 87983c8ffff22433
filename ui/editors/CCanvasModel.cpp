/*
 * Holds the objects of a canvas in drawing order, routes mouse input to tools and tells the
 * optional guides and listener about changes. A press picks a tool from what lies under the point,
 * and that tool then receives the moves and the release. The model owns the objects in its list;
 * the selection only points into it, so an object must leave both before it is deleted. Derived
 * models hook in through RemoveObject, ReorderItem and GetEmptyClickTool.
 */
#include "ui/editors/CCanvasModel.h"

#include "ui/editors/CCanvasGuides.h"

#include <algorithm>

CCanvasModel::~CCanvasModel()
{
    RemoveAll();
}

// Takes ownership and puts the object at the end of the list, which is the front. The new object
// replaces the whole selection, and the listener hears of the addition before the selection
// change. Null is ignored.
int CCanvasModel::AddObject(CCanvasObj* object)
{
    if (!object)
        return 0;
    m_objects.push_back(object);
    if (m_pGuides)
        m_pGuides->AddObject(object);
    if (m_pListener)
        m_pListener->OnObjectAdded(object);
    m_selection.assign(1, object);
    if (m_pListener)
        m_pListener->OnSelectionChanged(object, FALSE);
    return 0;
}

void CCanvasModel::RemoveObject(CCanvasObj* object)
{
    // An object that is not in the list is left alone and not deleted.
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return;
    // Guides and listener are told while the object is still alive and listed; the deletion comes
    // last.
    if (m_pGuides)
        m_pGuides->RemoveObject(object);
    if (m_pListener)
        m_pListener->OnObjectRemoved(object);
    std::erase(m_selection, object);
    std::erase(m_objects, object);
    delete object;
}

void CCanvasModel::ReorderItem(CCanvasObj*, CCanvasObj*, BOOL) {}

int CCanvasModel::GetEmptyClickTool(UINT, BOOL)
{
    return 0;
}

void CCanvasModel::RemoveAll()
{
    m_selection.clear();
    if (m_pGuides)
        m_pGuides->Clear();
    std::vector<CCanvasObj*> objects;
    // The member list is already empty while the objects are being deleted, so nothing can reach a
    // half-deleted list through it. The listener is not called.
    objects.swap(m_objects);
    for (CCanvasObj* object : objects)
        delete object;
}

CCanvasObj* CCanvasModel::HitTest(POINT point)
{
    // Walks from the end because later objects lie on top, so the frontmost visible one wins.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        if ((*it)->IsVisible() && (*it)->HitTest(point.x, point.y, FALSE, m_zoom))
            return *it;
    }
    return nullptr;
}

// ---- Input ---------------------------------------------------------------------------

void CCanvasModel::OnButtonDown(UINT flags, POINT point)
{
    int tool = 0;
    // A body under the point comes first. Handles count only when no body is hit and exactly one
    // object is selected, which lets a handle outside its object's body be grabbed. Otherwise the
    // press is on empty space.
    if (CCanvasObj* object = HitTest(point)) {
        tool = object->GetTool(flags, point, IsSelected(object));
    } else if (m_selection.size() == 1 && m_selection.front()->HitTest(point.x, point.y, TRUE, 1.0)) {
        tool = m_selection.front()->GetTool(flags, point, TRUE);
    } else {
        tool = GetEmptyClickTool(flags, FALSE);
    }
    // Stored before the handler runs, as OnMouseMove and OnButtonUp look the tool up by it.
    m_tool = tool;
    if (CCanvasTool* handler = CCanvasTool::Find(tool))
        handler->OnButtonDown(this, flags, point);
}

void CCanvasModel::OnDoubleClick(UINT flags, POINT point)
{
    CCanvasObj* object = HitTest(point);
    m_tool = object ? object->GetTool(flags, point, IsSelected(object)) : GetEmptyClickTool(flags, TRUE);
    if (CCanvasTool* handler = CCanvasTool::Find(m_tool))
        handler->OnDoubleClick(this, flags, point);
}

void CCanvasModel::OnButtonUp(UINT flags, POINT point)
{
    if (CCanvasTool* handler = CCanvasTool::Find(m_tool))
        handler->OnButtonUp(this, flags, point);
    // Reset only after the handler has seen the release; later moves go to tool 0 until the next
    // press.
    m_tool = 0;
}

void CCanvasModel::OnMouseMove(UINT flags, POINT point)
{
    if (CCanvasTool* handler = CCanvasTool::Find(m_tool))
        handler->OnMouseMove(this, flags, point);
}

void CCanvasModel::OnRightButton(UINT, POINT point)
{
    CCanvasObj* object = HitTest(point);
    // A right click on an object reduces the selection to that object, even if it was one of
    // several. On empty space the selection stays and the menu request carries a null object.
    if (object) {
        m_selection.assign(1, object);
        if (m_pListener)
            m_pListener->OnSelectionChanged(object, FALSE);
    }
    if (m_pListener)
        m_pListener->OnContextMenu(object, point.x, point.y);
}

void CCanvasModel::OnKeyDown(UINT key, UINT, UINT)
{
    if (key != kDeleteKey)
        return;
    // Removal changes the selection, so walk a copy.
    const std::vector<CCanvasObj*> selected = m_selection;
    // The call is virtual, so a derived model also drops what stands behind the object.
    for (CCanvasObj* object : selected)
        RemoveObject(object);
}

// ---- Selection -------------------------------------------------------------------------

void CCanvasModel::Select(CCanvasObj* object, BOOL add, BOOL notify)
{
    // A null object without add therefore just empties the selection, and an object already
    // selected is not entered twice.
    if (!add)
        m_selection.clear();
    if (object && !IsSelected(object))
        m_selection.push_back(object);
    if (notify && m_pListener)
        m_pListener->OnSelectionChanged(object, add);
}

void CCanvasModel::Deselect(CCanvasObj* object, BOOL notify)
{
    std::erase(m_selection, object);
    if (notify && m_pListener)
        m_pListener->OnDeselected(object);
}

BOOL CCanvasModel::IsSelected(const CCanvasObj* object) const
{
    return std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end();
}

CCanvasObj* CCanvasModel::GetFirstSelected() const
{
    return m_selection.empty() ? nullptr : m_selection.front();
}

void CCanvasModel::SelectAll()
{
    m_selection = m_objects;
    if (m_pListener)
        m_pListener->OnSelectAll();
}

void CCanvasModel::SelectInRect(const RECT& rect, BOOL add, BOOL notify)
{
    if (!add) {
        // This clearing is reported whatever notify says; notify governs only the calls for the
        // objects added below.
        m_selection.clear();
        if (m_pListener)
            m_pListener->OnSelectionChanged(nullptr, FALSE);
    }
    for (CCanvasObj* object : m_objects) {
        RECT r;
        object->GetRect(&r, m_zoom);
        CRect both;
        both.UnionRect(rect, r);
        // The union equals the band only if the object lies wholly inside it. With a band of 0,0
        // to 100,100, an object from 10,10 to 50,50 leaves it unchanged and is selected; one from
        // 90,10 to 120,50 widens it to 120 and is skipped.
        if (!(both == rect) || IsSelected(object))
            continue;
        m_selection.push_back(object);
        if (notify && m_pListener)
            m_pListener->OnSelectionChanged(object, TRUE);
    }
}

// ---- Moving and order ------------------------------------------------------------------

void CCanvasModel::UpdateObject(CCanvasObj* object)
{
    if (m_pGuides)
        m_pGuides->UpdateObject(object);
    if (m_pListener)
        m_pListener->OnRedrawObject(object);
}

void CCanvasModel::BeginMove()
{
    if (m_pGuides)
        m_pGuides->BeginMove(m_selection);
}

SIZE CCanvasModel::MoveSelection(SIZE offset, BOOL final)
{
    // The guides may alter the offset. The whole selection moves by the same adjusted value, which
    // keeps its members' spacing, and the caller gets that value back.
    if (m_pGuides)
        offset = m_pGuides->Snap(offset);
    for (CCanvasObj* object : m_selection) {
        object->MoveBy(offset, final);
        if (m_pListener)
            m_pListener->OnRedrawObject(object);
    }
    if (m_pListener)
        m_pListener->OnMoving(final ? FALSE : TRUE);
    return offset;
}

void CCanvasModel::EndMove()
{
    if (m_pGuides)
        m_pGuides->EndMove();
    if (m_pListener)
        m_pListener->OnMoveEnd();
}

void CCanvasModel::MoveInList(CCanvasObj* object, std::size_t index)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return;
    const std::size_t from = std::size_t(it - m_objects.begin());
    m_objects.erase(it);
    // The index refers to the list before the removal, so it drops by one when the object came
    // from further down. Moving A in A, B, C to index 3 gives 2 after the removal, and the list
    // becomes B, C, A.
    if (index > from)
        --index;
    m_objects.insert(m_objects.begin() + std::ptrdiff_t(std::min(index, m_objects.size())), object);
}

void CCanvasModel::BringToEnd(CCanvasObj* object, BOOL toFront)
{
    if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
        return;
    CCanvasObj* other = toFront ? m_objects.back() : m_objects.front();
    if (other == object)
        return;
    // The hook and the listener run while the list still has its old order; the object itself
    // moves last.
    ReorderItem(object, other, toFront);
    if (m_pListener)
        m_pListener->OnOrderChanged(object, other, toFront);
    MoveInList(object, toFront ? m_objects.size() : 0);
}

void CCanvasModel::StepOrder(BOOL toFront)
{
    // Steps past the nearest object that overlaps the selected one, skipping those that don't,
    // since passing them would change nothing visible. If A in A, B, C overlaps only C, one step
    // forward gives B, C, A. With no overlap in that direction nothing happens.
    if (m_selection.size() != 1)
        return;
    CCanvasObj* object = m_selection.front();
    const auto at = std::find(m_objects.begin(), m_objects.end(), object);
    if (at == m_objects.end())
        return;
    RECT mine;
    object->GetRect(&mine, 1.0);
    auto overlaps = [&](CCanvasObj* other) {
        RECT r;
        other->GetRect(&r, 1.0);
        CRect overlap;
        return overlap.IntersectRect(mine, r);
    };
    const std::ptrdiff_t index = at - m_objects.begin();
    CCanvasObj* found = nullptr;
    if (toFront) {
        for (auto it = at + 1; it != m_objects.end() && !found; ++it)
            found = overlaps(*it) ? *it : nullptr;
    } else {
        for (std::ptrdiff_t i = index - 1; i >= 0 && !found; --i)
            found = overlaps(m_objects[std::size_t(i)]) ? m_objects[std::size_t(i)] : nullptr;
    }
    if (!found)
        return;
    ReorderItem(object, found, toFront);
    if (m_pListener)
        m_pListener->OnOrderChanged(object, found, toFront);
    // Forward lands just after the found object, backward takes its place and pushes it up by one.
    const std::size_t other = std::size_t(std::find(m_objects.begin(), m_objects.end(), found) - m_objects.begin());
    MoveInList(object, toFront ? other + 1 : other);
}

// ---- Pass-throughs ----------------------------------------------------------------------

void CCanvasModel::ShowRubberBand(const RECT& rect)
{
    if (m_pListener)
        m_pListener->OnRubberBand(rect);
}

void CCanvasModel::ShowDragFeedback(CCanvasObj* dragged, int part, int startX, int startY, CCanvasObj* target,
                                    int x, int y)
{
    if (m_pListener)
        m_pListener->OnDragFeedback(dragged, part, startX, startY, target, x, y);
}

void CCanvasModel::Drop(CCanvasObj* dragged, int part, CCanvasObj* target)
{
    if (m_pListener)
        m_pListener->OnDrop(dragged, part, target);
}

void CCanvasModel::Activate(CCanvasObj* object)
{
    if (m_pListener)
        m_pListener->OnActivate(object);
}
