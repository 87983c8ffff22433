#pragma once
// CCanvasModel: the editing core of a canvas. It holds the objects in
// drawing order (the last drawn last, on top; owned), the selection (in
// selection order), the zoom, the guides and the current tool; it turns the
// window's mouse and key input (canvas pixels, MK_ flags) into tool actions
// and reports every change to its CCanvasListener.
//
// CCanvasTool: a press-drag-release gesture. Four process-wide tools are
// registered by id: 0 select and move, 1 insert a text, 2 draw a new item,
// 3 drag a link.

#include "ui/editors/CCanvasObj.h"

#include <vector>

class CCanvasGuides;

class CCanvasModel {
public:
    static constexpr UINT kDeleteKey = 46;

    CCanvasModel() = default;
    /// RemoveAll (no listener calls).
    virtual ~CCanvasModel();
    CCanvasModel(const CCanvasModel&) = delete;
    CCanvasModel& operator=(const CCanvasModel&) = delete;

    /// Appends the object (owned), gives it markers, reports it and makes it
    /// the only selected object. Returns 0.
    virtual int AddObject(CCanvasObj* object);
    /// Drops the object from the guides, reports it, takes it out of the
    /// selection and the list and deletes it.
    virtual void RemoveObject(CCanvasObj* object);
    /// Applies a drawing-order change to the document; the base does nothing.
    virtual void ReorderItem(CCanvasObj* object, CCanvasObj* other, BOOL toFront);
    virtual void OnButtonDown(UINT flags, POINT point);
    virtual void OnButtonUp(UINT flags, POINT point);
    virtual void OnDoubleClick(UINT flags, POINT point);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual void OnRightButton(UINT flags, POINT point);
    /// Delete removes every selected object; other keys do nothing.
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    /// The tool of a press (or double click) on empty space; 0.
    virtual int GetEmptyClickTool(UINT flags, BOOL doubleClick);

    void SetListener(CCanvasListener* listener) { m_pListener = listener; }
    CCanvasListener* GetListener() const { return m_pListener; }
    void SetGuides(CCanvasGuides* guides) { m_pGuides = guides; }
    CCanvasGuides* GetGuides() const { return m_pGuides; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    double GetZoom() const { return m_zoom; }
    int GetCurrentTool() const { return m_tool; }

    const std::vector<CCanvasObj*>& GetObjects() const { return m_objects; }
    const std::vector<CCanvasObj*>& GetSelection() const { return m_selection; }

    /// Clears the selection and the guides' objects and deletes every object,
    /// without listener calls.
    void RemoveAll();
    /// The topmost visible object under the point, or null.
    CCanvasObj* HitTest(POINT point);
    void Select(CCanvasObj* object, BOOL add, BOOL notify);
    void Deselect(CCanvasObj* object, BOOL notify);
    BOOL IsSelected(const CCanvasObj* object) const;
    CCanvasObj* GetFirstSelected() const;
    void SelectAll();
    /// Selects every object lying wholly inside the rectangle (at the zoom).
    void SelectInRect(const RECT& rect, BOOL add, BOOL notify);
    void UpdateObject(CCanvasObj* object);
    void BeginMove();
    /// Moves the selection by the offset, snapped to the guides when there
    /// are any; returns the offset used.
    SIZE MoveSelection(SIZE offset, BOOL final);
    void EndMove();
    /// Moves the object to the end (toFront) or the start of the drawing order.
    void BringToEnd(CCanvasObj* object, BOOL toFront);
    /// Moves the only selected object past the next overlapping one.
    void StepOrder(BOOL toFront);

    void ShowRubberBand(const RECT& rect);
    void ShowDragFeedback(CCanvasObj* dragged, int part, int startX, int startY, CCanvasObj* target, int x, int y);
    void Drop(CCanvasObj* dragged, int part, CCanvasObj* target);
    void Activate(CCanvasObj* object);

protected:
    /// Moves object within the list to just before the element at index.
    void MoveInList(CCanvasObj* object, std::size_t index);

    CCanvasGuides* m_pGuides = nullptr;   // not owned
    std::vector<CCanvasObj*> m_objects;   // owned, drawing order
    std::vector<CCanvasObj*> m_selection;
    int m_tool = 0;
    CCanvasListener* m_pListener = nullptr;
    double m_zoom = 1.0;
};

class CCanvasTool {
public:
    /// Registers itself.
    explicit CCanvasTool(int id);
    virtual ~CCanvasTool();
    CCanvasTool(const CCanvasTool&) = delete;
    CCanvasTool& operator=(const CCanvasTool&) = delete;

    /// The first registered tool with the id (the four built-in tools are
    /// made on first use); null for an unknown id.
    static CCanvasTool* Find(int id);
    int GetId() const { return m_id; }

    virtual void OnButtonDown(CCanvasModel* model, UINT flags, POINT point);
    virtual void OnDoubleClick(CCanvasModel* model, UINT flags, POINT point);
    virtual void OnButtonUp(CCanvasModel* model, UINT flags, POINT point);
    /// Shows the arrow.
    virtual void OnMouseMove(CCanvasModel* model, UINT flags, POINT point);

protected:
    static void ShowCursorId(int id);

    int m_id;
};

class CCanvasSelectTool : public CCanvasTool {
public:
    static constexpr int STATE_IDLE = 1;
    static constexpr int STATE_RUBBER = 2;
    static constexpr int STATE_MOVING = 4;
    static constexpr int STATE_HANDLE = 8;
    static constexpr int STATE_MOVED = 0x400;

    CCanvasSelectTool() : CCanvasTool(0) {}
    void OnButtonDown(CCanvasModel* model, UINT flags, POINT point) override;
    void OnDoubleClick(CCanvasModel* model, UINT flags, POINT point) override;
    void OnButtonUp(CCanvasModel* model, UINT flags, POINT point) override;
    void OnMouseMove(CCanvasModel* model, UINT flags, POINT point) override;

protected:
    /// The handle (> 0) of the only selected object under the point, else 0.
    static int HandleUnder(CCanvasModel* model, POINT point);

    int m_state = STATE_IDLE;
    int m_handle = 0;
    CPoint m_press{0, 0};
    CPoint m_last{0, 0};
};

class CCanvasTextTool : public CCanvasTool {
public:
    CCanvasTextTool() : CCanvasTool(1) {}
    void OnDoubleClick(CCanvasModel* model, UINT flags, POINT point) override;
};

class CCanvasDrawTool : public CCanvasTool {
public:
    /// Smaller drags make nothing.
    static constexpr int kMinSide = 10;

    CCanvasDrawTool() : CCanvasTool(2) {}
    void OnButtonDown(CCanvasModel* model, UINT flags, POINT point) override;
    void OnButtonUp(CCanvasModel* model, UINT flags, POINT point) override;
    void OnMouseMove(CCanvasModel* model, UINT flags, POINT point) override;

protected:
    CPoint m_start{0, 0};
    CPoint m_end{0, 0};
    int m_active = 0;
};

class CCanvasDragTool : public CCanvasTool {
public:
    CCanvasDragTool() : CCanvasTool(3) {}
    void OnButtonDown(CCanvasModel* model, UINT flags, POINT point) override;
    void OnDoubleClick(CCanvasModel* model, UINT flags, POINT point) override;
    void OnButtonUp(CCanvasModel* model, UINT flags, POINT point) override;
    void OnMouseMove(CCanvasModel* model, UINT flags, POINT point) override;

protected:
    CCanvasObj* m_pDragged = nullptr;
    CPoint m_press{0, 0};
    int m_part = 0;
};
