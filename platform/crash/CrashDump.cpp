/*
 * Packs one crash into a header and tagged sections, and reads the header back. WriteCrashDump
 * sends header, registers, stack and memory map, then an empty closing section, and stops at the
 * first failed write, so a file without that last section was cut short. Numbers are stored byte
 * by byte, which frees the layout from struct padding and the machine's byte order. Stack and map
 * pieces pass through static buffers, so two dumps must not be written at the same time.
 */
#include "platform/crash/CrashDump.h"

#include "platform/crash/CrashSystem.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put64(unsigned char* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t Get32(const unsigned char* p)
{
    std::uint32_t v = 0;
    // Starts at the highest byte: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t Get64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool WriteSection(int fd, const char tag[4], const void* data, std::size_t size)
{
    unsigned char head[CRASH_DUMP_SECTION_HEADER_SIZE];
    std::memcpy(head, tag, 4);
    Put32(head + 4, std::uint32_t(size));
    // With size 0 data is not touched, so it may be null.
    return CrashWriteAll(fd, head, sizeof head) && (size == 0 || CrashWriteAll(fd, data, size));
}

// Static: the writer runs once, inside a signal handler with a small stack.
unsigned char g_stack[8 + CRASH_DUMP_STACK_BYTES];
unsigned char g_chunk[4096];

// When no mapping holds the stack pointer, length stays 0 and the section carries the address
// alone.
bool WriteStack(int fd, const CrashContext& c)
{
    CrashMapping mapping;
    char path[8];
    std::size_t length = 0;
    if (CrashFindMapping(c.rsp, mapping, path, sizeof path)) {
        // With rsp 0x7000 in a mapping that ends at 0x9000, 0x2000 bytes are available.
        std::uint64_t available = mapping.end - c.rsp;
        if (available > CRASH_DUMP_STACK_BYTES)
            available = CRASH_DUMP_STACK_BYTES;
        // The read can stop early at an unreadable page; taking its count keeps the section length
        // true.
        length = CrashSafeRead(c.rsp, g_stack + 8, std::size_t(available));
    }
    Put64(g_stack, c.rsp);
    return WriteSection(fd, "STAK", g_stack, 8 + length);
}

bool WriteMaps(int fd)
{
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    // A map list that cannot be opened does not fail the dump; it goes on without it.
    if (maps < 0)
        return true;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(maps, g_chunk, sizeof g_chunk);
        if (n <= 0)
            break;
        // Each read becomes its own section, so a text line may be split between two and a reader
        // has to join them.
        if (!WriteSection(fd, "MAPS", g_chunk, std::size_t(n))) {
            ok = false;
            break;
        }
    }
    close(maps);
    return ok;
}

}  // namespace

bool WriteCrashDump(int fd, const CrashContext& c)
{
    // Zeroed first, so the reserved bytes at the end are written as 0.
    unsigned char header[CRASH_DUMP_HEADER_SIZE] = {};
    std::memcpy(header, CRASH_DUMP_MAGIC, 8);
    Put32(header + 8, CRASH_DUMP_VERSION);
    Put32(header + 12, std::uint32_t(CRASH_DUMP_HEADER_SIZE));
    Put32(header + 16, std::uint32_t(c.signal));
    Put32(header + 20, std::uint32_t(c.signalCode));
    Put32(header + 24, c.exceptionCode);
    Put32(header + 28, std::uint32_t(c.threadId));
    Put64(header + 32, c.faultAddress);
    Put32(header + 40, (c.hasFaultAddress ? 1u : 0u) | (c.isWrite ? 2u : 0u));
    Put32(header + 44, std::uint32_t(getpid()));
    Put64(header + 48, std::uint64_t(CrashNow()));
    if (!CrashWriteAll(fd, header, sizeof header))
        return false;

    // The order is part of the format; cs and ss are widened to 64 bits like the rest.
    const std::uint64_t registers[CRASH_DUMP_REGISTER_COUNT] = {
        c.rax, c.rbx, c.rcx, c.rdx, c.rsi, c.rdi, c.rbp, c.rsp, c.rip, c.r8,
        c.r9, c.r10, c.r11, c.r12, c.r13, c.r14, c.r15, c.eflags, c.cs, c.ss};
    unsigned char regs[CRASH_DUMP_REGISTER_COUNT * 8];
    for (std::size_t i = 0; i < CRASH_DUMP_REGISTER_COUNT; ++i)
        Put64(regs + 8 * i, registers[i]);
    if (!WriteSection(fd, "REGS", regs, sizeof regs))
        return false;
    if (!WriteStack(fd, c) || !WriteMaps(fd))
        return false;
    return WriteSection(fd, "END ", nullptr, 0);
}

bool ReadCrashDumpHeader(const unsigned char* bytes, std::size_t size, CrashDumpHeader& header)
{
    // The size is tested before the bytes are compared, so a short buffer is not read past its
    // end.
    if (!bytes || size < CRASH_DUMP_HEADER_SIZE || std::memcmp(bytes, CRASH_DUMP_MAGIC, 8) != 0 ||
        Get32(bytes + 8) != CRASH_DUMP_VERSION || Get32(bytes + 12) != CRASH_DUMP_HEADER_SIZE)
        return false;
    header.signal = Get32(bytes + 16);
    // The signed cast restores negative codes: 0xFFFFFFFA comes back as -6.
    header.signalCode = std::int32_t(Get32(bytes + 20));
    header.exceptionCode = Get32(bytes + 24);
    header.threadId = Get32(bytes + 28);
    header.faultAddress = Get64(bytes + 32);
    header.flags = Get32(bytes + 40);
    header.processId = Get32(bytes + 44);
    header.time = std::int64_t(Get64(bytes + 48));
    return true;
}
