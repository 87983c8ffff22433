/*
 * Keeps the canvas object list and a menu's item list in step, with a map from item to object as
 * the bridge between them. Attach fills both from a menu, AddObjectOf and RemoveObject change them
 * together, and the base model owns and deletes the objects. The map holds bare pointers, so an
 * entry has to go before its object is deleted.
 */
#include "ui/editors/CCanvasMenuModel.h"

#include "model/menus/CDvdMenu.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CCanvasGuides.h"
#include "ui/editors/CCanvasMenuObj.h"

CCanvasMenuModel::~CCanvasMenuModel()
{
    m_items.clear();
}

int CCanvasMenuModel::Attach(CDvdMenu* menu)
{
    // Cleared first because RemoveAll deletes the objects these entries point to.
    m_items.clear();
    RemoveAll();
    m_pMenu = menu;
    if (!menu)
        return 0;
    for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
        CDvdMenuObj* item = menu->GetNextItem(pos);
        auto* object = new CCanvasMenuObj(this, item);
        m_objects.push_back(object);
        if (m_pGuides)
            m_pGuides->AddObject(object);
        m_items[item] = object;
    }
    return 0;
}

CCanvasMenuObj* CCanvasMenuModel::AddMenuObject(const CDvdMenuObj* prototype)
{
    if (!m_pMenu || !prototype)
        return nullptr;
    return AddObjectOf(m_pMenu->AddItem(prototype, -1));
}

CCanvasMenuObj* CCanvasMenuModel::AddObjectOf(CDvdMenuObj* item)
{
    if (!m_pMenu || !item)
        return nullptr;
    auto* object = new CCanvasMenuObj(this, item);
    // Entered before AddObject, whose guide and listener calls may already look the item up.
    m_items[item] = object;
    AddObject(object);
    return object;
}

void CCanvasMenuModel::Refresh(CDvdMenuObj* item)
{
    if (!item) {
        for (const auto& [each, object] : m_items)
            object->SyncRect();
        return;
    }
    if (CCanvasMenuObj* object = Lookup(item)) {
        object->SyncRect();
        UpdateObject(object);
    }
}

CCanvasOverlayObject* CCanvasMenuModel::GetObjectAt(int index) const
{
    if (index < 0 || index >= int(m_objects.size()))
        return nullptr;
    return dynamic_cast<CCanvasMenuObj*>(m_objects[std::size_t(index)]);
}

CCanvasMenuObj* CCanvasMenuModel::Lookup(const CDvdMenuObj* item) const
{
    const auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : it->second;
}

void CCanvasMenuModel::RemoveObject(CCanvasObj* object)
{
    auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object);
    // Read now, since the base call below deletes the object that holds this pointer.
    CDvdMenuObj* item = menuObject ? menuObject->GetItem() : nullptr;
    if (item)
        m_items.erase(item);
    // The guides and the listener (the canvas's layers) still look at the
    // item while they drop it, so it leaves the menu (which deletes it) last.
    CCanvasModel::RemoveObject(object);
    if (item && m_pMenu)
        m_pMenu->RemoveItem(item);
}

void CCanvasMenuModel::ReorderItem(CCanvasObj* object, CCanvasObj* other, BOOL toFront)
{
    auto* a = dynamic_cast<CCanvasMenuObj*>(object);
    auto* b = dynamic_cast<CCanvasMenuObj*>(other);
    if (!m_pMenu || !a || !b)
        return;
    // Only the menu's items move here; the callers, BringToEnd and StepOrder, move the object in
    // the canvas list afterwards.
    const POSITION pos = m_pMenu->FindItem(a->GetItem());
    const POSITION at = m_pMenu->FindItem(b->GetItem());
    if (pos && at)
        m_pMenu->MoveItem(pos, at, toFront != FALSE);
}

int CCanvasMenuModel::GetEmptyClickTool(UINT flags, BOOL doubleClick)
{
    // Tested before Ctrl, so a double click with Ctrl held still gives tool 1.
    if (doubleClick)
        return 1;
    return (flags & MK_CONTROL) ? 0 : 2;
}
