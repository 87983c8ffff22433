// Feeds arbitrary bytes to the shell namespace's readers: with an even first
// byte the rest is a mount table, with an odd one it is an item identifier
// list (bounded by its block). Volumes must have absolute mount points and
// a path read from a list never steps outside its root.
#include "platform/shell/ShellNamespace.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        for (const ShellVolume& volume : ParseMountInfo(text, "/nonexistent"))
            if (volume.mountPoint.empty() || volume.mountPoint[0] != '/')
                __builtin_trap();
    } else {
        const BYTE* list = data + 1;
        const std::size_t bytes = size - 1;
        if (bytes < 2)  // a block holds at least its terminator
            return 0;
        if (ILGetSize(list, bytes) > bytes + 2)
            __builtin_trap();
        const std::string path = PathFromIDList(list, bytes);
        if (!path.empty() && (path[0] != '/' || path.find("/../") != std::string::npos))
            __builtin_trap();
        ILGetCount(list, bytes);
    }
    return 0;
}
