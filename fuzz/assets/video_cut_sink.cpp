// Runs fuzzed bytes as an MPEG video elementary stream through CVideoCutSink, once in one
// block and once in blocks of the sizes the input gives. Both must hand on the same bytes:
// a start of the input, with or without a sequence end code after it.
#include "assets/mpeg/CVideoCutSink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class CollectingSink : public CStreamSink {
public:
    bool Open() override
    {
        bytes.clear();
        return true;
    }
    bool Write(const void* data, int count) override
    {
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + count);
        return true;
    }
    bool Close() override { return true; }

    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Cut(int pictures, const std::uint8_t* data, std::size_t size,
                              const std::vector<int>& blocks)
{
    CollectingSink out;
    CVideoCutSink cut(pictures, &out);
    if (!cut.Open())
        std::abort();
    std::size_t at = 0;
    for (std::size_t i = 0; at < size; ++i) {
        const std::size_t want = blocks.empty() ? size : static_cast<std::size_t>(blocks[i % blocks.size()]);
        const std::size_t count = std::min(want, size - at);
        if (!cut.Write(data + at, static_cast<int>(count)))
            std::abort();
        at += count;
    }
    if (!cut.Close())
        std::abort();
    return out.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Byte 0: the pictures kept; bytes 1-3: block sizes (1 to 256).
    const int pictures = data[0] % 64;
    const std::vector<int> blocks = {data[1] + 1, data[2] + 1, data[3] + 1};
    data += 4;
    size -= 4;
    const std::vector<std::uint8_t> whole = Cut(pictures, data, size, {});
    if (Cut(pictures, data, size, blocks) != whole)
        std::abort();
    static constexpr std::uint8_t kEnd[4] = {0, 0, 1, 0xB7};
    std::size_t kept = whole.size();
    if (kept > size || !std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept), data)) {
        if (kept < 4 || !std::equal(whole.end() - 4, whole.end(), kEnd))
            std::abort();
        kept -= 4;
        if (kept > size || !std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept), data))
            std::abort();
    }
    return 0;
}
