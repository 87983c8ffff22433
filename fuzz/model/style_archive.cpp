// Reads a style from arbitrary archive bytes the way a drag-and-drop payload
// is read (an object of any style class, named by the bytes), writes it back
// and reads that again: both writings must be the same bytes. Only the class
// library's exceptions may come out of a read; nothing may crash, leak or
// touch freed memory, and a damaged count must never allocate for itself.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes one archived style of
// each class there and exits (the seeds of fuzz/corpus/style_archive).

#include "StyleFuzzSupport.h"

#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "model/styles/CStyleText.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Store(const CObject& style)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(&style);
    ar.Close();
    const auto n = static_cast<std::size_t>(file.GetLength());
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

std::unique_ptr<CStyle> Load(const std::uint8_t* data, std::size_t size)
{
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try {
        CArchive ar(&file, CArchive::load);
        return std::unique_ptr<CStyle>(static_cast<CStyle*>(ar.ReadObject(RUNTIME_CLASS(CStyle))));
    } catch (CArchiveException&) {
    } catch (CFileException&) {
    } catch (CMemoryException&) {
    } catch (CInvalidArgException&) {
    }
    return nullptr;
}

void WriteSeed(const std::string& folder, const char* name, const CObject& style)
{
    const Bytes bytes = Store(style);
    stylefuzz::WriteFile(folder + "/" + name, std::string(bytes.begin(), bytes.end()));
}

void WriteSeeds(const std::string& program, const std::string& folder)
{
    stylefuzz::WriteFile(program + "/templates/m.dmn",
                         "[MENUDEF]\nname=M\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n[BKGND]\nasset=icon.png\n"
                         "[OVERLAYCLR]\nclrpal0=102030\nclrsel1=0F0E0D0C\ncntract2=0F0F0F0F\n[DROPZONES]\nnum=1\n"
                         "[DROPZONE1]\nstyle=\\dropzones\\z.ddz\nposx=10\nposy=10\nwidth=100\nheight=80\n"
                         "[BUTTONS]\nnum=1\n[BUTTON1]\nstyle=\\buttons\\b.dbu\nposx=300\nposy=100\nwidth=80\n"
                         "height=30\nrole=prev\n[TEXTS]\nnum=1\n[TEXT1]\nposx=5\n[TEXT1:TEXT]\nvalue=T\n");
    CStyleMenu menu;
    menu.Load(CAssetToken(u"\\templates\\m.dmn"));
    WriteSeed(folder, "menu", menu);
    CStyleButton button;
    button.Load(CAssetToken(u"\\buttons\\b.dbu"));
    WriteSeed(folder, "button", button);
    CStyleDropZone zone;
    zone.Load(CAssetToken(u"\\dropzones\\z.ddz"));
    WriteSeed(folder, "zone", zone);
    CStyleText text;
    text.GetText().SetText(u"text");
    WriteSeed(folder, "text", text);
    WriteSeed(folder, "base", CStyle());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string program = stylefuzz::Start("fuzz_style_archive", argc, argv);
    if (const char* folder = std::getenv("TQ_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(program, folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    std::unique_ptr<CStyle> style = Load(data, size);
    if (!style)
        return 0;
    const Bytes once = Store(*style);
    std::unique_ptr<CStyle> again = Load(once.data(), once.size());
    if (!again)
        std::abort(); // what was written must read
    if (Store(*again) != once)
        std::abort(); // and read back the same
    return 0;
}
