// The registered message that tells the main window about project changes.

#include "core/state/CGlobal.h"

#include "core/state/CUndoHistory.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MsgCore.h"

UINT CGlobal::WM_PROJECT_CHANGED()
{
    // Registered once, on first use, before any window can need it.
    static const UINT message = ::RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED");
    return message;
}

void CGlobal::PostProjectChanged(bool modified)
{
    // Only a modification counts: a selection's notice may be posted at any
    // time, a build going on or not, and changes nothing on the disc.
    if (modified)
        ++m_changeNotices;
    // Skipped without a main window (early start-up, shut-down).
    if (m_mainWnd && ::IsWindow(m_mainWnd))
        ::PostMessage(m_mainWnd, WM_PROJECT_CHANGED(), modified ? 1 : 0, 0);
}

UINT CGlobal::WM_COMMIT_EDIT()
{
    static const UINT message = ::RegisterWindowMessage(u"CGlobal::WM_COMMIT_EDIT");
    return message;
}

void CGlobal::CommitPendingEdit()
{
    if (m_committing)
        return;
    m_committing = true;
    CWnd* focus = CWnd::GetFocus();
    HWND hwnd = focus ? focus->m_hWnd : nullptr;
    // Windows belong to the interface thread: a worker commits nothing.
    if (hwnd && ::GetWindowThreadProcessId(hwnd, nullptr) != ::GetCurrentThreadId())
        hwnd = nullptr;
    for (; hwnd && ::IsWindow(hwnd); hwnd = ::GetParent(hwnd))
        if (::SendMessage(hwnd, WM_COMMIT_EDIT(), 0, 0) != 0)
            break;
    if (m_project) {
        CUndoHistory& history = m_project->GetUndoHistory();
        if (history.HasOwedStep() && history.GetSuspendCount() == 0) {
            TakeSnapshot();
            PostProjectChanged(true);
        }
    }
    m_editInProgress = false;
    m_committing = false;
}

UINT CGlobal::WM_EDIT_TYPED()
{
    static const UINT message = ::RegisterWindowMessage(u"CGlobal::WM_EDIT_TYPED");
    return message;
}

void CGlobal::NoteTyping(HWND hwnd)
{
    for (; hwnd && ::IsWindow(hwnd); hwnd = ::GetParent(hwnd))
        if (::SendMessage(hwnd, WM_EDIT_TYPED(), 0, 0) != 0)
            return;
}

void CGlobal::NoteEditInProgress()
{
    if (!m_editInProgress)
        m_modifiedBeforeEdit = !m_document || m_document->IsModified();
    m_editInProgress = true;
    // Only the flag: the main window hears of the change when it is
    // committed, so nothing (a box about a running build) takes the keyboard
    // from the field while the user types.
    if (m_document)
        m_document->SetModifiedFlag(TRUE);
}

void CGlobal::DropEditInProgress()
{
    if (!m_editInProgress)
        return;
    m_editInProgress = false;
    if (m_document && !m_modifiedBeforeEdit)
        m_document->SetModifiedFlag(FALSE);
}
