#pragma once
// The crash dump, a small file format of our own for a developer's tools.
//
// All numbers little-endian. A fixed header, then tagged sections, each a
// four-character tag, a 32-bit byte length and that many bytes:
//   "REGS" the registers as 64-bit values in CRASH_DUMP_REGISTER order
//   "STAK" 64-bit address of the first byte, then the stack bytes from the
//          stack pointer upwards (at most CRASH_DUMP_STACK_BYTES)
//   "MAPS" a piece of the text of /proc/self/maps (the text is split over as
//          many sections as it needs)
//   "END " length 0: the dump is complete

#include "platform/crash/CrashContext.h"

#include <cstddef>
#include <cstdint>

constexpr char CRASH_DUMP_MAGIC[8] = {'T', 'Q', 'C', 'R', 'A', 'S', 'H', 0x1A};
constexpr std::uint32_t CRASH_DUMP_VERSION = 1;

// Header layout:
//   0  magic (8)               8  format version (u32)    12 header size (u32)
//   16 signal (u32)            20 signal code (i32)       24 exception code (u32)
//   28 thread id (u32)         32 fault address (u64)     40 flags (u32):
//   bit 0 fault address valid, bit 1 write access          44 process id (u32)
//   48 time, Unix seconds (i64)                            56 reserved (8)
constexpr std::size_t CRASH_DUMP_HEADER_SIZE = 64;
constexpr std::size_t CRASH_DUMP_SECTION_HEADER_SIZE = 8;
constexpr std::size_t CRASH_DUMP_STACK_BYTES = 64 * 1024;

// rax rbx rcx rdx rsi rdi rbp rsp rip r8..r15 eflags cs ss
constexpr std::size_t CRASH_DUMP_REGISTER_COUNT = 20;

// Writes the dump of context to an open file; false when a write failed.
bool WriteCrashDump(int fd, const CrashContext& context);

// Reads back what a dump's header holds; false when the bytes are not a dump
// of this version.
struct CrashDumpHeader {
    std::uint32_t signal = 0;
    std::int32_t signalCode = 0;
    std::uint32_t exceptionCode = 0;
    std::uint32_t threadId = 0;
    std::uint64_t faultAddress = 0;
    std::uint32_t flags = 0;
    std::uint32_t processId = 0;
    std::int64_t time = 0;
};
bool ReadCrashDumpHeader(const unsigned char* bytes, std::size_t size, CrashDumpHeader& header);
