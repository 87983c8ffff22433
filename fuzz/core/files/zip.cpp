// Opens fuzzed bytes as a zip archive, lists it and reads every entry it names.
#include "core/files/CZipArchive.h"
#include "fuzz/FuzzScratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string& TempPath()
{
    static const std::string path = fuzzscratch::File("fuzz_zip", "input.zip", true);
    return path;
}

// Entries may claim any size; read at most this much of each.
constexpr long long kMaxRead = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(TempPath().c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    CZipArchive zip;
    if (zip.Open(AnsiToCString(TempPath())) != 0) {
        zip.GetError();
        return 0;
    }
    std::vector<CString> names;
    zip.GetFileList(names);
    zip.GetError();
    std::vector<char> buffer;
    for (const CString& name : names) {
        if (!zip.FileExists(name))
            continue;
        const long long length = zip.GetFileSize(name);
        if (length < 0)
            continue;
        buffer.resize(static_cast<std::size_t>(std::min(length, kMaxRead)));
        zip.ReadFile(name, buffer.data(), static_cast<int>(buffer.size()));
        zip.GetError();
    }
    zip.FileExists(u"styles\\Menu.ini");
    zip.Close();
    return 0;
}
