/*
 * Keeps one failed path per thread and turns status codes into names; each row of
 * VARNEL_ERROR_TABLE becomes one switch case, so a new code needs just its row.
 */
#include "varnel/VarnelError.h"

namespace {

thread_local std::string failedFile;

} // namespace

void VarnelNoteFailedFile(const std::string& path)
{
    failedFile = path;
}

const std::string& VarnelFailedFile()
{
    // The reference shows later notes and clears on this thread, so copy the string to keep a
    // name.
    return failedFile;
}

void VarnelClearFailedFile()
{
    failedFile.clear();
}

const std::string& VarnelErrorName(int code, std::string& text)
{
    switch (code) {
#define VARNEL_NAME_CASE(value, name) \
    case (value): text = #name; return text;
        VARNEL_ERROR_TABLE(VARNEL_NAME_CASE)
#undef VARNEL_NAME_CASE
    default:
        break;
    }
    text = "Unknown Error: " + std::to_string(code);
    return text;
}
