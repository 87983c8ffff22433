// The registered message that tells the main window about project changes.

#include "core/state/CGlobal.h"

#include "platform/msg/MsgCore.h"

UINT CGlobal::WM_PROJECT_CHANGED()
{
    // Registered once, on first use, before any window can need it.
    static const UINT message = ::RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED");
    return message;
}

void CGlobal::PostProjectChanged(bool modified)
{
    // Skipped without a main window (early start-up, shut-down).
    if (m_mainWnd && ::IsWindow(m_mainWnd))
        ::PostMessage(m_mainWnd, WM_PROJECT_CHANGED(), modified ? 1 : 0, 0);
}
