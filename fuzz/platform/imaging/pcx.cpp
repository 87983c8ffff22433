// Fuzzes the PCX reader.

#include "fuzz/platform/imaging/FuzzDecode.h"
#include "platform/imaging/PLPCXDecoder.h"

// Runs PLPCXDecoder through FuzzDecode, where exceptions other than PLTextException escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzDecode<PLPCXDecoder>(data, size);
}
