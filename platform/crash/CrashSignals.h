#pragma once
// Catching faults: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on
// an alternate stack (so a stack overflow can still be reported), and a
// std::terminate handler for exceptions that leave a thread uncaught.

#include "platform/crash/CrashContext.h"

// Installs the handlers for the whole process and an alternate stack for the
// calling thread, and prepares what cannot be looked up safely inside a signal
// handler (time zone, user name, processor count). Calling it again replaces
// the filter.
void InstallCrashSignals(CrashFilterFn filter);

// The exception code a signal is reported as. faultAddress and stackPointer
// tell a stack overflow (a fault just below the stack pointer) from other
// access violations.
std::uint32_t CrashExceptionCode(int signal, int signalCode, std::uint64_t faultAddress,
                                 std::uint64_t stackPointer);

// Alternate signal stacks are per thread: a worker thread that wants its stack
// overflows reported holds one of these for its whole life.
class CrashThreadAltStack {
public:
    CrashThreadAltStack();
    ~CrashThreadAltStack();
    CrashThreadAltStack(const CrashThreadAltStack&) = delete;
    CrashThreadAltStack& operator=(const CrashThreadAltStack&) = delete;
    CrashThreadAltStack(CrashThreadAltStack&&) = delete;
    CrashThreadAltStack& operator=(CrashThreadAltStack&&) = delete;

private:
    void* m_stack = nullptr;
    bool m_installed = false;
};
