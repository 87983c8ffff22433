#include "platform/crash/CrashSignals.h"

#include "platform/crash/CrashSystem.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

std::atomic<CrashFilterFn> g_filter{nullptr};
std::terminate_handler g_previousTerminate = nullptr;

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Room for the report writer's frames; its large buffers are static.
constexpr std::size_t ALT_STACK_SIZE = 256 * 1024;

// A fault this close below the stack pointer is taken for a stack overflow.
constexpr std::uint64_t STACK_OVERFLOW_REACH = 64 * 1024;

void FillRegisters(const ucontext_t& uc, CrashContext& c)
{
#if defined(__x86_64__)
    const greg_t* g = uc.uc_mcontext.gregs;
    c.rax = std::uint64_t(g[REG_RAX]);
    c.rbx = std::uint64_t(g[REG_RBX]);
    c.rcx = std::uint64_t(g[REG_RCX]);
    c.rdx = std::uint64_t(g[REG_RDX]);
    c.rsi = std::uint64_t(g[REG_RSI]);
    c.rdi = std::uint64_t(g[REG_RDI]);
    c.rbp = std::uint64_t(g[REG_RBP]);
    c.rsp = std::uint64_t(g[REG_RSP]);
    c.rip = std::uint64_t(g[REG_RIP]);
    c.r8 = std::uint64_t(g[REG_R8]);
    c.r9 = std::uint64_t(g[REG_R9]);
    c.r10 = std::uint64_t(g[REG_R10]);
    c.r11 = std::uint64_t(g[REG_R11]);
    c.r12 = std::uint64_t(g[REG_R12]);
    c.r13 = std::uint64_t(g[REG_R13]);
    c.r14 = std::uint64_t(g[REG_R14]);
    c.r15 = std::uint64_t(g[REG_R15]);
    c.eflags = std::uint64_t(g[REG_EFL]);
    // cs, gs, fs and (on newer kernels) ss packed 16 bits each.
    const auto segments = std::uint64_t(g[REG_CSGSFS]);
    c.cs = std::uint16_t(segments & 0xFFFF);
    c.ss = std::uint16_t(segments >> 48);
#else
    (void)uc;
    (void)c;
#endif
}

bool FaultWasWrite(const ucontext_t& uc)
{
#if defined(__x86_64__)
    // Bit 1 of the page-fault error code is set for writes.
    return (uc.uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)uc;
    return false;
#endif
}

void LetDefaultActionEnd(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Still blocked while the handler runs: the signal is delivered, with its
    // default action, as soon as the handler returns. A hardware fault would
    // also repeat by itself when the instruction runs again.
    raise(signal);
}

void OnCrashSignal(int signal, siginfo_t* info, void* raw)
{
    const int savedErrno = errno;
    const auto& uc = *static_cast<const ucontext_t*>(raw);
    CrashContext c;
    c.signal = signal;
    c.signalCode = info->si_code;
    c.threadId = CrashThreadId();
    FillRegisters(uc, c);
    // Only faults the kernel raised carry an address; a signal sent by kill does not.
    if ((signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0) {
        c.hasFaultAddress = true;
        c.faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
        c.isWrite = signal == SIGSEGV && FaultWasWrite(uc);
    }
    c.exceptionCode = CrashExceptionCode(signal, info->si_code,
                                         c.faultAddress, c.rsp);
    const CrashFilterFn filter = g_filter.load();
    const int result = filter ? filter(c) : 0;
    if (result == 1)
        _exit(128 + signal);
    LetDefaultActionEnd(signal);
    errno = savedErrno;
}

[[noreturn]] void OnTerminate()
{
    ucontext_t uc;
    CrashContext c;
    if (getcontext(&uc) == 0)
        FillRegisters(uc, c);
    c.exceptionCode = CRASH_CPP_EXCEPTION;
    c.threadId = CrashThreadId();
    const CrashFilterFn filter = g_filter.load();
    if (filter && filter(c) == 1)
        _exit(128 + SIGABRT);
    // The standard handler names the exception on standard error, then aborts.
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

void* MapAltStack()
{
    void* stack = mmap(nullptr, ALT_STACK_SIZE, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return stack == MAP_FAILED ? nullptr : stack;
}

bool ThreadHasAltStack()
{
    stack_t current;
    return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

bool UseAltStack(void* stack)
{
    stack_t alt = {};
    alt.ss_sp = stack;
    alt.ss_size = ALT_STACK_SIZE;
    return sigaltstack(&alt, nullptr) == 0;
}

}  // namespace

std::uint32_t CrashExceptionCode(int signal, int signalCode, std::uint64_t faultAddress,
                                 std::uint64_t stackPointer)
{
    switch (signal) {
    case SIGSEGV:
        if (signalCode > 0 && faultAddress + STACK_OVERFLOW_REACH >= stackPointer &&
            faultAddress < stackPointer + 256)
            return CRASH_STACK_OVERFLOW;
        return CRASH_ACCESS_VIOLATION;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? CRASH_DATATYPE_MISALIGNMENT : CRASH_IN_PAGE_ERROR;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return CRASH_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return CRASH_INT_OVERFLOW;
        case FPE_FLTDIV: return CRASH_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return CRASH_FLT_OVERFLOW;
        case FPE_FLTUND: return CRASH_FLT_UNDERFLOW;
        case FPE_FLTRES: return CRASH_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return CRASH_ARRAY_BOUNDS_EXCEEDED;
        default: return CRASH_FLT_INVALID_OPERATION;
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? CRASH_PRIVILEGED_INSTRUCTION
                                                                    : CRASH_ILLEGAL_INSTRUCTION;
    case SIGABRT:
        return CRASH_FATAL_APP_EXIT;
    default:
        return 0;
    }
}

void InstallCrashSignals(CrashFilterFn filter)
{
    CrashPrepareSystem();
    g_filter.store(filter);

    static void* mainAltStack = nullptr;
    if (!ThreadHasAltStack()) {
        if (!mainAltStack)
            mainAltStack = MapAltStack();
        if (mainAltStack)
            UseAltStack(mainAltStack);
    }

    struct sigaction action = {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second crash signal on the same thread while the report is written is
    // held back; a real fault then ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int signal : CRASH_SIGNALS)
        sigaddset(&action.sa_mask, signal);
    for (int signal : CRASH_SIGNALS)
        sigaction(signal, &action, nullptr);

    const std::terminate_handler previous = std::set_terminate(OnTerminate);
    if (previous != OnTerminate)
        g_previousTerminate = previous;
}

CrashThreadAltStack::CrashThreadAltStack()
{
    if (ThreadHasAltStack())
        return;
    m_stack = MapAltStack();
    if (m_stack)
        m_installed = UseAltStack(m_stack);
}

CrashThreadAltStack::~CrashThreadAltStack()
{
    if (m_installed) {
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    if (m_stack)
        munmap(m_stack, ALT_STACK_SIZE);
}
