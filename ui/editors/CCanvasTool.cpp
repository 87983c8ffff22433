/*
 * Turns presses, moves, releases and double clicks into edits of the CCanvasModel passed with each
 * call. The tools are process-wide objects in one registry, so what a gesture must remember
 * between calls, such as its press point or dragged object, lives in the tool and is shared by all
 * models. A press sets that state up, moves update it and give feedback, and the release commits
 * the result and resets the gesture. Selecting and link dragging work through the model's own
 * methods, while the text and draw tools fill in a prototype and hand it to a CCanvasMenuModel.
 */
#include "ui/editors/CCanvasModel.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CCanvasMenuModel.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT kNewTextText = 462;

std::vector<CCanvasTool*>& Registry()
{
    // A function-local static, so it exists as soon as the first tool's constructor registers. It
    // is complete before the built-in tools are, hence destroyed after them, and their destructors
    // can still erase themselves from it.
    static std::vector<CCanvasTool*> tools;
    return tools;
}

// The four tools, registered in this order; built on first use, destroyed
// at exit after nothing uses them.
struct BuiltInTools {
    CCanvasSelectTool select;
    CCanvasDrawTool draw;
    CCanvasTextTool text;
    CCanvasDragTool drag;
};

void EnsureBuiltIns()
{
    static BuiltInTools tools;
    (void)tools;
}

bool ShiftOrCtrl(UINT flags)
{
    return (flags & (MK_SHIFT | MK_CONTROL)) != 0;
}

// Lets a drag run in any direction: from (50, 40) to (10, 20) gives (10, 20, 50, 40).
CRect Normalised(POINT a, POINT b)
{
    CRect r(a.x, a.y, b.x, b.y);
    r.NormalizeRect();
    return r;
}

}  // namespace

// ---- CCanvasTool ----------------------------------------------------------------------

CCanvasTool::CCanvasTool(int id) : m_id(id)
{
    Registry().push_back(this);
}

CCanvasTool::~CCanvasTool()
{
    std::erase(Registry(), this);
}

CCanvasTool* CCanvasTool::Find(int id)
{
    // A tool constructed before the first call stands ahead of the built-in ones and wins if it
    // has the same id; one constructed later with a built-in id is not found.
    EnsureBuiltIns();
    for (CCanvasTool* tool : Registry()) {
        if (tool->m_id == id)
            return tool;
    }
    return nullptr;
}

void CCanvasTool::ShowCursorId(int id)
{
    // If no cursor loads for the id, the current one stays.
    if (HCURSOR cursor = LoadCursor(nullptr, MAKEINTRESOURCE(UINT(id))))
        SetCursor(cursor);
}

void CCanvasTool::OnButtonDown(CCanvasModel*, UINT, POINT) {}

void CCanvasTool::OnDoubleClick(CCanvasModel*, UINT, POINT) {}

void CCanvasTool::OnButtonUp(CCanvasModel*, UINT, POINT) {}

void CCanvasTool::OnMouseMove(CCanvasModel*, UINT, POINT)
{
    static const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
}

// ---- Select tool ------------------------------------------------------------------------

int CCanvasSelectTool::HandleUnder(CCanvasModel* model, POINT point)
{
    const std::vector<CCanvasObj*>& selection = model->GetSelection();
    // With several objects selected no handle is offered, and a press there is treated as a press
    // on an object or on empty space.
    if (selection.size() != 1 || !selection.front()->SupportsTool(0))
        return 0;
    const int handle = selection.front()->HitTest(point.x, point.y, TRUE, 1.0);
    return handle > 0 ? handle : 0;
}

void CCanvasSelectTool::OnButtonDown(CCanvasModel* model, UINT flags, POINT point)
{
    m_state = STATE_IDLE;
    // Handles are tested before objects, so a handle can be grabbed even where it lies over
    // another object.
    m_handle = HandleUnder(model, point);
    if (m_handle > 0) {
        m_state = STATE_HANDLE;
        ShowCursorId(model->GetFirstSelected()->GetHandleCursor(m_handle));
    } else if (CCanvasObj* object = model->HitTest(point)) {
        m_state = STATE_MOVING;
        // A plain press on an object that is already selected leaves the selection alone, so that
        // a whole group can be dragged; OnButtonUp narrows it to one object if no drag follows.
        if (!model->IsSelected(object))
            model->Select(object, ShiftOrCtrl(flags), TRUE);
        else if (ShiftOrCtrl(flags))
            model->Deselect(object, TRUE);
        model->BeginMove();
    } else {
        if (!ShiftOrCtrl(flags))
            model->Select(nullptr, FALSE, TRUE);
        m_state = STATE_RUBBER;
    }
    m_press = point;
    m_last = point;
}

void CCanvasSelectTool::OnMouseMove(CCanvasModel* model, UINT flags, POINT point)
{
    SIZE offset{point.x - m_last.x, point.y - m_last.y};
    // The flag stays set until the next press or release, so a drag that returns to its starting
    // point still counts as a drag and not as a click.
    if (!(CPoint(point) == m_last))
        m_state |= STATE_MOVED;
    const int state = m_state & ~STATE_MOVED;
    if (state == STATE_IDLE) {
        const int handle = HandleUnder(model, point);
        if (handle > 0)
            ShowCursorId(model->GetFirstSelected()->GetHandleCursor(handle));
        else
            CCanvasTool::OnMouseMove(model, flags, point);
    } else if (state == STATE_RUBBER) {
        CCanvasTool::OnMouseMove(model, flags, point);
        model->ShowRubberBand(Normalised(m_press, point));
    } else if (state == STATE_HANDLE) {
        if (m_handle > 0 && model->GetFirstSelected()) {
            CCanvasObj* object = model->GetFirstSelected();
            object->MoveHandle(m_handle, point.x, point.y);
            model->UpdateObject(object);
        }
    } else if (state == STATE_MOVING) {
        // The offset used replaces the one asked for. With m_last.x at 100 and the pointer at 107,
        // 7 is asked for; if snapping makes it 10, m_last.x becomes 110. A pointer at 112 then
        // asks for 2, and the total of 12 again matches the pointer's travel.
        offset = model->MoveSelection(offset, FALSE);
        CCanvasTool::OnMouseMove(model, flags, point);
    }
    // While moving, the snapped offset keeps the objects' grip on the pointer.
    m_last.Offset(offset.cx, offset.cy);
}

void CCanvasSelectTool::OnButtonUp(CCanvasModel* model, UINT flags, POINT point)
{
    const bool moved = (m_state & STATE_MOVED) != 0;
    const int state = m_state & ~STATE_MOVED;
    if (state == STATE_RUBBER && moved) {
        model->ShowRubberBand(RECT{0, 0, 0, 0});
        // Uses the point of the last move, which is the rectangle last shown as the rubber band.
        model->SelectInRect(Normalised(m_press, m_last), FALSE, TRUE);
    } else if (state == STATE_MOVING && moved) {
        // Only the remainder since the last move is passed, because the earlier steps have already
        // been applied.
        model->MoveSelection(SIZE{point.x - m_last.x, point.y - m_last.y}, TRUE);
        model->EndMove();
    } else if (state == STATE_MOVING && !ShiftOrCtrl(flags)) {
        // A plain click without a drag: the object under the pointer becomes the only selected
        // one, which the press put off.
        if (CCanvasObj* object = model->HitTest(point))
            model->Select(object, FALSE, TRUE);
    } else if (state == STATE_HANDLE) {
        model->EndMove();
    }
    m_state = STATE_IDLE;
}

void CCanvasSelectTool::OnDoubleClick(CCanvasModel* model, UINT flags, POINT point)
{
    CCanvasObj* object = model->HitTest(point);
    if (!object)
        return;
    if (ShiftOrCtrl(flags))
        model->Deselect(object, TRUE);
    else if (model->GetSelection().size() == 1 && model->GetFirstSelected() == object)
        model->Activate(object);
}

// ---- Text tool ----------------------------------------------------------------------------

void CCanvasTextTool::OnDoubleClick(CCanvasModel* model, UINT, POINT point)
{
    // Only a menu model with a menu can take a text; on any other model the double click does
    // nothing.
    auto* menuModel = dynamic_cast<CCanvasMenuModel*>(model);
    if (!menuModel || !menuModel->GetMenu())
        return;
    // The prototype is a local that ends with this function, so its address must not be kept
    // beyond the call.
    CDvdMenuText prototype;
    prototype.Offset(point.x, point.y);
    prototype.GetText().SetText(CResString(kNewTextText));
    menuModel->GetMenu()->GetDefaultTextStyle(prototype.GetText());
    menuModel->AddMenuObject(&prototype);
}

// ---- Draw tool ------------------------------------------------------------------------------

void CCanvasDrawTool::OnButtonDown(CCanvasModel*, UINT, POINT point)
{
    m_active = 1;
    m_start = point;
    m_end = point;
}

void CCanvasDrawTool::OnMouseMove(CCanvasModel* model, UINT flags, POINT point)
{
    CCanvasTool::OnMouseMove(model, flags, point);
    // Without a press there is no rectangle to show, so plain pointer movement changes only the
    // cursor.
    if (!m_active)
        return;
    m_end = point;
    model->ShowRubberBand(Normalised(m_start, m_end));
}

void CCanvasDrawTool::OnButtonUp(CCanvasModel* model, UINT flags, POINT)
{
    m_active = 0;
    model->ShowRubberBand(RECT{0, 0, 0, 0});
    const CRect rect = Normalised(m_start, m_end);
    // Either side being short is enough: a drag from x = 10 to 19 is 9 wide and makes nothing,
    // while one to 20 is 10 wide and passes. A short drag acts like a click on empty space and
    // clears the selection.
    if (rect.Width() < kMinSide || rect.Height() < kMinSide) {
        model->Select(nullptr, FALSE, TRUE);
        return;
    }
    auto* menuModel = dynamic_cast<CCanvasMenuModel*>(model);
    if (!menuModel)
        return;
    // Shift is read at the release, not at the press: held, the drag makes a drop zone, otherwise
    // a button.
    if (flags & MK_SHIFT) {
        CDvdMenuDropZone prototype;
        prototype.SetFrameRect(rect);
        menuModel->AddMenuObject(&prototype);
    } else {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(rect);
        menuModel->AddMenuObject(&prototype);
    }
}

// ---- Drag tool ------------------------------------------------------------------------------

void CCanvasDragTool::OnButtonDown(CCanvasModel* model, UINT, POINT point)
{
    m_pDragged = model->HitTest(point);
    // Part 0 stands for an object without drag parts as well as for whatever HitTestDragStart
    // reports as 0.
    m_part = m_pDragged && m_pDragged->SupportsTool(3)
                 ? m_pDragged->HitTestDragStart(point.x, point.y, model->GetZoom())
                 : 0;
    m_press = point;
    // On empty space the object is null, so the press clears the selection.
    model->Select(m_pDragged, FALSE, TRUE);
}

void CCanvasDragTool::OnMouseMove(CCanvasModel* model, UINT flags, POINT point)
{
    if (!m_pDragged) {
        CCanvasTool::OnMouseMove(model, flags, point);
        return;
    }
    CCanvasObj* target = model->HitTest(point);
    model->ShowDragFeedback(m_pDragged, m_part, m_press.x, m_press.y, target, point.x, point.y);
    m_pDragged->DragOver(target, m_part);
    // The answer only picks the cursor; empty space keeps the arrow, and OnButtonUp passes its
    // target to Drop without asking CanDropOn.
    if (target && !m_pDragged->CanDropOn(target, m_part)) {
        static const HCURSOR no = LoadCursor(nullptr, IDC_NO);
        SetCursor(no);
    } else {
        CCanvasTool::OnMouseMove(model, flags, point);
    }
}

void CCanvasDragTool::OnButtonUp(CCanvasModel* model, UINT, POINT point)
{
    if (!m_pDragged)
        return;
    model->ShowDragFeedback(nullptr, 0, point.x, point.y, nullptr, point.x, point.y);
    // A release exactly at the press point is a click and drops nothing. Elsewhere Drop is called
    // even over empty space, with a null target.
    if (!(CPoint(point) == m_press))
        model->Drop(m_pDragged, m_part, model->HitTest(point));
    // The dragged object is used again after Drop, so it must still exist when Drop returns.
    m_pDragged->DragOver(nullptr, 0);
    m_pDragged = nullptr;
    m_press = CPoint(0, 0);
    m_part = 0;
}

void CCanvasDragTool::OnDoubleClick(CCanvasModel* model, UINT flags, POINT point)
{
    CCanvasObj* object = model->HitTest(point);
    if (!object)
        return;
    // Only Ctrl deselects here, whereas the select tool also accepts Shift.
    if (flags & MK_CONTROL)
        model->Deselect(object, TRUE);
    else if (model->GetSelection().size() == 1 && model->GetFirstSelected() == object)
        model->Activate(object);
}
