// Fuzzes the picture loader that tells the format from the content: every
// format it detects (JPEG, PNG, GIF, TIFF, BMP, Photoshop, PCX, PNM, Targa)
// and the ones it refuses must answer a picture or the kit's exception.

#include "fuzz/platform/imaging/FuzzDecode.h"
#include "platform/imaging/PLAnyPicDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzDecode<PLAnyPicDecoder>(data, size);
}
