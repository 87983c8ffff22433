#pragma once
// One user command, one undo step: a command that reports several changes
// runs with the undo history suspended; every report still reaches every
// listener and marks the document, and one snapshot is taken after the
// last (or after a change the work reported to CGlobal directly), so one
// undo restores the project as it was before the command.

#include <functional>

/// Runs work with the history suspended. reports counts the reports the
/// work makes (the caller's report function adds one each); it is 0 before
/// and after. Without a bound project the work just runs.
void RunAsOneUndoStep(int& reports, const std::function<void()>& work);
