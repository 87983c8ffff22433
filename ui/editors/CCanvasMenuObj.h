#pragma once
// CCanvasMenuObj: the canvas object of one menu item. Its geometry lives in
// the item (not owned); the object forwards moves and handle drags to it and
// keeps a copy of the item's bounds as its rectangle. The menu canvas passes
// document coordinates, so hit tests ignore the zoom. It is also the object
// the canvas's overlay draws a frame for.

#include "create/canvas/CCanvasOverlay.h"
#include "ui/editors/CCanvasObj.h"

class CDvdMenuObj;

class CCanvasMenuObj : public CCanvasObj, public CCanvasOverlayObject {
public:
    CCanvasMenuObj(CCanvasModel* model, CDvdMenuObj* item);

    using CCanvasObj::GetRect;
    RECT GetRect(double zoom) const override;
    CDvdMenuObj* GetMenuObject() const override { return m_pItem; }

    CDvdMenuObj* GetItem() const { return m_pItem; }
    /// Re-reads the item's bounds into the rectangle.
    void SyncRect();

    void MoveBy(SIZE offset, BOOL final) override;
    int GetHandleCount() override;
    BOOL GetHandlePoint(int handle, POINT* point) override;
    BOOL GetHandleRect(int handle, RECT* rect) override;
    int GetHandleCursor(int handle) override;
    void MoveHandle(int handle, int x, int y) override;
    BOOL SupportsTool(int tool) override;
    int HitTest(int x, int y, BOOL handles, double zoom) override;

private:
    CDvdMenuObj* m_pItem;
};
