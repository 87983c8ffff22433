#pragma once
// CWndInspDisc: the pane of the project itself (the disc): its name, its
// first-play target and, on one tab, the six remote-control keys of the
// disc.

#include "ui/controls/CCtrlScroll.h"
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndInspCommon_Remote.h"

class CDvdProject;

class CWndInspDisc : public CWndInspCommon_NameTgtTab {
    DECLARE_DYNAMIC(CWndInspDisc)
public:
    static constexpr int kKind = 0;

    CWndInspDisc();

    void Update(UINT hint, LPARAM parameter) override;
    CDvdProjObj* GetObject() override;
    void SetTarget(CDvdTgtProjObj* target) override;
    CDvdTgtProjObj* GetTarget() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;

    CWndInspCommon_Remote& GetRemotePage() { return m_remote; }

protected:
    CDvdProject* GetProject() const;

    CWndInspCommon_Remote m_remote;
    CCtrlScroll m_remoteScroll;
};
