// Reads arbitrary bytes as the favourite folders' file. Whatever is read
// (all of it, or what came before the damage) must write out and read back
// as the same list, and a list read from bytes the writer made must give the
// writer's bytes again.
#include "ui/editors/FavouritesFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<CString> paths;
    LoadFavourites(data, size, paths);
    for (const CString& path : paths)
        if (path.IsEmpty())
            __builtin_trap();
    const std::vector<BYTE> stored = StoreFavourites(paths);
    std::vector<CString> again;
    if (!LoadFavourites(stored.data(), stored.size(), again) || again != paths)
        __builtin_trap();
    if (StoreFavourites(again) != stored)
        __builtin_trap();
    return 0;
}
