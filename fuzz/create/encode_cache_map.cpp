// The encode cache's map file: whatever "cache.map" holds, reading it never
// fails or crashes, lookups answer, and a map that was read is written and
// read back with the same entries.

#include "create/pipeline/CEncodeCache.h"
#include "fuzz/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = fuzzscratch::Folder("fuzz_encode_cache_map", true) + "/";
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string map = Folder() + "cache.map";
    if (std::FILE* out = std::fopen(map.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    const CString folder = CString::FromUtf8(Folder());
    INT_PTR count = 0;
    {
        CEncodeCache cache(folder);
        count = cache.GetMap().GetCount();
        CString path;
        cache.Lookup(u"ab", 0, path, true);
        cache.Lookup(u"/media/film.mpg", 1, path, true, u"identity");
        std::set<CString> used;
        cache.GetUsedPaths(used);
        MakeUniqueFileName(u"/media/film.mpv", used);
        if (!cache.Save())
            std::abort();
    }
    CEncodeCache again(folder);
    if (again.GetMap().GetCount() != count)
        std::abort();
    again.Save();
    return 0;
}
