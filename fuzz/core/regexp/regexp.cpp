// Compiles a fuzzed pattern and matches it against a fuzzed subject.
// Input: the pattern's bytes, a NUL byte, the subject's bytes (both 8-bit
// text: UTF-8, else Windows-1252).

#include "core/regexp/CRegExp.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (re::RegSetErrorSink(&Quiet), true);
    (void)quiet;

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const CString pattern = AnsiToCString(bytes.substr(0, split));
    const CString subject = split == std::string_view::npos ? CString() : AnsiToCString(bytes.substr(split + 1));

    try {
        CRegExp exp(pattern);
        if (exp.Match(subject)) {
            int length = 0;
            while (LPCTSTR(subject)[length] != 0)
                ++length;
            if (exp.GetMatchEnd(0) < 0)
                __builtin_trap();
            // Every slot lies inside the subject.
            for (int i = 0; i < 64; ++i) {
                if (exp.GetMatchEnd(i) > length || exp.GetMatch(i).GetLength() > length)
                    __builtin_trap();
            }
        }
    } catch (const CRegExpException& e) {
        if (e.GetCode() >= 0)
            __builtin_trap();
    }
    return 0;
}
