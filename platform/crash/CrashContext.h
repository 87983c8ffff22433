#pragma once
// What the crash handler knows about one fault: the signal, the exception code
// the report names it by, and the faulting thread's registers.

#include <cstdint>

// Exception codes of the report's description table. Linux faults are mapped
// onto them (see CrashExceptionCode) so one table names every kind of crash.
constexpr std::uint32_t CRASH_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr std::uint32_t CRASH_ACCESS_VIOLATION = 0xC0000005;
constexpr std::uint32_t CRASH_IN_PAGE_ERROR = 0xC0000006;
constexpr std::uint32_t CRASH_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr std::uint32_t CRASH_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr std::uint32_t CRASH_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr std::uint32_t CRASH_FLT_INEXACT_RESULT = 0xC000008F;
constexpr std::uint32_t CRASH_FLT_INVALID_OPERATION = 0xC0000090;
constexpr std::uint32_t CRASH_FLT_OVERFLOW = 0xC0000091;
constexpr std::uint32_t CRASH_FLT_UNDERFLOW = 0xC0000093;
constexpr std::uint32_t CRASH_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr std::uint32_t CRASH_INT_OVERFLOW = 0xC0000095;
constexpr std::uint32_t CRASH_PRIVILEGED_INSTRUCTION = 0xC0000096;
constexpr std::uint32_t CRASH_STACK_OVERFLOW = 0xC00000FD;
constexpr std::uint32_t CRASH_CPP_EXCEPTION = 0xE06D7363;  // std::terminate
constexpr std::uint32_t CRASH_FATAL_APP_EXIT = 0x40000015;  // abort(); not in the table

struct CrashContext {
    int signal = 0;      // 0 when std::terminate was called
    int signalCode = 0;  // si_code of the signal
    std::uint32_t exceptionCode = 0;
    bool hasFaultAddress = false;  // true for memory faults
    bool isWrite = false;          // the faulting access was a write
    std::uint64_t faultAddress = 0;
    int threadId = 0;

    // x86-64 general registers as saved at the fault (zero on other machines).
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
    std::uint64_t rbp = 0, rsp = 0, rip = 0;
    std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    std::uint64_t eflags = 0;
    std::uint16_t cs = 0;
    std::uint16_t ss = 0;
};

// Called with the fault on the faulting thread (on the alternate signal stack
// for signals). Must be async-signal-safe. Returns 0 to let the fault take its
// default course (the process dies by the signal, a debugger sees it) or 1 when
// the fault was handled and the process should end quietly.
using CrashFilterFn = int (*)(const CrashContext& context);
