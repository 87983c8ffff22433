/*
 * Runs a list of tasks one after another behind a modal progress dialog, and holds back a box
 * about side file errors while the user types. StartNextJob hands a task this window, and the
 * task's messages come back to move the bar, change the text or report its end. OnTaskEnd then
 * starts the next task or calls Finish, which posts the message that closes the dialog. OnCancel
 * only asks a task to stop; the dialog waits for its end message. Nested calls take m_lock again,
 * so it must be recursive.
 */
#include "ui/shell/CDlgProgress.h"

#include "core/state/CGlobal.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/CResString.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinKeys.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>

namespace {

constexpr UINT kTemplate = 11;
constexpr DWORD DS_NOIDLEMSG = 0x100;
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr UINT kFailedCaption = 103;
constexpr UINT kStoppingText = 105;
constexpr UINT kRestoredCaption = 106;
constexpr UINT kOwnQuestionCaption = 144;
constexpr UINT kStopQuestion = 250;
constexpr UINT kStopQuestionCaption = 251;

void ShowMainWindow(bool show)
{
    if (HWND main = CGlobal::Instance().GetMainWindow())
        ::ShowWindow(main, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgProgress, CDialog)
ON_WM_SIZE()
ON_WM_SYSCOMMAND()
ON_MESSAGE(CProgressTask::WM_TASK_PROGRESS, OnTaskProgress)
ON_MESSAGE(CProgressTask::WM_TASK_TEXT, OnTaskText)
ON_MESSAGE(CProgressTask::WM_TASK_END, OnTaskEnd)
ON_MESSAGE(CDlgProgress::WM_PROGRESS_CLOSE, OnClose)
END_MESSAGE_MAP()

CDlgProgress::CDlgProgress(const std::vector<CProgressTask*>& jobs, LPCTSTR title, BOOL cancellable, CWnd* parent)
    : CDialog(kTemplate, parent), m_jobs(jobs), m_cancellable(cancellable), m_title(title ? title : u"")
{
}

CDlgProgress::~CDlgProgress() = default;

SIZE CDlgProgress::DialogSize() const
{
    return SIZE{kWidth, m_cancellable ? kHeightCancellable : kHeight};
}

BOOL CDlgProgress::StartNextJob()
{
    std::lock_guard lock(m_lock);
    // The index moves before the checks, so running off the list returns FALSE with m_startFailed
    // untouched. After two jobs it is 2, and OnTaskEnd reads that as END_DONE, while a refused
    // start becomes END_FAILED.
    ++m_index;
    if (m_index < 0 || m_index >= int(m_jobs.size()) || !m_jobs[std::size_t(m_index)])
        return FALSE;
    if (!m_jobs[std::size_t(m_index)]->Start(m_hWnd)) {
        m_startFailed = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgProgress::IsStopped() const
{
    std::lock_guard lock(m_lock);
    return m_stopped;
}

CProgressTask* CDlgProgress::RunningJob() const
{
    std::lock_guard lock(m_lock);
    if (m_finished || m_index < 0 || m_index >= int(m_jobs.size()))
        return nullptr;
    return m_jobs[std::size_t(m_index)];
}

BOOL CDlgProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    const RECT none{0, 0, 0, 0};
    m_statusLine.Create(u"", WS_CHILD | WS_VISIBLE, none, this, ID_STATUS);
    m_bar.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, none, this, UINT(-1));
    if (m_cancellable)
        m_cancel.Create(u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDCANCEL);
    else
        ModifyStyle(WS_SYSMENU, 0);
    ModifyStyle(0, DS_NOIDLEMSG);
    if (CFont* font = CGlobal::Instance().GetFont(1, 9, false, false))
        m_statusLine.SendMessage(WM_SETFONT, WPARAM(HFONT(font->GetSafeHandle())), FALSE);
    m_bar.SetRange(0, 100);
    m_bar.ShowPercent(TRUE);
    // An empty job list also ends here as END_FAILED. Finish only posts the close, so the rest of
    // the set-up still runs first.
    if (!StartNextJob())
        Finish(END_FAILED);
    SetWindowText(m_title);
    const SIZE size = DialogSize();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(&client);
    OnSize(0, client.right - client.left, client.bottom - client.top);
    return TRUE;
}

void CDlgProgress::OnSize(UINT type, int cx, int cy)
{
    Default();
    if (type == SIZE_MINIMIZED) {
        m_minimized = true;
        return;
    }
    if (!m_bar.m_hWnd)
        return;
    // With a button, a client area of 360 by 120 gives width 310 and x 25; the button sits at y
    // 38, the status line at 80 and the bar at 104.
    const int width = std::max(cx - 50, 20);
    const int x = (cx - width) / 2;
    int y = cy / 2 + 20 - 42;
    if (m_cancellable && m_cancel.m_hWnd) {
        m_cancel.SetWindowPos(nullptr, (cx - 80) / 2, y, 80, 28, SWP_NOZORDER);
        y = cy / 2 + 20;
    }
    m_statusLine.SetWindowPos(nullptr, x, y, width, 22, SWP_NOZORDER);
    y += 24;
    m_bar.SetWindowPos(nullptr, x, y, width, 22, SWP_NOZORDER);
}

void CDlgProgress::OnSysCommand(UINT id, LPARAM)
{
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF022 still
    // matches SC_MINIMIZE, 0xF020.
    switch (id & 0xFFF0) {
    case SC_MINIMIZE:
        m_minimized = true;
        ShowMainWindow(false);
        break;
    case SC_RESTORE:
        m_minimized = false;
        SetWindowText(CResString(kRestoredCaption));
        ShowMainWindow(true);
        break;
    default:
        break;
    }
    Default();
}

LRESULT CDlgProgress::OnTaskProgress(WPARAM wParam, LPARAM)
{
    const int position = std::clamp(int(wParam), 0, 100);
    m_bar.SetPos(position);
    if (m_minimized) {
        CString caption;
        caption.Format(u"%d%% %s", position, static_cast<LPCTSTR>(m_status));
        SetWindowText(caption);
    }
    return 0;
}

LRESULT CDlgProgress::OnTaskText(WPARAM, LPARAM lParam)
{
    const auto* text = reinterpret_cast<LPCTSTR>(lParam);
    m_status = text ? text : u"";
    m_statusLine.SetWindowText(m_status);
    return 0;
}

LRESULT CDlgProgress::OnTaskEnd(WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(m_lock);
    if (m_finished)
        return 0;
    int code = END_FAILED;
    switch (int(wParam)) {
    case CProgressTask::OUTCOME_DONE:
        // A job that finishes despite a stop still counts as cancelled, and the jobs after it are
        // not started.
        if (m_stopped) {
            code = END_CANCELLED;
        } else if (StartNextJob()) {
            return 0;
        } else {
            code = m_startFailed ? END_FAILED : END_DONE;
        }
        break;
    case CProgressTask::OUTCOME_CANCELLED:
        code = END_CANCELLED;
        break;
    default: {
        const auto* text = reinterpret_cast<LPCTSTR>(lParam);
        if (text && *text)
            AppMessageBoxEx(this, text, CResString(kFailedCaption), MB_OK | MB_ICONSTOP);
        code = END_FAILED;
        break;
    }
    }
    Finish(code);
    return 0;
}

void CDlgProgress::Finish(int code)
{
    std::lock_guard lock(m_lock);
    m_finished = true;
    // Set on every finish, so IsStopped answers TRUE after a successful run as well.
    m_stopped = TRUE;
    if (m_bar.m_hWnd)
        m_bar.SetPos(0);
    m_status.Empty();
    if (m_statusLine.m_hWnd)
        m_statusLine.SetWindowText(u"");
    ShowMainWindow(true);
    // Posted, not ended directly, because Finish can run inside OnInitDialog or OnTaskEnd and
    // holds m_lock; EndDialog then comes from a fresh message.
    PostMessage(WM_PROGRESS_CLOSE, WPARAM(code), 0);
}

LRESULT CDlgProgress::OnClose(WPARAM wParam, LPARAM)
{
    EndDialog(int(wParam));
    return 0;
}

void CDlgProgress::OnCancel()
{
    // Escape sends IDCANCEL even when there is no button, so the request is dropped here.
    if (!m_cancellable)
        return;
    std::lock_guard lock(m_lock);
    CProgressTask* job = RunningJob();
    if (!job || !job->IsRunning())
        return;
    // The question runs its own message loop, so OnTaskEnd can run on this thread meanwhile
    // despite the held lock. If job 0 ends and job 1 starts, m_index is 1 and a yes about job 0 is
    // dropped.
    const int asked = m_index;
    CString question;
    int answer = IDNO;
    // TRUE asks the general question with the job suspended; otherwise the job's own text is shown
    // and the job keeps running while the user decides.
    if (job->QueryCancel(question)) {
        // The worker waits at its next report while the question shows.
        job->Suspend(TRUE);
        answer = AppMessageBoxEx(this, CResString(kStopQuestion), CResString(kStopQuestionCaption),
                                 MB_YESNO | MB_ICONEXCLAMATION);
        job->Suspend(FALSE);
    } else {
        answer = AppMessageBoxEx(this, question, CResString(kOwnQuestionCaption), MB_YESNO | MB_ICONEXCLAMATION);
    }
    // The answer belongs to the job asked about: one that ended meanwhile
    // keeps its end, and a job it was followed by keeps running.
    if (answer != IDYES || m_finished || m_index != asked || !job->IsRunning())
        return;
    job->Stop(0);
    m_stopped = TRUE;
    m_cancel.EnableWindow(FALSE);
    m_statusLine.SetWindowText(CResString(kStoppingText));
}

// ---------------------------------------------------------------------------

void CProgressIndexRunner::RunJob(CProgressTask& job, const CString& caption, bool cancellable)
{
    CDlgProgress dialog({&job}, caption, cancellable ? TRUE : FALSE,
                        CWnd::FromHandle(CGlobal::Instance().GetMainWindow()));
    dialog.DoModal();
    // A dialog that could not be shown leaves a started job to finish unseen.
    job.WaitUntilIdle();
}

BOOL CSideFileErrorBox::Create()
{
    return m_poster.m_hWnd != nullptr || m_poster.CreateMessageWindow(u"side file errors");
}

void CSideFileErrorBox::ShowSideFileErrorMsg()
{
    // The flag folds a burst of errors into one posted message, and stays set while the typing
    // pause is waited out.
    if (m_pending.exchange(true))
        return;
    // A failed post clears the flag, or later errors would be swallowed.
    if (m_poster.m_hWnd == nullptr || !::PostMessage(m_poster.m_hWnd, WM_SHOW_SIDE_FILE_ERROR))
        m_pending = false;
}

namespace {
constexpr UINT_PTR kRetryTimer = 1;
CSideFileErrorBox* g_sideFileBox = nullptr;
}  // namespace

LRESULT CSideFileErrorBox::CPoster::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The timer is stopped and then treated like the message itself: the typing test runs again
    // and may set it anew.
    if (message == WM_TIMER && wParam == kRetryTimer)
        KillTimer(kRetryTimer);
    else if (message != WM_SHOW_SIDE_FILE_ERROR)
        return CWnd::WindowProc(message, wParam, lParam);
    DWORD typed = 0;
    // Unsigned subtraction survives the tick count's wrap: a key at 0xFFFFFFF0 and a tick of 0x10
    // give 32 ms.
    if (GetLastKeyInputTime(typed) && ::GetTickCount() - typed < m_box.m_typingPause_ms) {
        SetTimer(kRetryTimer, kRetry_ms);
        return 0;
    }
    // Failures told while the box shows give a box of their own afterwards.
    m_box.m_pending = false;
    ::ShowSideFileErrorMsg();
    return 0;
}

void RegisterShellJobRunners()
{
    static CProgressIndexRunner runner;
    // Kept to the end of the process: its window must not be destroyed after
    // the message core that holds it has gone.
    static auto* const sink = new CSideFileErrorBox;
    sink->Create();
    g_sideFileBox = sink;
    SetMpegIndexRunner(&runner);
    SetSideFileErrorSink(sink);
}

CSideFileErrorBox* GetSideFileErrorBox()
{
    // Null until RegisterShellJobRunners has run.
    return g_sideFileBox;
}
