// Parses fuzzed bytes as INI text from a buffer and from a file, then looks up every name of
// every section read.
#include "core/files/CIniFile.h"
#include "fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void LookUpEverything(CIniFile& ini)
{
    for (const CString& section : ini.GetSectionNames()) {
        const int count = ini.GetNameCount(section);
        if (count < 0)
            __builtin_trap();
        ini.GetValue(section, u"Shape");
        ini.GetValueInt(section, u"x");
        ini.GetValueDouble(section, u"y");
    }
    ini.GetValue(u"MENUDEF", u"Shape");
}

const std::string& TempPath()
{
    static const std::string path = fuzzscratch::File("fuzz_ini", "input.ini", true);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CIniFile fromBuffer;
    fromBuffer.ParseBuffer(data, static_cast<int>(size));
    LookUpEverything(fromBuffer);

    std::FILE* out = std::fopen(TempPath().c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    CIniFile fromFile;
    fromFile.SetPath(AnsiToCString(TempPath()));
    if (!fromFile.ReadFile())
        __builtin_trap();
    LookUpEverything(fromFile);
    // Both routes split lines alike, so they hold the same sections.
    if (fromFile.GetSectionNames() != fromBuffer.GetSectionNames())
        __builtin_trap();
    return 0;
}
