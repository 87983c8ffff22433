#pragma once
// What a drop on the menu canvas needs from the canvas itself: the menu
// editor's canvas implements this beside its window, and the drop handlers
// find it by casting the window they are handed. A window that does not
// implement it (another drop window) gets no new items from a drop.

class CDvdMenu;
class CDvdMenuObj;
class CWnd;

class CMenuDropCanvas {
public:
    virtual ~CMenuDropCanvas() = default;
    /// Inserts a copy of the prototype into the shown menu; the new item, or
    /// null when the canvas refused it (no menu, the button limit).
    virtual CDvdMenuObj* InsertDroppedItem(const CDvdMenuObj* prototype) = 0;
    /// Shows the menu again after its contents were replaced.
    virtual void ShowMenuAgain(CDvdMenu* menu) = 0;
    /// The window whose client coordinates are the menu's: drop points are
    /// mapped into it.
    virtual CWnd* GetCanvasWindow() = 0;
};
