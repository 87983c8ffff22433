#pragma once
// How editors, inspector pages, drop handlers and renderers reach the visual,
// widget, frame and mask of a menu item (background, drop zone, button).

#include "model/menus/CPart.h"
#include "platform/mfc/WinTypes.h"

class CMenuVisual;
class CWidget;

class CMenuItemVisualHost : public CPartOwner {
public:
    /// Copies the visual into the item's own (which notifies the item);
    /// null clears it through an empty token.
    virtual void SetVisual(const CMenuVisual* visual) = 0;
    virtual CMenuVisual* GetVisual() = 0;
    /// Assigns the widget; null clears it through an empty token. Items
    /// without a widget ignore it.
    virtual void SetWidget(const CWidget* widget) = 0;
    /// The widget, or null when its token is empty or the item has none.
    virtual CWidget* GetWidget() = 0;
    /// The rectangle the visual and widget are laid out in.
    virtual void SetFrameRect(const RECT& rect) = 0;
    /// Leaves rect unchanged when the item has no frame of its own.
    virtual void GetFrameRect(RECT& rect) const = 0;
    /// Seconds the visual plays; 0.0 for a still or no visual.
    virtual double GetVisualLength() const = 0;
    /// False only when the item's widget has a blank mask.
    virtual bool IsMaskUsable() const = 0;
};
