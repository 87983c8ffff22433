// Feeds arbitrary bytes to the Photoshop reader: header, every layer and the
// composite. It must answer pictures or the kit's exception, never crash,
// hang or read outside the input.

#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLPSDDecoder.h"
#include "platform/imaging/PLTextException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PLMemSource source;
    if (source.Open(data, size) != PL_ERROK)
        return 0;
    PLPSDDecoder decoder;
    // Large enough for every code path, small enough to keep runs fast.
    decoder.SetMaxPixels(4096LL * 1024LL);
    PLBmp bmp;
    try {
        decoder.Open(&source);
        for (int i = 0; i < decoder.GetNumLayers(); ++i) {
            decoder.GetNextLayer(bmp);
            (void)decoder.GetLayerOffset();
            (void)decoder.GetLayerName();
        }
        decoder.GetImage(bmp);
    } catch (const PLTextException&) {
    }
    decoder.Close();
    return 0;
}
