// Feeds arbitrary bytes, as a later start would send them over the local
// socket, to the shell-open command parser: it must take one path or refuse,
// never crash; a taken path travels back through its escapes unchanged, and
// only commands under 520 units are accepted.
#include "platform/mfc/CStringQt.h"
#include "platform/win/CWinApp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CString command = FromQString(text);
    CString path;
    if (ParseShellOpenCommand(command, &path)) {
        if (path.IsEmpty())
            __builtin_trap();
        // The made command is one line and reads back as the same path.
        const CString made = MakeShellOpenCommand(path);
        CString again;
        if (made.Find(u'\n') >= 0 || made.Find(u'\r') >= 0 || !ParseShellOpenCommand(made, &again) || again != path)
            __builtin_trap();
    }
    if (IsShellCommandAccepted(command) != (command.GetLength() < 520))
        __builtin_trap();
    return 0;
}
