#pragma once
// CDlgProgress: runs a list of background jobs one after another in a modal
// dialog with a status line, a percentage bar and, when the jobs may be
// stopped, a Cancel button. Each job reports from its worker thread with the
// task's sent messages; the dialog starts the next job when one finishes and
// ends with 1 (all done), 2 (cancelled or stopped) or 3 (a job failed or
// could not start). The jobs belong to the caller.
//
// CProgressIndexRunner runs the asset manager's indexing job in such a
// dialog; CSideFileErrorBox reports side files that could not be written.
// RegisterShellJobRunners() installs both (on the UI thread, at start-up).

#include "assets/mpeg/CMpegIndexRunner.h"
#include "platform/kit/CExtControls.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CCtrlProgress.h"

#include <atomic>
#include <mutex>
#include <vector>

class CProgressTask;

class CDlgProgress : public CDialog {
public:
    static constexpr UINT WM_PROGRESS_CLOSE = WM_USER + 306;
    static constexpr UINT ID_STATUS = 0xFFFF;
    static constexpr int kWidth = 323;
    static constexpr int kHeightCancellable = 180;
    static constexpr int kHeight = 120;

    enum EndCode : int { END_DONE = 1, END_CANCELLED = 2, END_FAILED = 3 };

    CDlgProgress(const std::vector<CProgressTask*>& jobs, LPCTSTR title, BOOL cancellable, CWnd* parent);
    ~CDlgProgress() override;

    /// Starts the job after the running one; FALSE when none is left or the
    /// next one could not start.
    BOOL StartNextJob();
    BOOL IsStopped() const;

    BOOL OnInitDialog() override;
    void OnCancel() override;

    const CString& GetStatusText() const { return m_status; }
    CCtrlProgress& Bar() { return m_bar; }
    CExtButton* CancelButton() { return m_cancellable ? &m_cancel : nullptr; }

protected:
    SIZE DialogSize() const override;
    /// With a minimise button: minimising hides the main window (OnSysCommand).
    DWORD DialogStyle() const override { return CDialog::DialogStyle() | WS_MINIMIZEBOX; }
    void OnSize(UINT type, int cx, int cy);
    void OnSysCommand(UINT id, LPARAM lParam);
    LRESULT OnTaskProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskText(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskEnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Empties the display, marks the dialog stopped, shows the main window
    // again and posts the end code to the dialog itself.
    void Finish(int code);
    // The running job, or null.
    CProgressTask* RunningJob() const;

    CExtButton m_cancel;
    CStatic m_statusLine;
    CCtrlProgress m_bar;
    mutable std::recursive_mutex m_lock;  // guards m_index, m_stopped, m_startFailed, m_finished
    std::vector<CProgressTask*> m_jobs;
    int m_index = -1;
    BOOL m_stopped = FALSE;
    bool m_startFailed = false;
    bool m_finished = false;
    BOOL m_cancellable;
    bool m_minimized = false;
    CString m_status;
    CString m_title;
};

/// Runs the indexing job in a progress dialog over the main window.
class CProgressIndexRunner : public CMpegIndexRunner {
public:
    void RunJob(CProgressTask& job, const CString& caption, bool cancellable) override;
};

/// Shows the side-file message box. It is told from whatever thread indexed
/// the video, under the asset manager's and the video's locks: the box is
/// posted to the interface thread and shows from its message loop, with no
/// lock held and never from a worker; failures told before it shows give one box.
/// Never while the user types: a box that came up between two letters would
/// take the next ones. It waits until no key has come for the typing pause.
class CSideFileErrorBox : public CSideFileErrorSink {
public:
    static constexpr UINT WM_SHOW_SIDE_FILE_ERROR = WM_USER + 307;
    /// How long after the last key the box may show.
    static constexpr UINT kTypingPause_ms = 2000;
    /// How often a box held back by typing looks again.
    static constexpr UINT kRetry_ms = 250;
    /// Makes the window the box is posted to; on the interface thread.
    BOOL Create();
    void ShowSideFileErrorMsg() override;
    /// Tests set another typing pause.
    void SetTypingPause(UINT pause_ms) { m_typingPause_ms = pause_ms; }

private:
    class CPoster : public CWnd {
    public:
        explicit CPoster(CSideFileErrorBox& box) : m_box(box) {}
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CSideFileErrorBox& m_box;
    };
    CPoster m_poster{*this};
    std::atomic<bool> m_pending{false};
    UINT m_typingPause_ms = kTypingPause_ms; // interface thread
};

/// Registers the two above with the asset layer; call on the UI thread.
void RegisterShellJobRunners();
/// The box RegisterShellJobRunners registered (null before).
CSideFileErrorBox* GetSideFileErrorBox();
