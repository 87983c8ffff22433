#pragma once
// CWndInspDropZone: the pane of a menu drop zone: its name, and the visual
// and widget pages of the zone on two tabs.

#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndInspVisual.h"
#include "ui/inspector/CWndInspWidget.h"

class CDvdMenuDropZone;
class CMenuItemVisualHost;

/// Binds the visual page to the item's visual (with its widget's shape)
/// and the widget page to the item; null unbinds both.
void BindItemPages(CWndInspVisual& visual, CWndInspWidget& widget, CMenuItemVisualHost* item);

class CWndInspDropZone : public CWndInspCommon_NameTab {
    DECLARE_DYNAMIC(CWndInspDropZone)
public:
    static constexpr int kKind = 2;

    CWndInspDropZone();

    void Update(UINT hint, LPARAM parameter) override;
    CDvdProjObj* GetObject() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;

    CWndInspVisual& GetVisualPage() { return m_visual; }
    CWndInspWidget& GetWidgetPage() { return m_widget; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CWndInspVisual m_visual;
    CWndInspWidget m_widget;
};
