#pragma once
// How the MPEG asset runs its indexing job and reports side files it could not write.
// The shell registers a runner that shows the progress dialog and a message sink that
// shows the message box; until then (and in tests) a headless runner runs the job and
// waits while serving sent messages, and the side-file failure is only counted.

#include "platform/mfc/CString.h"

class CProgressTask;

class CMpegIndexRunner {
public:
    virtual ~CMpegIndexRunner() = default;
    /// Runs the job to its end; `caption` titles the progress display. Asked
    /// only for an index the user asked for (CMpegVideo::SetIndexRequested),
    /// never from inside another job's display on the same thread: every other
    /// index (a file read again after it changed) runs where it is asked for.
    virtual void RunJob(CProgressTask& job, const CString& caption, bool cancellable) = 0;
};

class CSideFileErrorSink {
public:
    virtual ~CSideFileErrorSink() = default;
    /// Writing a video's index side files failed. Told on the thread that
    /// indexed, under the asset manager's and the video's locks: a sink that
    /// shows something does it later, on the interface thread, with no lock held.
    virtual void ShowSideFileErrorMsg() = 0;
};

/// The runner in use (the headless one until another is set); not owned. The registered
/// runner is used on the thread that registered it only; other threads run the job
/// headless, so a worker never opens a dialog.
CMpegIndexRunner& GetMpegIndexRunner();
/// True on the thread whose registered runner shows a display. Elsewhere an
/// index runs on the asking thread itself: nothing waits for another thread.
bool HasMpegIndexDisplay();
void SetMpegIndexRunner(CMpegIndexRunner* runner);
/// The side-file message sink in use; null restores the default, which counts.
CSideFileErrorSink& GetSideFileErrorSink();
/// Tells the sink that the side files of the video at path could not be
/// written, the first time only for that video while the program runs: a
/// video read again at each change (another program still writing it) and
/// a cache folder that takes no files would otherwise warn at every read.
void ReportSideFileError(const CString& video);
void SetSideFileErrorSink(CSideFileErrorSink* sink);
/// How often the default sink was told (tests).
int GetSideFileErrorCount();
