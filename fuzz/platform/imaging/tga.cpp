// Fuzzes the TGA reader.

#include "fuzz/platform/imaging/FuzzDecode.h"
#include "platform/imaging/PLTGADecoder.h"

// Gives each input its own PLTGADecoder, built and dropped inside FuzzDecode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzDecode<PLTGADecoder>(data, size);
}
