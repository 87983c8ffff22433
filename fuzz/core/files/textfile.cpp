// Reads fuzzed bytes as a text file: every line, the non-empty lines, then again after a
// rewind. Any encoding, mark and line-end mix must read without a fault.
#include "core/files/CTextFile.h"
#include "platform/mfc/CFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    CTextFile text(&file);
    CString line;
    std::size_t lines = 0;
    while (text.ReadLine(line))
        ++lines;
    // A rewind reads the same lines again.
    text.SeekToBegin();
    std::size_t again = 0;
    while (text.ReadLine(line))
        ++again;
    if (again != lines)
        __builtin_trap();
    text.SeekToBegin();
    while (text.ReadNonEmptyLine(line)) {
    }
    return 0;
}
