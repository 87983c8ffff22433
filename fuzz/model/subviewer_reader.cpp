// Reads arbitrary bytes as a SubViewer file (".sub") with its reader, then through the
// reader list as a text-list asset does. Nothing may crash, hang, leak or
// let an exception out.
#include "fuzz/model/SubtitleFuzzSupport.h"
#include "model/import/CSubViewerReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    subtitlefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return subtitlefuzz::RunReader<CSubViewerReader>(data, size, "sub");
}
