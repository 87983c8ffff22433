// Feeds arbitrary bytes to the TGA reader: it must answer a picture or the
// kit's exception, never crash, hang or read outside the input.

#include "platform/imaging/PLTGADecoder.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PLTGADecoder decoder;
    // Large enough for every code path, small enough to keep runs fast.
    decoder.SetMaxPixels(4096LL * 1024LL);
    PLBmp bmp;
    try {
        decoder.MakeBmpFromMemory(data, size, &bmp, 32);
    } catch (const PLTextException&) {
    }
    return 0;
}
