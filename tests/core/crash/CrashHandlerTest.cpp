/*
 * Makes a child process crash in a chosen way, then reads what the crash handler left behind: the
 * wait status, the text report and the dump. RunInChild does the forking and sets the folders
 * before it installs the handler. The parent process never faults, and every fault starts from a
 * handler that has not fired yet, which matters because a process reports only once. The small
 * fault functions are written so that the compiler cannot remove or foresee the fault. The last
 * test attaches to the child with ptrace, to see the handler's behaviour under a debugger.
 */
#include "core/crash/CrashHandler.h"
#include "core/crash/CrashLog.h"
#include "platform/crash/CrashDump.h"
#include "platform/crash/CrashSignals.h"
#include "tests/platform/crash/CrashTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A missing file gives an empty vector, which the size checks in the tests turn into a plain
// failure.
std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Folders count as existing too, which the check for an unused fallback folder relies on.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The report's UTF-16LE text after the byte-order mark, narrowed (the report
// holds ASCII here).
std::string ReportText(const std::vector<unsigned char>& bytes)
{
    std::string text;
    // Starting at 2 skips the byte-order mark, and the test on i + 1 ignores an odd last byte. The
    // pair 41 00 becomes 'A', while a character with a high byte other than 0 becomes '?', so it
    // cannot pass for ASCII text.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? char(bytes[i]) : '?';
    return text;
}

// The search resumes one character after each match, so overlapping matches are counted as well.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Runs action in a forked child with the handler installed and the report
// folders set; returns the child's wait status.
int RunInChild(const std::string& folder, const std::string& fallback,
               const std::function<void()>& action)
{
    const pid_t child = fork();
    if (child == 0) {
        // The child inherits a copy of the parent's memory, so these settings and the handler stay
        // in the child and the test runner is left as it was.
        SetCrashReportFolder(folder.c_str());
        SetCrashFallbackFolder(fallback.c_str());
        InstallCrashHandler();
        // noexcept: an exception must reach std::terminate, not the test runner.
        [&action]() noexcept { action(); }();
        // _exit ends the child without running the exit handlers and destructors it inherited from
        // the test runner. A wait status of a normal exit with 0 means that the action returned
        // without a crash.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The forked children run the same executable, so this name is also the one their reports begin
// with. readlink does not terminate its result, which is why one byte of the buffer is held back
// for the zero.
std::string ProgramFileName()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The faults are made on purpose: sanitizer builds must let them happen.
#define TQ_REAL_FAULT __attribute__((noinline, no_sanitize("undefined", "address")))

// Globals, so the compiler cannot see that they are null and drop the access.
int* volatile g_nullData = nullptr;
void (*volatile g_nullCode)() = nullptr;

TQ_REAL_FAULT void WriteNull()
{
    *g_nullData = 7;
}

TQ_REAL_FAULT void ReadNull()
{
    volatile int value = *g_nullData;
    (void)value;
}

TQ_REAL_FAULT void CallNull()
{
    g_nullCode();
}

// Both operands are volatile, so the division cannot be worked out or dropped while compiling and
// really happens at run time.
volatile int g_zero = 0;
volatile int g_dividend = 7;

TQ_REAL_FAULT void DivideByZero()
{
    volatile int result = g_dividend / g_zero;
    (void)result;
}

// depth starts at 0 and only grows, so it does not meet -1 before the stack is used up. Being
// volatile, the value has to be read in each call, which keeps the compiler from treating the
// recursion as endless.
volatile int g_neverReached = -1;

// Using pad after the inner call keeps this from becoming a tail call, which could run as a loop
// in one frame. With at least 512 bytes a frame, a stack of 8 MB is gone in fewer than 16384
// calls.
TQ_REAL_FAULT int Recurse(int depth)
{
    if (depth == g_neverReached)
        return 0;
    volatile char pad[512];
    pad[0] = char(depth);
    return Recurse(depth + 1) + pad[0];
}

void OverflowStack()
{
    volatile int r = Recurse(0);
    (void)r;
}

void OverflowWorkerStack()
{
    std::thread worker([] {
        // An alternate signal stack belongs to one thread, so the one for the main thread does not
        // help here. The object has to exist before the overflow, because the handler cannot run
        // on a stack that is already full.
        CrashThreadAltStack altStack;
        OverflowStack();
    });
    worker.join();
}

// Inside RunInChild the exception meets a noexcept lambda, so std::terminate is called and the
// process ends with SIGABRT.
void ThrowUncaught()
{
    throw std::runtime_error("nobody catches this");
}

// Reading the pointer through a volatile keeps the compiler from seeing that a null text is passed
// for %s.
const char* volatile g_nullText = nullptr;

TEST(CrashHandlerTest, FormatterFollowsPrintfForTheReportsFields)
{
    struct Row {
        const char* name;
        std::u16string got;
        std::u16string expected;
    };
    // The size is given in char16_t units, 128 here, not in bytes. The string is built from the
    // returned length, so a wrong count shows up as a wrong text.
    auto f = [](const char* format, auto... args) {
        char16_t out[128];
        const std::size_t n = CrashFormat(out, sizeof out / sizeof out[0], format, args...);
        return std::u16string(out, n);
    };
    const Row rows[] = {
        {"zero-filled hex", f("%08x", 0xC0000005u), u"c0000005"},
        {"short hex padded", f("%04x:%08lx", 0x33u, 0x401000ul), u"0033:00401000"},
        {"long hex keeps its digits", f("%08lx", 0x7FFF12345678ul), u"7fff12345678"},
        {"upper hex", f("%X", 255u), u"FF"},
        {"left-justified", f("[%-10d]", 1234), u"[1234      ]"},
        {"negative zero-filled", f("%05d", -42), u"-0042"},
        {"two-digit time", f("%02d:%02d", 7, 5), u"07:05"},
        {"percent", f("%d%%", 75), u"75%"},
        {"text and char", f("%s=%c", "key", 'v'), u"key=v"},
        {"utf-8 text", f("%s", "caf\xC3\xA9"), u"caf\u00E9"},
        {"stray byte kept as Latin-1", f("%s", "a\xE9z"), u"a\u00E9z"},
        {"null text", f("%s", g_nullText), u"(null)"},
        {"precision cuts text", f("%.3s", "abcdef"), u"abc"},
        {"64-bit decimal", f("%lld", -9000000000LL), u"-9000000000"},
        {"size_t", f("%zu", std::size_t(12)), u"12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, row.expected);
    }

    char16_t tiny[4];
    // Four units hold three characters and the terminator. The result is the number of characters
    // written, 3, not the 6 that the full text would need, as snprintf would report.
    EXPECT_EQ(CrashFormat(tiny, 4, "%s", "abcdef"), 3u);
    EXPECT_EQ(std::u16string(tiny), u"abc");
}

// description is the text the report must have right after the program name and "caused", and
// lines holds further text that only some faults produce. The rows cover processor faults and
// aborts, since both reach the report by way of a signal.
TEST(CrashHandlerTest, EachKindOfFaultWritesAFullReportAndDump)
{
    struct Row {
        const char* name;
        void (*action)();
        int signal;
        const char* description;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"write through a null pointer", WriteNull, SIGSEGV, "an Access Violation (0xc0000005)",
         {"Write to location 00000000 caused an access violation.\r\n"}},
        {"read through a null pointer", ReadNull, SIGSEGV, "an Access Violation (0xc0000005)",
         {"Read from location 00000000 caused an access violation.\r\n"}},
        {"call through a null pointer", CallNull, SIGSEGV, "an Access Violation (0xc0000005)",
         {"in module Unknown at 0033:00000000.",
          "Bytes at CS:EIP:\r\n?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? \r\n"}},
        {"integer divide by zero", DivideByZero, SIGFPE, "an Integer Divide by Zero (0xc0000094)",
         {}},
        {"illegal instruction", [] { __builtin_trap(); }, SIGILL,
         "an Illegal Instruction (0xc000001d)", {}},
        // Whether the stack dump stops early depends on where the overflow left the stack
        // pointer (inside the guard gap or just above it), so only the report's kind is fixed.
        {"stack overflow", OverflowStack, SIGSEGV, "a Stack Overflow (0xc00000fd)", {}},
        {"stack overflow on a worker thread", OverflowWorkerStack, SIGSEGV,
         "a Stack Overflow (0xc00000fd)", {}},
        {"uncaught exception", ThrowUncaught, SIGABRT, "a Microsoft C++ Exception (0xe06d7363)",
         {}},
        {"abort", [] { std::abort(); }, SIGABRT, "an Unknown exception type (0x40000015)", {}},
    };
    const std::string program = ProgramFileName();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
        ASSERT_FALSE(folder.empty());
        // Each row has its own folder and its own child, so no report can be left over from the
        // row before.
        const int status = RunInChild(folder, folder + "fallback/", row.action);
        // Writing the report must not swallow the fault: the process still ends by the signal that
        // belongs to it, for example SIGFPE for the division.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), row.signal);

        const auto bytes = ReadBytes(folder + "ERRORLOG.TXT");
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        const std::string text = ReportText(bytes);
        // rfind with position 0 can match only at the very start, so this tests what the report
        // begins with.
        EXPECT_EQ(text.rfind(program + " caused " + row.description + " \r\nin module ", 0), 0u)
            << text.substr(0, 200);
        EXPECT_NE(text.find("\r\nException handler called.\r\nError occurred at "),
                  std::string::npos);
        EXPECT_NE(text.find(" processor(s), type "), std::string::npos);
        EXPECT_NE(text.find(" MBytes user address space free.\r\n"), std::string::npos);
        EXPECT_NE(text.find("Context:\r\nRDI:    0x"), std::string::npos);
        EXPECT_NE(text.find("\r\n\r\nStack:\r\n"), std::string::npos);
        EXPECT_NE(text.find("Module 1\r\n"), std::string::npos);
        for (const std::string& line : row.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line;
        const std::string end = "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);

        const auto dump = ReadBytes(folder + "CRASH.DMP");
        CrashDumpHeader header;
        ASSERT_TRUE(ReadCrashDumpHeader(dump.data(), dump.size(), header));
        const std::string description = row.description;
        // The dump stores the exception as a code. Cutting "an Access Violation (0xc0000005)"
        // before " (" leaves the wording that this code must translate to, so report and dump have
        // to agree on the kind of fault.
        EXPECT_EQ(CrashExceptionDescription(header.exceptionCode),
                  description.substr(0, description.find(" (")));
        // The fallback folder must not even be created while the first folder can be written.
        EXPECT_FALSE(Exists(folder + "fallback/"));
    }
}

TEST(CrashHandlerTest, StackLinesShowFourDoubleWordsAndTheirCharacters)
{
    const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    RunInChild(folder, "", WriteNull);
    const std::string text = ReportText(ReadBytes(folder + "ERRORLOG.TXT"));
    const std::size_t start = text.find("Stack:\r\n0x");
    ASSERT_NE(start, std::string::npos);
    // Eight characters are skipped, "Stack:" and the line break, so the line begins at its "0x".
    // Its expected length below is 2 + 16 + 2 + 36 + 16 = 72.
    const std::size_t lineStart = start + 8;
    const std::string line = text.substr(lineStart, text.find("\r\n", lineStart) - lineStart);
    // "0x<16 digits>: " then four "%08x " then 16 characters.
    ASSERT_EQ(line.size(), 2u + 16 + 2 + 4 * 9 + 16) << line;
    EXPECT_EQ(line.substr(18, 2), ": ");
}

TEST(CrashHandlerTest, OnlyTheFirstFaultOfAProcessIsReported)
{
    const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    const std::string report = folder + "ERRORLOG.TXT";
    const std::string dump = folder + "CRASH.DMP";
    // The exit codes 2, 3 and 4 tell which step in the child went wrong, and the failure message
    // below prints them. Success is the death by signal at the end.
    const int status = RunInChild(folder, "", [&] {
        CrashContext first;
        first.exceptionCode = 0xC0000005;
        if (CrashFilter(first) != 0)
            _exit(2);
        if (!Exists(report))
            _exit(3);
        // With the first report and dump removed, a file found at the end can only come from a
        // later fault.
        unlink(report.c_str());
        unlink(dump.c_str());
        CrashContext second;
        if (CrashFilter(second) != 0)
            _exit(4);
        // The second call went straight to CrashFilter, while this fault arrives through the
        // signal handler. Neither may write again, yet the fault must still end the process.
        WriteNull();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(Exists(report));
    EXPECT_FALSE(Exists(dump));
}

TEST(CrashHandlerTest, TwoThreadsFaultingAtOnceLeaveOneCompleteReport)
{
    const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    const int status = RunInChild(folder, "", [] {
        std::atomic<int> ready{0};
        auto fault = [&ready] {
            ready.fetch_add(1);
            // Each thread spins until both have arrived, so the two faults come as close together
            // as possible. Sleeping or locking would spread them apart.
            while (ready.load() < 2) {
            }
            WriteNull();
        };
        std::thread a(fault);
        std::thread b(fault);
        a.join();
        b.join();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = ReportText(ReadBytes(folder + "ERRORLOG.TXT"));
    EXPECT_EQ(Count(text, "Exception handler called."), 1u);
    EXPECT_EQ(Count(text, "===== [end of ERRORLOG.TXT] ====="), 1u);
    // The closing line with its line breaks is 37 characters long, so its last occurrence must
    // start exactly that far from the end. Text added by the other thread after it would fail
    // this.
    EXPECT_EQ(text.rfind("\r\n===== [end of ERRORLOG.TXT] =====\r\n"), text.size() - 37);
}

TEST(CrashHandlerTest, UnwritableProgramFolderSendsTheReportToTheDataFolder)
{
    const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    // Because "plain" is a file, no path below it can be created, whatever rights the user running
    // the test has. Removing write permission would not stop root.
    std::ofstream(folder + "plain") << "not a folder";
    const std::string blocked = folder + "plain/sub/";
    // None of these nested folders exists yet, so the handler has to create the whole path before
    // it can write there.
    const std::string data = folder + "data/Mirolan/Thornquaile/";
    RunInChild(blocked, data, WriteNull);
    const auto bytes = ReadBytes(data + "ERRORLOG.TXT");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_NE(ReportText(bytes).find("Write to location 00000000"), std::string::npos);
    EXPECT_TRUE(Exists(data + "CRASH.DMP"));

    // With neither folder writable nothing is written and the fault takes its course.
    const std::string blockedToo = folder + "plain/data/";
    const int status = RunInChild(blocked, blockedToo, WriteNull);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(CrashHandlerTest, ReportProgramBesideTheProgramIsStartedWithTheProgramsName)
{
    const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    const std::string reporter = folder + "CrashRpt";
    {
        std::ofstream script(reporter);
        // The script writes its arguments to a temporary name and renames it when done, so the
        // waiting loop below never finds a half-written marker. The block around the stream closes
        // the file before it is made executable and started.
        script << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.tmp\"\n"
                  "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n";
    }
    ASSERT_EQ(chmod(reporter.c_str(), 0755), 0);

    const int status = RunInChild(folder, "", WriteNull);
    // Handled: the process ends quietly instead of by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    // When the report program was started, the child exits with 128 plus the signal number, 139
    // for SIGSEGV, the value a shell shows for a process killed by that signal.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    const std::string marker = folder + "started.txt";
    // The report program runs on its own after the child has ended, so its marker may appear late.
    // The loop waits at most 500 x 10 ms, five seconds.
    for (int i = 0; i < 500 && !Exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(marker);
    std::string arguments;
    std::getline(in, arguments);
    // The script echoes all its arguments, so equality also shows that the program name was the
    // only one.
    EXPECT_EQ(arguments, ProgramFileName());
    EXPECT_TRUE(Exists(folder + "ERRORLOG.TXT"));
}

}  // namespace

namespace {

// The parent plays the debugger. The fault must still leave a report and a dump and end the
// process by its signal, but CrashRpt, although present and executable, must not run.
TEST(CrashHandlerDebuggerTest, UnderADebuggerTheReportIsWrittenButNoReportProgramStarts)
{
    const TempFolder tempFolder("/");
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    const std::string reporter = folder + "CrashRpt";
    std::ofstream(reporter) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/started.txt\"\n";
    ASSERT_EQ(chmod(reporter.c_str(), 0755), 0);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        char go = 0;
        // The child waits here for one byte, so the fault cannot happen before the parent has
        // tried to attach.
        if (read(ready[0], &go, 1) != 1)
            _exit(90);
        SetCrashReportFolder(folder.c_str());
        SetCrashFallbackFolder("");
        InstallCrashHandler();
        WriteNull();
        _exit(0);
    }
    // This process is the debugger: attach, then pass every signal on.
    const bool attached = ptrace(PTRACE_SEIZE, child, nullptr, nullptr) == 0;
    const char go = 1;
    // The byte is sent even when attaching failed, because otherwise the child would wait on and
    // the loop below would not end.
    ASSERT_EQ(write(ready[1], &go, 1), 1);
    int status = 0;
    for (;;) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSTOPPED(status))
            break;
        // A traced process stops at each signal before receiving it. Handing the signal number
        // back delivers it, and without that the child's handler would not see the SIGSEGV.
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(std::intptr_t(WSTOPSIG(status))));
    }
    close(ready[0]);
    close(ready[1]);
    // Skipping comes only after the child has been waited for and the pipe closed, so nothing is
    // left behind where ptrace is forbidden.
    if (!attached)
        GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(Exists(folder + "ERRORLOG.TXT"));
    EXPECT_TRUE(Exists(folder + "CRASH.DMP"));
    // A report program started by mistake would run beside this process, so it gets 200 ms to
    // leave its marker before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Exists(folder + "started.txt"));
}

}  // namespace
