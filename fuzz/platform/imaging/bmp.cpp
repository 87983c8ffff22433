// Fuzzes the BMP reader.

#include "fuzz/platform/imaging/FuzzDecode.h"
#include "platform/imaging/PLBmpDecoder.h"

// Decodes the input with PLBmpDecoder under FuzzDecode's pixel cap, absorbing only
// PLTextException.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzDecode<PLBmpDecoder>(data, size);
}
