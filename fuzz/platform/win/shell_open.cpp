// Feeds arbitrary bytes, as a later start would send them over the local
// socket, to the shell-open command parser: it must take one quoted path or
// refuse, never crash.
#include "platform/mfc/CStringQt.h"
#include "platform/win/CWinApp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CString path;
    if (ParseShellOpenCommand(FromQString(text), &path)) {
        // A taken path is one argument: no quote or line break survives.
        if (path.Find(u'"') >= 0 || path.Find(u'\n') >= 0 || path.IsEmpty())
            __builtin_trap();
    }
    return 0;
}
