#pragma once
// What every bench shares: timing, the statistics of its runs (min, a true
// median, max), running a reference program without a shell and saying in
// words why it did not run, and the report's goals with the last line
// "goal met" or "goal missed".
//
// Exit status of every bench: 0 when both sides ran (a missed goal does not
// change it: the machine is shared), 1 when our own side failed or gave a
// wrong result, 2 when a reference could not run (missing tool, non-zero
// status, killed) or what the bench needs beside it is missing. No figure is
// printed for a side that did not run.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

/// User and system time of this process so far.
inline double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

/// The middle value, or the mean of the two middle ones for an even count.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Spread {
    double min = 0, median = 0, max = 0;
    std::size_t runs = 0;
};

inline Spread SpreadOf(const std::vector<double>& values)
{
    Spread s;
    if (values.empty())
        return s;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    s.min = *low;
    s.max = *high;
    s.median = Median(values);
    s.runs = values.size();
    return s;
}

/// ours[i] / reference[i] of each turn: both sides of a ratio ran in the same turn.
inline std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& reference)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < reference.size(); ++i)
        if (reference[i] > 0)
            ratios.push_back(ours[i] / reference[i]);
    return ratios;
}

/// A wall time less a start-up measured in the same turn, never below zero.
inline double WithoutStartup(double wall, double startup)
{
    return std::max(0.0, wall - startup);
}

/// "label  min / median / max unit (n runs)", the one form every figure takes.
inline void PrintSpread(const std::string& label, const std::vector<double>& values, const char* unit = "",
                        int decimals = 3)
{
    const Spread s = SpreadOf(values);
    std::printf("%-40s min/median/max %.*f / %.*f / %.*f%s%s (%zu runs)\n", label.c_str(), decimals, s.min, decimals,
                s.median, decimals, s.max, *unit ? " " : "", unit, s.runs);
}

/// Prints "<ours> (<unit>)" and "<reference> (<unit>)", then ours / reference of each turn
/// as "<ratio>"; gives back those ratios.
inline std::vector<double> PrintTurns(const std::string& ours, const std::vector<double>& oursValues,
                                      const std::string& reference, const std::vector<double>& referenceValues,
                                      const std::string& ratio, const char* unit, int decimals = 3)
{
    PrintSpread(ours + " (" + unit + ")", oursValues, unit, decimals);
    PrintSpread(reference + " (" + unit + ")", referenceValues, unit, decimals);
    const std::vector<double> ratios = Ratios(oursValues, referenceValues);
    PrintSpread(ratio, ratios, "", decimals < 2 ? 2 : decimals);
    return ratios;
}

/// Says why the bench stops, then ends it with `status`.
[[noreturn]] inline void Stop(int status, const char* lead, const char* format, va_list args)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", lead);
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    std::exit(status);
}

/// Stops the bench with status 1: our own side failed or gave a wrong result.
[[noreturn]] inline void OursFailed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Stop(1, "our side failed", format, args);
}

/// Stops the bench with status 2: a reference (or what the bench needs beside it) cannot run.
[[noreturn]] inline void ReferenceCannotRun(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Stop(2, "the reference cannot run", format, args);
}

/// What a program run as a child took, and how it ended.
struct Child {
    bool started = false; // false: not found or not executable (startError says why)
    int startError = 0;
    int status = -1;      // exit status when it exited
    int signal = 0;       // the signal that ended it
    double wall = 0, cpu = 0;
    long peakKb = 0;

    bool Ok() const { return started && signal == 0 && status == 0; }
    /// How it ended, in words.
    std::string Words(const std::string& name) const
    {
        if (!started)
            return name + " could not be started: " + std::strerror(startError) +
                   (startError == ENOENT ? " (is it installed and on PATH?)" : "");
        if (signal != 0)
            return name + " was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        if (status != 0)
            return name + " ended with status " + std::to_string(status);
        return name + " ran";
    }
};

/// Waits for a child started at `start`; what it took and how it ended into `child`.
inline void WaitFor(pid_t pid, Clock::time_point start, Child& child)
{
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        child.startError = errno;
        return;
    }
    child.started = true;
    child.wall = Seconds(start);
    child.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    child.peakKb = usage.ru_maxrss;
    if (WIFSIGNALED(status))
        child.signal = WTERMSIG(status);
    else
        child.status = WEXITSTATUS(status);
}

/// Runs argv[0] (looked up on PATH) with its arguments as they are, no shell;
/// its standard output goes to `out`, its input comes from /dev/null or, with
/// `feed`, from a pipe `feed` writes to (false from it: the feed stopped).
/// A start that fails is told apart from a program's own status 127. Its
/// standard error stays this program's unless `err` names a file.
inline Child RunProgram(const std::vector<std::string>& arguments, const std::string& out = "/dev/null",
                        const std::function<bool(int fd)>& feed = {}, const std::string& err = "")
{
    Child child;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        child.startError = errno;
        return child;
    }
    int input[2] = {-1, -1};
    if (feed && pipe2(input, O_CLOEXEC) != 0) {
        child.startError = errno;
        close(report[0]);
        close(report[1]);
        return child;
    }
    std::fflush(nullptr);
    const auto start = Clock::now();
    // fork and exec rather than posix_spawn: a child sharing this process's memory until its
    // exec would count this process's peak as its own.
    const pid_t pid = fork();
    if (pid == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int inFd = feed ? input[0] : open("/dev/null", O_RDONLY);
        const int errFd = err.empty() ? 2 : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd >= 0 && inFd >= 0 && errFd >= 0 && dup2(outFd, 1) >= 0 && dup2(inFd, 0) >= 0 && dup2(errFd, 2) >= 0)
            execvp(argv[0], argv.data());
        const int error = errno;
        ssize_t written = write(report[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    if (feed)
        close(input[0]);
    if (pid < 0) {
        child.startError = errno;
        close(report[0]);
        if (feed)
            close(input[1]);
        return child;
    }
    int error = 0;
    const bool failedToStart = read(report[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
    close(report[0]);
    if (feed) {
        if (!failedToStart) {
            // A reader that goes away ends the feed with EPIPE, not this process with SIGPIPE.
            struct sigaction ignore {}, previous {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &previous);
            feed(input[1]);
            sigaction(SIGPIPE, &previous, nullptr);
        }
        close(input[1]);
    }
    WaitFor(pid, start, child);
    if (failedToStart) {
        child.started = false;
        child.startError = error;
    }
    return child;
}

/// Runs `work` in a forked child; what it took, its return value as the status.
inline Child RunInChild(const std::function<int()>& work)
{
    Child child;
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int status = work();
        std::fflush(nullptr);
        _exit(status);
    }
    if (pid < 0) {
        child.startError = errno;
        return child;
    }
    WaitFor(pid, start, child);
    return child;
}

/// Whether a program of that name is on PATH and executable.
inline bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t start = 0; path != nullptr && start <= rest.size();) {
        std::size_t colon = rest.find(':', start);
        if (colon == std::string::npos)
            colon = rest.size();
        const std::string dir = rest.substr(start, colon - start);
        if (access(((dir.empty() ? "." : dir) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

/// Stops with status 2 unless every tool named is on PATH.
inline void RequireTools(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (!OnPath(tool))
            ReferenceCannotRun("%s is not on PATH (install it: scripts/setup)", tool);
}

/// The goals of a bench, each printed beside its figure as it is checked;
/// End() prints the last line.
class Goals {
public:
    /// value must be at most limit.
    void AtMost(const std::string& what, double value, double limit, const char* unit = "")
    {
        Check(what, value, value <= limit, "at most", limit, unit);
    }
    /// value must be at least limit.
    void AtLeast(const std::string& what, double value, double limit, const char* unit = "")
    {
        Check(what, value, value >= limit, "at least", limit, unit);
    }
    /// Prints "goal met" or "goal missed" and gives back the bench's status (a miss does not change it).
    int End(int status = 0)
    {
        std::printf("%s\n", m_checked && m_met ? "goal met" : "goal missed");
        std::fflush(stdout);
        return status;
    }

private:
    void Check(const std::string& what, double value, bool met, const char* relation, double limit, const char* unit)
    {
        m_checked = true;
        m_met = m_met && met;
        std::printf("goal: %s %s %g%s%s: %.3f%s%s, %s\n", what.c_str(), relation, limit, *unit ? " " : "", unit, value,
                    *unit ? " " : "", unit, met ? "met" : "missed");
    }

    bool m_checked = false;
    bool m_met = true;
};

} // namespace bench
