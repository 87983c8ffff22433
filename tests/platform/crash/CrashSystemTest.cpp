/*
 * Checks the pieces a crash report is built from: reading process and memory figures, probing
 * memory that may be unreadable, listing modules, naming signals, writing the dump, splitting
 * time, making folders and cutting strings. Parsers and mappings run on fixed tables, while the
 * memory, module and dump tests work on the running test process itself. Each test stands alone,
 * except that the time zone set in one of them stays set for the rest of the process.
 */
#include "platform/crash/CrashDump.h"
#include "platform/crash/CrashSignals.h"
#include "platform/crash/CrashSystem.h"
#include "tests/platform/crash/CrashTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Supplies an address known to lie in the program's own code. It is never called; the module test
// only takes its address.
__attribute__((noinline)) int AFunctionOfTheProgram()
{
    return 1;
}

// The key must match from the start of a line, so XTracerPid does not count. A missing key gives
// 0, the same as an untraced process.
TEST(CrashSystemTest, TracerPidIsReadFromStatusText)
{
    struct Row {
        const char* name;
        const char* text;
        int expected;
    };
    const Row rows[] = {
        {"untraced", "Name:\tx\nState:\tR\nTracerPid:\t0\nUid:\t0\n", 0},
        {"traced", "Name:\tx\nTracerPid:\t4321\n", 4321},
        {"missing", "Name:\tx\n", 0},
        {"empty", "", 0},
        {"similar key ignored", "XTracerPid:\t7\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CrashParseTracerPid(row.text), row.expected);
    }
    // This asks about the test process itself, so it fails when the test runs under a debugger.
    EXPECT_FALSE(CrashDebuggerAttached());
}

// The texts give kB and the results are bytes. Available memory comes from MemAvailable, not the
// smaller MemFree, so the load is (4000000 - 1000000) / 4000000 = 75 per cent.
TEST(CrashSystemTest, MemoryFiguresComeFromMeminfoInBytes)
{
    const char* meminfo =
        "MemTotal:        4000000 kB\nMemFree:          100000 kB\n"
        "MemAvailable:    1000000 kB\nSwapTotal:        2048 kB\nSwapFree:         1024 kB\n";
    const char* self = "Name:\tx\nVmSize:\t  1024 kB\n";
    CrashMemoryStatus status;
    CrashParseMemory(meminfo, self, status);
    EXPECT_EQ(status.totalPhys, 4000000ull * 1024);
    EXPECT_EQ(status.availPhys, 1000000ull * 1024);
    EXPECT_EQ(status.loadPercent, 75u);
    EXPECT_EQ(status.totalSwap, 2048ull * 1024);
    EXPECT_EQ(status.availSwap, 1024ull * 1024);
    // The used part of the address space is VmSize, checked as a difference because the total is
    // not fixed here.
    EXPECT_EQ(status.totalVirtual - status.availVirtual, 1024ull * 1024);

    // Null texts must be accepted, and with no total the load stays 0 instead of dividing by zero.
    CrashMemoryStatus none;
    CrashParseMemory(nullptr, nullptr, none);
    EXPECT_EQ(none.loadPercent, 0u);
}

// The reader returns how many bytes it could copy, and must not raise a fault itself when it meets
// a page without access.
TEST(CrashSystemTest, SafeReadStopsAtTheFirstUnreadablePage)
{
    // Both pages come from one mapping, which makes them adjacent. Closing the second puts the
    // border between readable and unreadable at a known address.
    const long page = sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<unsigned char*>(
        mmap(nullptr, std::size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, 0xAB, std::size_t(page));
    ASSERT_EQ(mprotect(pages + page, std::size_t(page), PROT_NONE), 0);

    unsigned char out[64] = {};
    EXPECT_EQ(CrashSafeRead(reinterpret_cast<std::uintptr_t>(pages), out, 16), 16u);
    EXPECT_EQ(out[15], 0xAB);
    // Of the 32 bytes asked for, 8 lie before the border, so the result is 8.
    EXPECT_EQ(CrashSafeRead(reinterpret_cast<std::uintptr_t>(pages + page - 8), out, 32), 8u);
    EXPECT_EQ(CrashSafeRead(reinterpret_cast<std::uintptr_t>(pages + page), out, 16), 0u);
    EXPECT_EQ(CrashSafeRead(0, out, 16), 0u);
    munmap(pages, std::size_t(page) * 2);
}

// A program is mapped in several pieces, but the walker must report it as one module whose range
// reaches over its code.
TEST(CrashSystemTest, ModulesIncludeTheProgramOnceWithItsWholeImage)
{
    char program[4096];
    ASSERT_TRUE(CrashProgramPath(program, sizeof program));
    CrashModuleWalker walker;
    CrashModule module;
    int programEntries = 0;
    int count = 0;
    std::uint64_t lastBase = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&AFunctionOfTheProgram);
    while (walker.Next(module)) {
        ++count;
        // Strictly rising bases also rule out the same base being reported twice.
        EXPECT_GT(module.base, lastBase);
        lastBase = module.base;
        if (std::strcmp(module.path, program) == 0) {
            ++programEntries;
            EXPECT_LE(module.base, here);
            EXPECT_GT(module.base + module.size, here);
        }
    }
    EXPECT_EQ(programEntries, 1);
    EXPECT_GE(count, 2);  // the program and at least the C library

    CrashMapping mapping;
    char path[4096];
    ASSERT_TRUE(CrashFindMapping(here, mapping, path, sizeof path));
    EXPECT_STREQ(path, program);
    EXPECT_FALSE(CrashFindMapping(0, mapping, path, sizeof path));
}

// For an unmapped address the distance from the stack pointer decides: 8 bytes below it means a
// stack overflow, while 0x100000 bytes (1 MiB) below is an ordinary access violation.
TEST(CrashSystemTest, SignalsMapToTheReportsExceptionCodes)
{
    struct Row {
        const char* name;
        int signal;
        int code;
        std::uint64_t fault;
        std::uint64_t sp;
        std::uint32_t expected;
    };
    const std::uint64_t sp = 0x7FFF00100000;
    const Row rows[] = {
        {"null access", SIGSEGV, SEGV_MAPERR, 0, sp, CRASH_ACCESS_VIOLATION},
        {"guard page below stack", SIGSEGV, SEGV_MAPERR, sp - 8, sp, CRASH_STACK_OVERFLOW},
        {"far below stack", SIGSEGV, SEGV_MAPERR, sp - 0x100000, sp, CRASH_ACCESS_VIOLATION},
        {"misaligned", SIGBUS, BUS_ADRALN, 1, sp, CRASH_DATATYPE_MISALIGNMENT},
        {"bus error", SIGBUS, BUS_ADRERR, 1, sp, CRASH_IN_PAGE_ERROR},
        {"integer divide", SIGFPE, FPE_INTDIV, 0, sp, CRASH_INT_DIVIDE_BY_ZERO},
        {"float divide", SIGFPE, FPE_FLTDIV, 0, sp, CRASH_FLT_DIVIDE_BY_ZERO},
        {"privileged", SIGILL, ILL_PRVOPC, 0, sp, CRASH_PRIVILEGED_INSTRUCTION},
        {"illegal", SIGILL, ILL_ILLOPN, 0, sp, CRASH_ILLEGAL_INSTRUCTION},
        {"abort", SIGABRT, 0, 0, sp, CRASH_FATAL_APP_EXIT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CrashExceptionCode(row.signal, row.code, row.fault, row.sp), row.expected);
    }
}

// Writes a dump from a made-up context, then reads the file back and walks it section by section.
TEST(CrashSystemTest, DumpHasHeaderRegistersStackMapsAndEnd)
{
    const TempFolder tempFolder;
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/CRASH.DMP";
    // The stack pointer below is aimed at this buffer, because the writer copies real memory from
    // there and an invented address could give it nothing to read.
    volatile unsigned char stackBytes[64] = {};
    CrashContext c;
    c.signal = SIGSEGV;
    c.signalCode = SEGV_MAPERR;
    c.exceptionCode = CRASH_ACCESS_VIOLATION;
    c.hasFaultAddress = true;
    c.isWrite = true;
    c.faultAddress = 0x1234;
    c.threadId = 77;
    c.rip = 0xDEADBEEF;
    c.rsp = reinterpret_cast<std::uintptr_t>(&stackBytes[0]);

    const int fd = CrashCreateFile(path.c_str());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteCrashDump(fd, c));
    CrashCloseFile(fd);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    CrashDumpHeader header;
    ASSERT_TRUE(ReadCrashDumpHeader(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.signal, unsigned(SIGSEGV));
    EXPECT_EQ(header.exceptionCode, CRASH_ACCESS_VIOLATION);
    EXPECT_EQ(header.faultAddress, 0x1234u);
    // Both the fault address and the write flag were set, which gives 1 + 2 = 3.
    EXPECT_EQ(header.flags, 3u);
    EXPECT_EQ(header.threadId, 77u);
    EXPECT_EQ(header.processId, unsigned(getpid()));

    // Walk the sections: every length stays inside the file and "END " closes it.
    std::vector<std::string> tags;
    // Each section is a four-letter tag, a length stored lowest byte first, and then that many
    // bytes. The length does not include the tag and itself.
    std::size_t pos = CRASH_DUMP_HEADER_SIZE;
    while (pos + CRASH_DUMP_SECTION_HEADER_SIZE <= bytes.size()) {
        const std::string tag(reinterpret_cast<const char*>(&bytes[pos]), 4);
        const std::uint32_t length = bytes[pos + 4] | bytes[pos + 5] << 8 | bytes[pos + 6] << 16 |
                                     std::uint32_t(bytes[pos + 7]) << 24;
        // Neighbouring sections with the same tag are listed once, so the order can be compared
        // however many of them there are.
        if (tags.empty() || tags.back() != tag)
            tags.push_back(tag);
        if (tag == "REGS") {
            ASSERT_EQ(length, CRASH_DUMP_REGISTER_COUNT * 8);
            // rip is register 8 of the list: 8 bytes of section header plus 8 registers of 8 bytes
            // put it at offset 72. The lowest byte of 0xDEADBEEF is 0xEF.
            EXPECT_EQ(bytes[pos + 8 + 8 * 8], 0xEF);  // rip, lowest byte first
        }
        if (tag == "STAK") {
            EXPECT_GE(length, 8u + sizeof stackBytes);
        }
        pos += CRASH_DUMP_SECTION_HEADER_SIZE + length;
        // Stops at once on a length that runs past the end of the file.
        ASSERT_LE(pos, bytes.size());
    }
    // A leftover tail too short for a section header would end the loop early and show up here.
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(tags, (std::vector<std::string>{"REGS", "STAK", "MAPS", "END "}));

    // Twenty bytes are too few for a header. The second copy has full length but a wrong first
    // byte, so size and signature are tested apart.
    std::vector<unsigned char> broken(bytes.begin(), bytes.begin() + 20);
    EXPECT_FALSE(ReadCrashDumpHeader(broken.data(), broken.size(), header));
    broken.assign(bytes.begin(), bytes.end());
    broken[0] = 'X';
    EXPECT_FALSE(ReadCrashDumpHeader(broken.data(), broken.size(), header));
}

// The zone must be set before CrashPrepareSystem, which is when it is taken.
TEST(CrashSystemTest, LocalTimeSplitsUnixSecondsInTheZoneTakenAtPreparation)
{
    setenv("TZ", "UTC", 1);
    CrashPrepareSystem();
    struct Row {
        const char* name;
        std::int64_t seconds;
        CrashTime expected;
    };
    // The year 2000 is a leap year because 400 divides it. At -1 the division into days must round
    // down: rounding towards zero would land on 1 January 1970 instead of the day before.
    const Row rows[] = {
        {"epoch", 0, {1970, 1, 1, 0, 0, 0}},
        {"leap day", 1709210096, {2024, 2, 29, 12, 34, 56}},
        {"end of century year", 951868799, {2000, 2, 29, 23, 59, 59}},
        {"before epoch", -1, {1969, 12, 31, 23, 59, 59}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CrashTime t;
        CrashLocalTime(row.seconds, t);
        EXPECT_EQ(t.year, row.expected.year);
        EXPECT_EQ(t.month, row.expected.month);
        EXPECT_EQ(t.day, row.expected.day);
        EXPECT_EQ(t.hour, row.expected.hour);
        EXPECT_EQ(t.minute, row.expected.minute);
        EXPECT_EQ(t.second, row.expected.second);
    }
}

// A trailing slash is allowed, and folders that already exist count as success.
TEST(CrashSystemTest, FoldersAreCreatedLevelByLevel)
{
    const TempFolder tempFolder;
    const std::string& folder = tempFolder;
    ASSERT_FALSE(folder.empty());
    const std::string deep = folder + "/a/b/c/";
    EXPECT_TRUE(CrashMakeFolders(deep.c_str()));
    struct stat info;
    EXPECT_EQ(stat(deep.c_str(), &info), 0);
    EXPECT_TRUE(CrashMakeFolders(deep.c_str()));  // already there

    // A plain file in the middle of the path cannot hold a folder, so the call must fail.
    const std::string file = folder + "/plain";
    std::ofstream(file) << "x";
    EXPECT_FALSE(CrashMakeFolders((file + "/below").c_str()));
}

// Six bytes hold five letters and the closing zero, so after "abc" only "de" fits. FALSE reports
// the cut, and the text stays terminated.
TEST(CrashSystemTest, StringHelpersCutInsteadOfOverflowing)
{
    char small[6];
    EXPECT_TRUE(CrashStrCopy(small, sizeof small, "abc"));
    EXPECT_FALSE(CrashStrAppend(small, sizeof small, "defg"));
    EXPECT_STREQ(small, "abcde");
}

}  // namespace
