// Arbitrary text as a shape definition (".dsh") loaded into a widget the way a button or
// drop-zone style loads its shape: beside the shipped shapes' pictures, so the roles the
// text names lead to real pictures. Every role is fitted into a picture, the widget is
// copied, assigned and stored, and what is read back has the same digest. Nothing may
// crash, hang, leak or touch freed memory. The corpus is the shipped shapes.

#include "StyleFuzzSupport.h"

#include "core/md5/MD5.h"
#include "model/menus/CVisualSource.h"
#include "model/menus/CWidget.h"
#include "platform/mfc/CArchive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string g_shape;

std::string Digest(const CWidget& widget)
{
    MD5 digest;
    widget.AddToDigest(digest);
    digest.finalize();
    return digest.hex_digest();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string program = stylefuzz::Start("fuzz_shape_definition", argc, argv);
    // The shipped shapes' pictures, so the shipped definitions load whole.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TQ_FUZZ_SOURCE_DIR "/resources/shapes", ec))
        if (entry.path().extension() != ".dsh")
            std::filesystem::copy_file(entry.path(), program + "/shapes/" + entry.path().filename().string(), ec);
    g_shape = program + "/shapes/fuzz.dsh";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    // A fresh read of the file every time: the cache would keep the last text.
    CAssetManager::Instance().Purge(false, true);
    stylefuzz::WriteFile(g_shape, std::string(reinterpret_cast<const char*>(data), size));

    CWidget widget;
    const CAssetToken token(u"\\shapes\\fuzz.dsh");
    const int status = widget.Load(token);
    if (status == 0 && widget.IsEmpty())
        __builtin_trap();
    for (int role = 0; role < CWidget::ROLE_COUNT; ++role)
        FitSourcePicture(widget.GetRole(role), 48, 36);
    widget.GetIconBitmap(64, 48);

    const CWidget copy(widget);
    CWidget assigned;
    assigned.Assign(copy);
    if (Digest(copy) != Digest(widget) || Digest(assigned) != Digest(widget))
        __builtin_trap();

    const modelfuzz::Bytes stored = modelfuzz::StoreBytes([&](CArchive& ar) { assigned.Serialize(ar); });
    CWidget read;
    modelfuzz::LoadBytes(stored.data(), stored.size(), 0, [&](CArchive& ar) { read.Serialize(ar); });
    if (read.GetName() != widget.GetName() || Digest(read) != Digest(widget))
        __builtin_trap();
    return 0;
}
