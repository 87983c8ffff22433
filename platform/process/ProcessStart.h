#pragma once
// Starting another program for the user: a tool from the tools menu, a folder or a
// document to show. No command line is ever built for a shell, so nothing in the
// arguments (quotes, ';', '$( )', backticks) can run anything else.

#include "platform/mfc/CString.h"

#include <vector>

/// Starts file detached, with arguments as separate words and directory as its working
/// folder (null or empty: the caller's). An executable file (a path, or a name found on
/// PATH) runs with the arguments; another existing file or folder is handed to the
/// desktop's opener ("xdg-open") as its one argument, and the arguments are not used.
/// True when a program was started; false for an empty or unknown file, or a start that
/// failed (a missing working folder, an opener that is not installed).
bool ShellExecuteW(LPCTSTR file, const std::vector<CString>& arguments, LPCTSTR directory);

/// One program to run: its name (looked up on PATH) or path, then its arguments.
using ProgramCall = std::vector<CString>;

/// Runs the calls one after another on a thread of their own, each waited for
/// before the next starts, and returns at once. A call whose program is not
/// installed is left out. Answers how many calls will run.
int RunProgramsInOrder(std::vector<ProgramCall> calls);
