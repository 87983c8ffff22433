#pragma once
// CCanvasObj: one thing shown on a canvas, a rectangle in document units
// (zoom 1.0) with handles and hit tests; CCanvasListener: what a canvas
// model reports to the window that shows it.
//
// Drawing rounds a zoomed coordinate, trunc(v * zoom + 0.5); hit tests do
// not, trunc(v * zoom), so at zoom 1.5 the rectangle (1, 1, 3, 3) draws as
// (2, 2, 5, 5) and is hit in (1, 1, 4, 4).

#include "platform/mfc/CRect.h"

class CCanvasModel;

class CCanvasObj {
public:
    explicit CCanvasObj(CCanvasModel* owner) : m_pOwner(owner) {}
    virtual ~CCanvasObj() = default;
    CCanvasObj(const CCanvasObj&) = delete;
    CCanvasObj& operator=(const CCanvasObj&) = delete;

    /// The rectangle at the zoom, each coordinate rounded.
    virtual void GetRect(RECT* rect, double zoom) const;
    virtual void SetRect(const RECT& rect) { m_rect = rect; }
    /// The tool a press on this object starts; 0 (select and move).
    virtual int GetTool(UINT flags, POINT point, BOOL selected);
    /// Whether this object, dragged with tool 3 from the part, may be
    /// dropped on the target.
    virtual BOOL CanDropOn(CCanvasObj* target, int part);
    /// Feedback while dragged with tool 3 over a target (none at the end).
    virtual void DragOver(CCanvasObj* target, int part);
    /// Moves the object by an offset in pixels (final: the release).
    virtual void MoveBy(SIZE offset, BOOL final);
    virtual int GetHandleCount() { return 0; }
    virtual BOOL GetHandlePoint(int handle, POINT* point);
    virtual BOOL GetHandleRect(int handle, RECT* rect);
    /// The system cursor id over a handle; 0 for none.
    virtual int GetHandleCursor(int handle);
    virtual void MoveHandle(int handle, int x, int y);
    /// Whether the object takes part in the tool's special behaviour
    /// (handles for tool 0, drag parts for tool 3).
    virtual BOOL SupportsTool(int tool);
    /// With handles the handle under the point (0 for none); otherwise
    /// whether the point lies in the rectangle zoomed without rounding.
    virtual int HitTest(int x, int y, BOOL handles, double zoom);
    /// The part a tool-3 drag starting at the point starts from.
    virtual int HitTestDragStart(int x, int y, double zoom);
    virtual BOOL IsVisible() { return TRUE; }

    CCanvasModel* GetOwner() const { return m_pOwner; }
    /// The rectangle in document units.
    const CRect& Rect() const { return m_rect; }

protected:
    CRect m_rect{0, 0, 0, 0};
    CCanvasModel* m_pOwner;  // the model whose list holds the object
};

/// The window's side of a canvas model. The model never calls
/// OnItemChanged and GetDragStart; they serve the window itself.
class CCanvasListener {
public:
    virtual ~CCanvasListener() = default;
    virtual void OnRedrawObject(CCanvasObj* object) = 0;
    /// A move or handle drag of the selection ended.
    virtual void OnMoveEnd() = 0;
    /// After every step of a selection move: 1 while the mouse moves, 0 for
    /// the final step.
    virtual void OnMoving(BOOL inProgress) = 0;
    virtual void OnItemChanged(CCanvasObj* object) = 0;
    virtual void OnObjectAdded(CCanvasObj* object) = 0;
    virtual void OnObjectRemoved(CCanvasObj* object) = 0;
    /// The selection became the object alone (added 0; none: cleared) or the
    /// object joined it (added 1).
    virtual void OnSelectionChanged(CCanvasObj* object, BOOL added) = 0;
    virtual void OnSelectAll() = 0;
    virtual void OnDeselected(CCanvasObj* object) = 0;
    /// The object now lies after (toFront) or before the other in drawing order.
    virtual void OnOrderChanged(CCanvasObj* object, CCanvasObj* other, BOOL toFront) = 0;
    /// Double click on the only selected object.
    virtual void OnActivate(CCanvasObj* object) = 0;
    /// A tool-3 drag ended away from its start.
    virtual void OnDrop(CCanvasObj* dragged, int part, CCanvasObj* target) = 0;
    virtual void OnContextMenu(CCanvasObj* object, int x, int y) = 0;
    /// An empty rectangle hides the rubber band.
    virtual void OnRubberBand(const RECT& rect) = 0;
    /// The line of a tool-3 drag; no dragged object hides it.
    virtual void OnDragFeedback(CCanvasObj* dragged, int part, int startX, int startY, CCanvasObj* target, int x,
                                int y) = 0;
    virtual BOOL GetDragStart(CCanvasObj* object, int part, POINT* point) = 0;
};
