#pragma once
// CCanvasMenuModel: the canvas model of the menu canvas. It mirrors the
// bound menu's items (not owned) as CCanvasMenuObj objects in the menu's
// item order, so the drawing order is the item order; reordering moves the
// items, and removing an object removes its item from the menu once the
// guides and the listener have let go of it.
//
// It is the overlay's scene source: the bound menu and its objects in order.
//
// A press on empty space draws a new item (tool 2), with Ctrl it starts a
// rubber band (tool 0); a double click there inserts a text (tool 1).

#include "create/canvas/CCanvasOverlay.h"
#include "ui/editors/CCanvasModel.h"

#include <map>

class CDvdMenu;
class CDvdMenuObj;
class CCanvasMenuObj;

class CCanvasMenuModel : public CCanvasModel, public CCanvasOverlayModel {
public:
    CCanvasMenuModel() = default;
    ~CCanvasMenuModel() override;

    /// Removes every canvas object, then binds the menu (none unbinds) and
    /// makes an object for each of its items, without listener calls.
    /// Returns 0.
    int Attach(CDvdMenu* menu);
    CDvdMenu* GetMenu() const override { return m_pMenu; }
    int GetObjectCount() const override { return int(m_objects.size()); }
    CCanvasOverlayObject* GetObjectAt(int index) const override;
    /// Appends a named copy of the prototype to the menu and adds its object
    /// (guides, listener, selection); null when the menu refuses it (a button
    /// beyond the limit) or none is bound.
    CCanvasMenuObj* AddMenuObject(const CDvdMenuObj* prototype);
    /// Adds the object of an item the menu already holds, as AddMenuObject
    /// does once the item is made: whatever the selection shows reads the
    /// item as it stands.
    CCanvasMenuObj* AddObjectOf(CDvdMenuObj* item);
    /// The item's object re-reads its bounds and is updated; with none, every
    /// object re-reads its bounds without further calls.
    void Refresh(CDvdMenuObj* item);
    CCanvasMenuObj* Lookup(const CDvdMenuObj* item) const;

    void RemoveObject(CCanvasObj* object) override;
    void ReorderItem(CCanvasObj* object, CCanvasObj* other, BOOL toFront) override;
    int GetEmptyClickTool(UINT flags, BOOL doubleClick) override;

private:
    CDvdMenu* m_pMenu = nullptr;
    std::map<const CDvdMenuObj*, CCanvasMenuObj*> m_items;
};
