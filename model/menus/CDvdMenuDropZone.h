#pragma once
// A picture frame on a menu page: a widget shape that a picture or video
// fills, without jump target, highlight, text or neighbours. Its frame
// rectangle is its bounds.

#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"

class CDvdMenuDropZone : public CDvdMenuObj, public CMenuItemVisualHost {
    DECLARE_SERIAL(CDvdMenuDropZone)
public:
    CDvdMenuDropZone();
    ~CDvdMenuDropZone() override;

    /// The item record, the widget, the visual, then the bounds.
    void Serialize(CArchive& ar) override;
    CDvdProjObj* Clone() const override;
    CMenuItemVisualHost* GetVisualHost() override { return this; }
    /// Bounds, the widget's digest, the visual's, then the visual length.
    void AddToDigest(MD5& digest) const override;
    void Offset(LONG dx, LONG dy) override;
    int GetHandleCount() const override { return kHandleCount; }
    bool GetHandlePoint(int handle, POINT* point) const override;
    bool GetHandleRect(int handle, RECT* rect) const override;
    int GetHandleCursor(int handle) const override;
    void MoveHandle(int handle, LONG x, LONG y) override;
    int HitTest(LONG x, LONG y, BOOL handles) const override;

    void OnPartChanged(UINT partId) override;
    void SetVisual(const CMenuVisual* visual) override;
    CMenuVisual* GetVisual() override { return &m_visual; }
    void SetWidget(const CWidget* widget) override;
    CWidget* GetWidget() override;
    void SetFrameRect(const RECT& rect) override { m_bounds = rect; }
    void GetFrameRect(RECT& rect) const override { rect = m_bounds; }
    double GetVisualLength() const override { return m_dVisualLength; }
    bool IsMaskUsable() const override { return !m_widget.IsMaskBlank(); }

    CMenu* GetDropMenu(void* argument, CDropHandler* handler) override;
    int DoDropCommand(void* argument, CDropHandler* handler, UINT command) override;

private:
    CWidget m_widget;
    CMenuVisual m_visual;
    double m_dVisualLength = 0.0;
};
