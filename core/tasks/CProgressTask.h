#pragma once
// CProgressTask: the base of every job that runs on a worker thread (the disc
// build, the indexing of MPEG files). It owns the worker thread and the stop
// request, and reports to one owner window with six messages:
//
//   WM_TASK_PROGRESS   wParam position (negative: unknown)         progress
//   WM_TASK_TEXT       wParam column code, lParam report text      text for the current line
//   WM_TASK_LINE       wParam column code, lParam report text      text completing the line
//   WM_TASK_BEGINSTEP  wParam step text                            a new step begins
//   WM_TASK_ENDSTEP                                                the step is done
//   WM_TASK_END        wParam outcome (1, 2, 3), lParam end text   the run has ended
//
// All but the progress are sent synchronously from the worker, so the owner
// may read the text pointers while it handles them. The progress is posted,
// so the worker never waits for the owner to show it: a position the owner
// was last given is not given again, positions come at most one each
// kProgressInterval (the newest replacing one still queued, and one held back
// goes with the next report), and before each sent message the position not
// yet shown is sent, so the owner hears everything in the order it was
// reported and a step's last position before its end. A full bar (100) goes
// at once. The progress message's lParam is the task (a key, not to be read).
//
// Threads are never terminated or suspended from outside. Suspend closes a
// pause gate that the worker meets at its next report; Stop sets the stop flag
// (which the next SetProgress, StepProgress, KeepGoing or BeginStep answers
// with false) and, with a time-out, waits for the worker while serving the
// messages it sends; a worker that has still not ended is left to end on its
// own: it sends its end message as always and the task becomes idle then.
//
// When the run is over (IsRunning false) the message loops of the thread that
// started it and of the owner's thread are woken (WakeMessageLoop), so a loop
// that waits for IsRunning to turn false sees it.
//
// Lifetime: destroy a task only when it is idle. A derived class whose Run
// uses its own members calls WaitUntilIdle in its destructor; the base
// destructor waits too, but by then the derived part is gone.

#include "platform/mfc/CString.h"
#include "platform/msg/MsgTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

class CEvent;

class CProgressTask {
public:
    static constexpr UINT WM_TASK_PROGRESS = WM_USER + 300;
    static constexpr UINT WM_TASK_TEXT = WM_USER + 301;
    static constexpr UINT WM_TASK_LINE = WM_USER + 302;
    static constexpr UINT WM_TASK_BEGINSTEP = WM_USER + 303;
    static constexpr UINT WM_TASK_ENDSTEP = WM_USER + 304;
    static constexpr UINT WM_TASK_END = WM_USER + 305;

    enum Outcome : int { OUTCOME_DONE = 1, OUTCOME_CANCELLED = 2, OUTCOME_FAILED = 3 };

    /// The first wait of Stop before the caller's time-out begins.
    static constexpr DWORD kStopGrace_ms = 100;
    /// The longest a start waits for a worker past its job to let go.
    static constexpr DWORD kEndWait_ms = 1000;

    CProgressTask();
    virtual ~CProgressTask();
    CProgressTask(const CProgressTask&) = delete;
    CProgressTask& operator=(const CProgressTask&) = delete;
    CProgressTask(CProgressTask&&) = delete;
    CProgressTask& operator=(CProgressTask&&) = delete;

    /// The shortest time between two progress messages (a full bar excepted).
    static constexpr std::chrono::milliseconds kProgressInterval{40};

    /// Reports the position unless stopped (see above: only a change reaches
    /// the owner); remembers a position of 0 or more. False at once when the
    /// stop flag is set.
    virtual BOOL SetProgress(int position);
    /// Reports the remembered position plus one (when there is an owner).
    /// False at once when the stop flag is set.
    virtual BOOL StepProgress();
    /// For a worker that calls in more often than its owner needs to hear:
    /// meets the pause gate as a report does and answers as SetProgress
    /// would, but sends nothing. False at once when the stop flag is set.
    BOOL KeepGoing();
    /// Copy the text (null as empty) and send WM_TASK_TEXT or WM_TASK_LINE; the owner's
    /// answer, or 0 without an owner. They ignore the stop flag.
    virtual LRESULT ReportText(LPCTSTR text, int column);
    virtual LRESULT ReportLine(LPCTSTR text, int column);
    /// Sends WM_TASK_BEGINSTEP and resets the position; false when stopped.
    virtual BOOL BeginStep(LPCTSTR text);
    virtual void EndStep();

    /// Starts a run reporting to owner; FALSE while a run is still going
    /// (including one left to end on its own) or when the thread cannot start.
    /// A run whose end message the owner has had is over (see WaitForEndedRun).
    virtual BOOL Start(HWND owner);
    /// Asks the run to stop. With 0 it returns at once. Otherwise it waits
    /// kStopGrace_ms and then timeout_ms more for the worker, serving its
    /// sent messages; TRUE when the worker ended within that time. A worker
    /// still running is left to end on its own. Nothing happens when idle.
    virtual BOOL Stop(DWORD timeout_ms);
    /// TRUE: the caller asks its standard question with the job suspended.
    /// FALSE: the job put its own question into question.
    virtual BOOL QueryCancel(CString& question);
    /// Closes (TRUE) or opens (FALSE) the pause gate; the worker waits at its
    /// next report while the gate is closed. A stop request opens it.
    void Suspend(BOOL suspend);

    /// True from Start until the worker has sent its end message.
    bool IsRunning() const { return m_running.load(); }
    bool IsStopRequested() const { return m_stop.load(); }
    /// Waits, serving sent messages, until the run has ended, and joins its worker.
    void WaitUntilIdle();
    /// The result of the last completed run; 0 before any.
    int GetLastResult() const { return m_lastResult.load(); }
    /// The last position reported; the owner may read it while the job runs.
    int GetPosition() const { return m_position.load(); }

protected:
    /// The job. Returns the thread's result (0 or a status code); sets the
    /// outcome and, on failure, the end text before it returns.
    virtual int Run() = 0;

    /// True when no run is going. A run whose worker is past its job counts
    /// as over: this serves its end message when it is still pending and
    /// waits the moment the worker takes to let go, so a start right after
    /// the end (a user pressing Build again at once) is not refused. False
    /// while the worker works, and inside the owner's handling of the end
    /// message (after kEndWait_ms there).
    bool WaitForEndedRun();

    void SetOutcome(int outcome) { m_outcome = outcome; }
    int GetOutcome() const { return m_outcome; }
    void SetEndText(const CString& text) { m_endText = text; }
    HWND GetOwner() const { return m_owner; }

private:
    static void ThreadProc(CProgressTask* task);
    // The pause gate; returns at once unless Suspend closed it.
    void PassGate();
    LRESULT Report(UINT message, LPCTSTR text, int column);
    // Hands a position to the owner as the rules above say.
    void ShowPosition(int position);
    // Sends the position the owner has not been shown yet, if any: before
    // every sent message.
    void SendUnshownPosition();
    LPARAM ProgressKey() const { return reinterpret_cast<LPARAM>(this); }
    void ReapThread();

    HWND m_owner = nullptr;
    DWORD m_starter = 0;  // the thread that started the run; its message loop hears of the end
    std::thread m_thread;
    std::atomic<bool> m_stop{true};      // true when idle or asked to stop
    std::atomic<bool> m_running{false};  // a run is active, detached or not
    std::atomic<bool> m_endSent{false};  // the worker is past its job: it sends the end message or has sent it
    std::atomic<int> m_lastResult{0};
    int m_outcome = OUTCOME_DONE;
    CString m_reportText;
    CString m_endText;
    std::atomic<int> m_position{0};  // written by the worker, read by the owner
    std::unique_ptr<CEvent> m_ended;  // set when the worker has sent its end message

    // The worker's own: the position last handed to the owner (kNothingShown
    // at a run's and a step's start), whether it is held back, and when a
    // position was last handed over.
    static constexpr int kNothingShown = std::numeric_limits<int>::min();
    int m_shown = kNothingShown;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_handed;

    std::mutex m_gateLock;  // guards m_paused
    std::condition_variable m_gateOpened;
    bool m_paused = false;
};
