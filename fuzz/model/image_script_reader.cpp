// Reads arbitrary bytes as an image-list script (".sst" with colours 1-16,
// ".son" with 0-15) with both readers, then through the reader list as a
// text-list asset does; image entries make their tokens in a manager of the
// input's own. Nothing may crash, hang, leak or let an exception out.
#include "fuzz/model/SubtitleFuzzSupport.h"
#include "model/import/CImageScriptReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    subtitlefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > subtitlefuzz::kMaxInput)
        return 0;
    CAssetManager manager;
    const bool numberedFromZero = size > 0 && (data[0] & 1);
    const CString path = subtitlefuzz::WriteInput(data, size, numberedFromZero ? "son" : "sst");
    CImageScriptReader sst(u"sst", 530, 1);
    CImageScriptReader son(u"son", 531, 0);
    sst.SetAssetManager(&manager);
    son.SetAssetManager(&manager);
    subtitlefuzz::Drain(sst, path);
    subtitlefuzz::Drain(son, path);
    subtitlefuzz::ReadAsList(manager, path);
    return 0;
}
