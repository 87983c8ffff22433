#include "core/crash/CrashHandler.h"

#include "core/crash/CrashLog.h"
#include "platform/crash/CrashDump.h"
#include "platform/crash/CrashSignals.h"
#include "platform/crash/CrashSystem.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

constexpr std::size_t PATH_SIZE = 4096;
constexpr char REPORT_NAME[] = "ERRORLOG.TXT";
constexpr char DUMP_NAME[] = "CRASH.DMP";
constexpr char REPORTER_NAME[] = "CrashRpt";

// At most this many double words of the stack are shown.
constexpr std::size_t STACK_DWORDS = 3072;

// How long a second faulting thread waits for the first one's report.
constexpr int WAIT_STEPS = 3000;
constexpr long WAIT_STEP_NS = 10 * 1000 * 1000;

enum : int { STATE_IDLE = 0, STATE_WRITING = 1, STATE_DONE = 2 };

// Atomic, so that two threads faulting at once cannot both take the report.
std::atomic<int> g_state{STATE_IDLE};
std::atomic<int> g_writerThread{0};

char g_reportFolder[PATH_SIZE];
char g_fallbackFolder[PATH_SIZE];

// Scratch space of the one report; statics keep the signal stack small.
char g_programPath[PATH_SIZE];
char g_programName[PATH_SIZE];
char g_programFolder[PATH_SIZE];
char g_usedFolder[PATH_SIZE];
bool g_usedFallback = false;
char g_filePath[PATH_SIZE];
char g_reporterPath[PATH_SIZE];
char g_mappingPath[PATH_SIZE];
unsigned char g_stack[STACK_DWORDS * 4];
CrashModule g_module;

struct ExceptionName {
    std::uint32_t code;
    const char* text;
};

constexpr ExceptionName EXCEPTION_NAMES[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xC0000142, "a DLL Initialization Failed"},
    {0xE06D7363, "a Microsoft C++ Exception"},
};

const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// Folder part of a path, ending with '/'; empty when the path has none.
void FolderOf(const char* path, char* out, std::size_t size)
{
    CrashStrCopy(out, size, path);
    char* slash = nullptr;
    for (char* p = out; *p; ++p)
        if (*p == '/')
            slash = p;
    if (slash)
        slash[1] = '\0';
    else
        out[0] = '\0';
}

void JoinPath(char* out, std::size_t size, const char* folder, const char* name)
{
    CrashStrCopy(out, size, folder);
    const std::size_t n = CrashStrLen(out);
    if (n > 0 && out[n - 1] != '/')
        CrashStrAppend(out, size, "/");
    CrashStrAppend(out, size, name);
}

std::uint64_t ToMegabytes(std::uint64_t bytes)
{
    return (bytes + (std::uint64_t(1) << 20) - 1) >> 20;
}

void WriteTimeText(const char* format, std::int64_t unixSeconds, bool evenSeconds)
{
    CrashTime t;
    CrashLocalTime(unixSeconds, t);
    if (evenSeconds)
        t.second -= t.second % 2;
    CrashLogPrintf(format, t.month, t.day, t.year, t.hour, t.minute, t.second);
}

void WriteHeader(const CrashContext& c)
{
    const char* module = "Unknown";
    CrashMapping mapping;
    if (CrashFindMapping(c.rip, mapping, g_mappingPath, sizeof g_mappingPath) &&
        g_mappingPath[0] == '/')
        module = FileNameOf(g_mappingPath);
    CrashLogPrintf("%s caused %s (0x%08x) \r\nin module %s at %04x:%08lx.\r\n\r\n", g_programName,
                   CrashExceptionDescription(c.exceptionCode), c.exceptionCode, module,
                   unsigned(c.cs), static_cast<unsigned long>(c.rip));
    CrashLogPrintf("Exception handler called.\r\n");
    WriteTimeText("Error occurred at %d/%d/%d %02d:%02d:%02d.\r\n", CrashNow(), true);
    CrashLogPrintf("%s, run by %s.\r\n", g_programPath, CrashUserName());

    CrashOsVersion os;
    if (CrashGetOsVersion(os))
        CrashLogPrintf("Operating system:  %s (%u.%u.%u).\r\n", os.name, os.major, os.minor,
                       os.build);
    else
        CrashLogPrintf("Operating system:  %s (%u.%u.%u).\r\n", "Unknown", 0u, 0u, 0u);
    CrashLogPrintf("%d processor(s), type %d.\r\n", CrashProcessorCount(), CrashProcessorType());

    CrashMemoryStatus memory;
    CrashGetMemoryStatus(memory);
    CrashLogPrintf("%d%% memory in use.\r\n", int(memory.loadPercent));
    CrashLogPrintf("%d MBytes physical memory.\r\n", int(ToMegabytes(memory.totalPhys)));
    CrashLogPrintf("%d MBytes physical memory free.\r\n", int(ToMegabytes(memory.availPhys)));
    CrashLogPrintf("%d MBytes paging file.\r\n", int(ToMegabytes(memory.totalSwap)));
    CrashLogPrintf("%d MBytes paging file free.\r\n", int(ToMegabytes(memory.availSwap)));
    CrashLogPrintf("%d MBytes user address space.\r\n", int(ToMegabytes(memory.totalVirtual)));
    CrashLogPrintf("%d MBytes user address space free.\r\n",
                   int(ToMegabytes(memory.availVirtual)));

    if (c.exceptionCode == CRASH_ACCESS_VIOLATION && c.hasFaultAddress)
        CrashLogPrintf("%s location %08lx caused an access violation.\r\n",
                       c.isWrite ? "Write to" : "Read from",
                       static_cast<unsigned long>(c.faultAddress));
}

void WriteRegisters(const CrashContext& c)
{
    using UL = unsigned long;
    CrashLogPrintf("\r\n");
    CrashLogPrintf("Context:\r\n");
    CrashLogPrintf("RDI:    0x%016lx  RSI: 0x%016lx  RAX:   0x%016lx\r\n", UL(c.rdi), UL(c.rsi),
                   UL(c.rax));
    CrashLogPrintf("RBX:    0x%016lx  RCX: 0x%016lx  RDX:   0x%016lx\r\n", UL(c.rbx), UL(c.rcx),
                   UL(c.rdx));
    CrashLogPrintf("RIP:    0x%016lx  RBP: 0x%016lx  SegCs: 0x%08x\r\n", UL(c.rip), UL(c.rbp),
                   unsigned(c.cs));
    CrashLogPrintf("EFlags: 0x%08lx  RSP: 0x%016lx  SegSs: 0x%08x\r\n", UL(c.eflags), UL(c.rsp),
                   unsigned(c.ss));
    CrashLogPrintf("R8:     0x%016lx  R9:  0x%016lx  R10:   0x%016lx\r\n", UL(c.r8), UL(c.r9),
                   UL(c.r10));
    CrashLogPrintf("R11:    0x%016lx  R12: 0x%016lx  R13:   0x%016lx\r\n", UL(c.r11), UL(c.r12),
                   UL(c.r13));
    CrashLogPrintf("R14:    0x%016lx  R15: 0x%016lx\r\n", UL(c.r14), UL(c.r15));

    CrashLogPrintf("\r\nBytes at CS:EIP:\r\n");
    unsigned char code[16];
    const std::size_t readable = CrashSafeRead(c.rip, code, sizeof code);
    for (std::size_t i = 0; i < sizeof code; ++i) {
        if (i < readable)
            CrashLogPrintf("%02x ", unsigned(code[i]));
        else
            CrashLogPrintf("?? ");
    }
}

void WriteStackLine(std::uint64_t address, const unsigned char* bytes, std::size_t dwords)
{
    CrashLogPrintf("0x%016lx: ", static_cast<unsigned long>(address));
    for (std::size_t i = 0; i < dwords; ++i) {
        const unsigned char* b = bytes + 4 * i;
        CrashLogPrintf("%08x ", unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 |
                                    unsigned(b[3]) << 24);
    }
    for (std::size_t i = dwords; i < 4; ++i)
        CrashLogPrintf("         ");
    for (std::size_t i = 0; i < dwords * 4; ++i) {
        const unsigned char ch = bytes[i];
        CrashLogPrintf("%c", ch < 0x20 || ch >= 0x7F ? '.' : char(ch));
    }
    CrashLogPrintf("\r\n");
}

void WriteStack(const CrashContext& c)
{
    CrashLogPrintf("\r\n\r\nStack:\r\n");
    CrashMapping mapping;
    char path[8];
    if (!CrashFindMapping(c.rsp, mapping, path, sizeof path)) {
        CrashLogPrintf("Exception encountered during stack dump.\r\n");
        return;
    }
    std::size_t dwords = std::size_t((mapping.end - c.rsp) / 4);
    if (dwords > STACK_DWORDS)
        dwords = STACK_DWORDS;
    const std::size_t readable = CrashSafeRead(c.rsp, g_stack, dwords * 4) / 4;
    for (std::size_t i = 0; i < readable; i += 4) {
        const std::size_t inLine = readable - i < 4 ? readable - i : 4;
        WriteStackLine(c.rsp + 4 * i, g_stack + 4 * i, inLine);
    }
    CrashLogPrintf("\r\n");
    if (readable < dwords)
        CrashLogPrintf("Exception encountered during stack dump.\r\n");
}

void WriteModules()
{
    CrashModuleWalker walker;
    int number = 0;
    while (walker.Next(g_module)) {
        std::int64_t size = 0;
        std::int64_t modified = 0;
        const bool haveFile = CrashFileInfo(g_module.path, size, modified);
        CrashLogPrintf("Module %d\r\n", ++number);
        CrashLogPrintf("%s\r\n", g_module.path);
        CrashLogPrintf("Image Base: 0x%08lx  Image Size: 0x%08lx\r\n",
                       static_cast<unsigned long>(g_module.base),
                       static_cast<unsigned long>(g_module.size));
        // ELF images carry no checksum; the file's time stands in for the
        // link time stamp.
        CrashLogPrintf("Checksum:   0x%08x  Time Stamp: 0x%08x\r\n", 0u, unsigned(modified));
        if (haveFile) {
            CrashLogPrintf("File Size:  %-10ld  File Time:  ", long(size));
            WriteTimeText("%d/%d/%d %02d:%02d:%02d\r\n", modified, false);
        } else {
            CrashLogPrintf("File Size:  %-10d  File Time:  %s\r\n", 0, "");
        }
        // ELF files have no version resource: the fields stay empty.
        CrashLogPrintf("Version Information:\r\n");
        CrashLogPrintf("   Company:    %s\r\n", "");
        CrashLogPrintf("   Product:    %s\r\n", "");
        CrashLogPrintf("   FileDesc:   %s\r\n", "");
        CrashLogPrintf("   FileVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
        CrashLogPrintf("   ProdVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
        CrashLogPrintf("\r\n");
    }
}

// Opens the report in the program folder, else in the fallback folder; the
// folder that took it is left in g_usedFolder.
int CreateReport()
{
    if (g_programFolder[0]) {
        JoinPath(g_filePath, sizeof g_filePath, g_programFolder, REPORT_NAME);
        const int fd = CrashCreateFile(g_filePath);
        if (fd >= 0) {
            CrashStrCopy(g_usedFolder, sizeof g_usedFolder, g_programFolder);
            return fd;
        }
    }
    if (g_fallbackFolder[0] && CrashMakeFolders(g_fallbackFolder)) {
        JoinPath(g_filePath, sizeof g_filePath, g_fallbackFolder, REPORT_NAME);
        const int fd = CrashCreateFile(g_filePath);
        if (fd >= 0) {
            CrashStrCopy(g_usedFolder, sizeof g_usedFolder, g_fallbackFolder);
            g_usedFallback = true;
            return fd;
        }
    }
    return -1;
}

void WaitForOtherReport()
{
    struct timespec step = {0, WAIT_STEP_NS};
    for (int i = 0; i < WAIT_STEPS && g_state.load() == STATE_WRITING; ++i)
        nanosleep(&step, nullptr);
}

int WriteEverything(const CrashContext& c)
{
    if (!CrashProgramPath(g_programPath, sizeof g_programPath))
        CrashStrCopy(g_programPath, sizeof g_programPath, "Unknown");
    CrashStrCopy(g_programName, sizeof g_programName, FileNameOf(g_programPath));
    char* dot = nullptr;
    for (char* p = g_programName; *p; ++p)
        if (*p == '.')
            dot = p;
    if (dot && dot != g_programName)
        *dot = '\0';
    if (g_reportFolder[0])
        CrashStrCopy(g_programFolder, sizeof g_programFolder, g_reportFolder);
    else
        FolderOf(g_programPath, g_programFolder, sizeof g_programFolder);

    const int report = CreateReport();
    if (report < 0) {
        CrashDebugOutput("Error creating exception report\r\n");
        return 0;
    }
    CrashLogBegin(report);
    WriteHeader(c);
    WriteRegisters(c);
    WriteStack(c);
    WriteModules();
    CrashLogPrintf("\r\n===== [end of %s] =====\r\n", REPORT_NAME);
    CrashLogFlush();
    CrashLogBegin(-1);
    CrashCloseFile(report);

    JoinPath(g_filePath, sizeof g_filePath, g_usedFolder, DUMP_NAME);
    const int dump = CrashCreateFile(g_filePath);
    if (dump >= 0) {
        CrashDebugOutput("writing minidump\r\n");
        WriteCrashDump(dump, c);
        CrashCloseFile(dump);
    }

    if (CrashDebuggerAttached())
        return 0;
    JoinPath(g_reporterPath, sizeof g_reporterPath, g_programFolder, REPORTER_NAME);
    if (!CrashIsExecutable(g_reporterPath))
        return 0;
    // The report program looks beside the program; when the report went to
    // the fallback folder it is told where.
    const char* argv[] = {g_reporterPath, FileNameOf(g_programPath),
                          g_usedFallback ? g_usedFolder : nullptr, nullptr};
    return CrashStartProgram(g_reporterPath, argv) ? 1 : 0;
}

}  // namespace

const char* CrashExceptionDescription(std::uint32_t code)
{
    for (const ExceptionName& name : EXCEPTION_NAMES)
        if (name.code == code)
            return name.text;
    return "an Unknown exception type";
}

int CrashFilter(const CrashContext& context)
{
    int expected = STATE_IDLE;
    if (!g_state.compare_exchange_strong(expected, STATE_WRITING)) {
        // Let the report in progress finish before this thread's fault takes
        // the process down; the writer's own nested faults must not wait.
        if (expected == STATE_WRITING && g_writerThread.load() != CrashThreadId())
            WaitForOtherReport();
        return 0;
    }
    g_writerThread.store(CrashThreadId());
    const int result = WriteEverything(context);
    g_state.store(STATE_DONE);
    return result;
}

void SetCrashReportFolder(const char* folder)
{
    CrashStrCopy(g_reportFolder, sizeof g_reportFolder, folder ? folder : "");
}

void SetCrashFallbackFolder(const char* folder)
{
    CrashStrCopy(g_fallbackFolder, sizeof g_fallbackFolder, folder ? folder : "");
}

void InstallCrashHandler()
{
    if (!g_fallbackFolder[0]) {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && data[0] == '/') {
            JoinPath(g_fallbackFolder, sizeof g_fallbackFolder, data, "Mirolan/Thornquaile/");
        } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
            JoinPath(g_fallbackFolder, sizeof g_fallbackFolder, home,
                     ".local/share/Mirolan/Thornquaile/");
        }
    }
    InstallCrashSignals(&CrashFilter);
}
