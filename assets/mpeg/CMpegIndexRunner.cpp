/*
 * Chooses who runs an indexing job and who hears about side files that could not be written.
 * Registered objects sit in atomics as unowned pointers, so they must outlive their use here.
 * Lookups fall back to function-local defaults when nothing is registered or, for the runner, when
 * another thread asks.
 */
#include "assets/mpeg/CMpegIndexRunner.h"

#include "core/tasks/CProgressTask.h"
#include "platform/msg/MsgCore.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

class CHeadlessIndexRunner : public CMpegIndexRunner {
public:
    void RunJob(CProgressTask& job, const CString&, bool) override
    {
        // A job that does not start is not waited for.
        if (job.Start(nullptr))
            job.WaitUntilIdle();
    }
};

class CCountingSideFileSink : public CSideFileErrorSink {
public:
    void ShowSideFileErrorMsg() override { ++count; }
    std::atomic<int> count{0};
};

CHeadlessIndexRunner& Headless()
{
    static CHeadlessIndexRunner runner;
    return runner;
}

CCountingSideFileSink& CountingSink()
{
    static CCountingSideFileSink sink;
    return sink;
}

std::atomic<CMpegIndexRunner*> g_runner{nullptr};
std::atomic<DWORD> g_runnerThread{0};
std::atomic<CSideFileErrorSink*> g_sink{nullptr};

} // namespace

CMpegIndexRunner& GetMpegIndexRunner()
{
    CMpegIndexRunner* runner = g_runner.load();
    if (runner == nullptr || g_runnerThread.load() != GetCurrentThreadId())
        return Headless();
    return *runner;
}

bool HasMpegIndexDisplay()
{
    return g_runner.load() != nullptr && g_runnerThread.load() == GetCurrentThreadId();
}

void SetMpegIndexRunner(CMpegIndexRunner* runner)
{
    // The thread is stored before the runner because readers load them in the opposite order:
    // whoever sees the first registered runner also sees its thread.
    g_runnerThread = GetCurrentThreadId();
    g_runner = runner;
}

CSideFileErrorSink& GetSideFileErrorSink()
{
    CSideFileErrorSink* sink = g_sink.load();
    return sink != nullptr ? *sink : CountingSink();
}

void ReportSideFileError(const CString& video)
{
    // The videos warned about, for the whole run; any thread indexes.
    static std::mutex lock;
    static std::set<CString> warned;
    {
        // The guard ends before the sink is called, so the sink never runs under this lock.
        std::lock_guard<std::mutex> guard(lock);
        if (!warned.insert(video).second)
            return;
    }
    GetSideFileErrorSink().ShowSideFileErrorMsg();
}

void SetSideFileErrorSink(CSideFileErrorSink* sink)
{
    g_sink = sink;
}

int GetSideFileErrorCount()
{
    // Failures told to a registered sink are not included.
    return CountingSink().count.load();
}
