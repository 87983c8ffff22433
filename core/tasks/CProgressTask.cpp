#include "core/tasks/CProgressTask.h"

#include "platform/crash/CrashSignals.h"
#include "platform/msg/CSync.h"
#include "platform/msg/MsgCore.h"

#include <system_error>

CProgressTask::CProgressTask() : m_ended(std::make_unique<CEvent>(TRUE, TRUE)) {}

CProgressTask::~CProgressTask()
{
    WaitUntilIdle();
    ReapThread();
}

void CProgressTask::ReapThread()
{
    // The worker has signalled its end or was detached: joining is quick.
    if (m_thread.joinable())
        m_thread.join();
}

void CProgressTask::WaitUntilIdle()
{
    while (m_running.load())
        ::WaitAndServeSends(m_ended.get(), INFINITE);
    // A finished worker is joined now rather than at the next start: a task that lives
    // for the whole program (the build task is a function's static) would otherwise keep
    // a finished thread unjoined, which a child forked meanwhile inherits as a leak.
    ReapThread();
}

bool CProgressTask::WaitForEndedRun()
{
    if (!m_running.load())
        return true;
    if (!m_endSent.load())
        return false;
    // Past its end message the worker waits for nothing but the owner's
    // answer to it (served here when it is still pending) and then lets go
    // at once. Inside the owner's handling of that message the answer cannot
    // come while this waits: the run is not over there, and the wait ends
    // after kEndWait_ms with a refusal instead.
    if (::WaitAndServeSends(m_ended.get(), kEndWait_ms) != WAIT_OBJECT_0)
        return false;
    while (m_running.load())
        std::this_thread::yield();
    return true;
}

BOOL CProgressTask::Start(HWND owner)
{
    if (!WaitForEndedRun())
        return FALSE;
    ReapThread();
    m_endSent.store(false);
    m_owner = owner;
    m_shown = kNothingShown;
    m_held = false;
    m_handed = {};
    m_starter = ::GetCurrentThreadId();
    m_position = 0;
    {
        std::lock_guard guard(m_gateLock);
        m_paused = false;
    }
    m_stop.store(false);
    m_running.store(true);
    m_ended->ResetEvent();
    try {
        m_thread = std::thread(&CProgressTask::ThreadProc, this);
    } catch (const std::system_error&) {
        m_owner = nullptr;
        m_stop.store(true);
        m_running.store(false);
        m_ended->SetEvent();
        return FALSE;
    }
    return TRUE;
}

void CProgressTask::ThreadProc(CProgressTask* task)
{
    if (!task)
        return;
    // A stack overflow in a job still reaches the crash handler.
    CrashThreadAltStack altStack;
    task->m_position = 0;
    const int result = task->Run();
    const DWORD starter = task->m_starter;
    const DWORD ownerThread = task->m_owner ? ::GetWindowThreadProcessId(task->m_owner, nullptr) : 0;
    task->m_endSent.store(true);
    task->SendUnshownPosition();
    if (task->m_owner)
        ::SendMessage(task->m_owner, WM_TASK_END, WPARAM(task->m_outcome),
                      reinterpret_cast<LPARAM>(task->m_endText.GetString()));
    task->m_outcome = OUTCOME_DONE;
    task->m_owner = nullptr;
    task->m_lastResult.store(result);
    task->m_stop.store(true);
    task->m_ended->SetEvent();
    // Last: once the run counts as ended the task may be started again or
    // destroyed, so the worker touches nothing of it after this: the loops
    // waiting for the end are woken through copies.
    task->m_running.store(false);
    ::WakeMessageLoop(starter);
    if (ownerThread && ownerThread != starter)
        ::WakeMessageLoop(ownerThread);
}

BOOL CProgressTask::Stop(DWORD timeout_ms)
{
    if (!m_running.load() && !m_thread.joinable())
        return TRUE;
    m_stop.store(true);
    {
        std::lock_guard guard(m_gateLock);
        m_paused = false;
    }
    m_gateOpened.notify_all();
    if (timeout_ms == 0)
        return !m_running.load();
    if (::WaitAndServeSends(m_ended.get(), kStopGrace_ms) != WAIT_OBJECT_0 &&
        ::WaitAndServeSends(m_ended.get(), timeout_ms) != WAIT_OBJECT_0) {
        // Never terminated: the worker ends at its next report and sends its
        // end message then.
        if (m_thread.joinable())
            m_thread.detach();
        return FALSE;
    }
    ReapThread();
    return TRUE;
}

void CProgressTask::Suspend(BOOL suspend)
{
    if (!m_running.load())
        return;
    {
        std::lock_guard guard(m_gateLock);
        m_paused = suspend && !m_stop.load();
    }
    if (!suspend)
        m_gateOpened.notify_all();
}

void CProgressTask::PassGate()
{
    std::unique_lock guard(m_gateLock);
    m_gateOpened.wait(guard, [this] { return !m_paused || m_stop.load(); });
}

BOOL CProgressTask::QueryCancel(CString& question)
{
    (void)question;
    return TRUE;
}

BOOL CProgressTask::SetProgress(int position)
{
    PassGate();
    if (m_stop.load())
        return FALSE;
    if (m_owner)
        ShowPosition(position);
    if (position >= 0)
        m_position = position;
    return TRUE;
}

BOOL CProgressTask::StepProgress()
{
    PassGate();
    if (m_stop.load())
        return FALSE;
    if (m_owner)
        ShowPosition(++m_position);
    return TRUE;
}

void CProgressTask::ShowPosition(int position)
{
    // An unknown position (negative) moves a busy bar each time; a known one
    // the owner already has changes nothing it shows. One held back goes once
    // its interval is over, though the worker repeats it: a step that stays at
    // one percent for a while still shows that percent.
    if (position >= 0 && position == m_shown && !m_held)
        return;
    m_shown = position;
    const auto now = std::chrono::steady_clock::now();
    if (position != 100 && now - m_handed < kProgressInterval) {
        m_held = true;
        return;
    }
    m_held = false;
    m_handed = now;
    ::PostOrReplaceMessage(m_owner, WM_TASK_PROGRESS, WPARAM(position), ProgressKey());
}

void CProgressTask::SendUnshownPosition()
{
    if (!m_owner)
        return;
    WPARAM queued = 0;
    const bool wasQueued = ::TakePostedMessage(m_owner, WM_TASK_PROGRESS, ProgressKey(), &queued) != FALSE;
    if (m_held) {
        m_held = false;
        m_handed = std::chrono::steady_clock::now();
        ::SendMessage(m_owner, WM_TASK_PROGRESS, WPARAM(m_shown), ProgressKey());
    } else if (wasQueued) {
        ::SendMessage(m_owner, WM_TASK_PROGRESS, queued, ProgressKey());
    }
}

BOOL CProgressTask::KeepGoing()
{
    PassGate();
    return !m_stop.load();
}

LRESULT CProgressTask::Report(UINT message, LPCTSTR text, int column)
{
    PassGate();
    if (!m_owner)
        return 0;
    SendUnshownPosition();
    m_reportText = text ? text : u"";
    return ::SendMessage(m_owner, message, WPARAM(column),
                         reinterpret_cast<LPARAM>(m_reportText.GetString()));
}

LRESULT CProgressTask::ReportText(LPCTSTR text, int column)
{
    return Report(WM_TASK_TEXT, text, column);
}

LRESULT CProgressTask::ReportLine(LPCTSTR text, int column)
{
    return Report(WM_TASK_LINE, text, column);
}

BOOL CProgressTask::BeginStep(LPCTSTR text)
{
    PassGate();
    SendUnshownPosition();
    if (m_owner)
        ::SendMessage(m_owner, WM_TASK_BEGINSTEP, reinterpret_cast<WPARAM>(text ? text : u""), 0);
    m_position = 0;
    m_shown = kNothingShown;
    return !m_stop.load();
}

void CProgressTask::EndStep()
{
    PassGate();
    SendUnshownPosition();
    if (m_owner)
        ::SendMessage(m_owner, WM_TASK_ENDSTEP, 0, 0);
}
