#pragma once
// The crash handler: on the first fault of the process (a fatal signal or an
// exception that reaches std::terminate) it writes the text report
// "ERRORLOG.TXT" and the dump "CRASH.DMP" beside the program, then starts the
// report program "CrashRpt" from the program folder unless a debugger is
// attached. When the program folder is not writable both files go to the
// data folder instead.

#include "platform/crash/CrashContext.h"

#include <cstdint>

// Installs the handler for the whole process. Call it first thing in main,
// before any other work, from the main thread.
void InstallCrashHandler();

// The folder used in place of the program's own folder for the report, the
// dump and the report program (tests, relocated installs). Null or empty goes
// back to the program's folder. Call before any fault can happen.
void SetCrashReportFolder(const char* folder);

// The folder the report goes to when the first one is not writable; by
// default the data folder ($XDG_DATA_HOME, else ~/.local/share, plus
// "Mirolan/Thornquaile/"), created level by level when needed.
void SetCrashFallbackFolder(const char* folder);

// Writes the report for one fault. Only the first call of the process acts;
// a fault on another thread while the report is being written waits (up to
// 30 seconds) for it to finish, then returns 0 without writing anything.
// Returns 1 when the report program was started, else 0.
int CrashFilter(const CrashContext& context);

// The report's name for an exception code ("an Access Violation").
const char* CrashExceptionDescription(std::uint32_t code);
