#pragma once
// A product is written under a working name beside its own and takes its own
// name only when it is whole, so a stop, a failure or a crash leaves the file
// of that name as it was and no half file under it.

#include "platform/mfc/CString.h"

/// "<path>.part"; a path that names something other than a regular file (a
/// device, a pipe) is written in place and is its own working name.
CString WorkingFileName(const CString& path);
/// Renames the whole working file over path; false when that fails (the
/// working file is then removed). A path written in place needs nothing: true.
bool PublishWorkingFile(const CString& working, const CString& path);
/// Removes the working file of a product that is not whole, if any; never
/// path itself.
void RemoveWorkingFile(const CString& working, const CString& path);
