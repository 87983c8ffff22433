// Feeds arbitrary bytes as a CF_HDROP block (as a drop from another program
// delivers it) to DragQueryFile: counts and paths must stay inside the block,
// and a buffer too small must never receive a cut path.
#include "platform/win/WinClipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block)
        return 0;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    const UINT count = DragQueryFile(block, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count && i < 64; ++i) {
        const UINT length = DragQueryFile(block, i, nullptr, 0);
        std::vector<TCHAR> small(length > 0 ? length : 1, u'x');
        DragQueryFile(block, i, small.data(), UINT(small.size()));
        if (length > 0 && small[0] != 0)
            __builtin_trap();  // a cut path was copied
        std::vector<TCHAR> exact(std::size_t(length) + 1);
        if (DragQueryFile(block, i, exact.data(), UINT(exact.size())) != length || exact[length] != 0)
            __builtin_trap();
    }
    GlobalFree(block);
    return 0;
}
