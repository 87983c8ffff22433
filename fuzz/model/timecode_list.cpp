// Reads arbitrary bytes as a chapter time-code list with the importer, then
// through the importer list as the chapter import does. Nothing may crash,
// hang, leak or let an exception out but the file layer's own.
#include "fuzz/model/SubtitleFuzzSupport.h"
#include "model/import/CTextImporter.h"
#include "model/import/CTimeCodeImporter.h"

namespace {

void ReadAll(CTextImporter& importer)
{
    double seconds = 0.0;
    CString text;
    while (importer.ReadNext(seconds, text)) {
    }
    importer.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    subtitlefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > subtitlefuzz::kMaxInput)
        return 0;
    const CString path = subtitlefuzz::WriteInput(data, size, (size > 0 && (data[0] & 1)) ? "txt" : "lst");
    CTimeCodeImporter importer;
    if (importer.Open(path))
        ReadAll(importer);
    if (CTextImporter* found = GetTextImporterList().FindImporter(path))
        ReadAll(*found);
    return 0;
}
