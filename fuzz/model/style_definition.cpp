// Reads arbitrary text as a style definition the way the widget palette and
// drag and drop do: the first byte chooses the kind (menu template, button
// or drop-zone style), the rest is written as that file beside a small
// picture, loaded into its class and applied to fresh items and menus, then
// stored and read back. Nothing may crash, hang, leak or touch freed memory.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a few well-formed
// definitions there and exits (the seeds of fuzz/corpus/style_definition).

#include "StyleFuzzSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/styles/AppMessageBoxHook.h"
#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::string g_program;

struct Kind {
    const char* folder;
    const char* file;
};
constexpr Kind kKinds[3] = {{"templates", "fuzz.dmn"}, {"buttons", "fuzz.dbu"}, {"dropzones", "fuzz.ddz"}};

template <class T>
void RoundTrip(T& style)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        style.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    T read;
    CArchive ar(&file, CArchive::load);
    read.Serialize(ar);
}

void Exercise(int kind, const CAssetToken& token)
{
    if (kind == 0) {
        CStyleMenu style;
        style.Load(token);
        for (const int mode : {0, 1}) {
            CDvdMenu menu;
            menu.SetPAL(mode ? TRUE : FALSE);
            menu.SetDisplayMode(mode);
            style.ApplyTo(&menu);
            style.ApplyTo(&menu); // now with items: the question is answered Yes
        }
        CStyleMenu copy(style);
        copy.Assign(style);
        RoundTrip(copy);
        return;
    }
    std::unique_ptr<CStyleDropZone> style(kind == 1 ? new CStyleButton : new CStyleDropZone);
    style->Load(token);
    CDvdMenuButton button;
    button.SetButtonRect({10, 10, 50, 30});
    style->ApplyToButton(&button);
    CDvdMenuDropZone zone;
    style->ApplyToDropZone(&zone);
    style->GetIconImage(64, 48);
    if (kind == 1)
        RoundTrip(static_cast<CStyleButton&>(*style));
    else
        RoundTrip(*style);
}

void WriteSeeds(const std::string& folder)
{
    stylefuzz::WriteFile(folder + "/menu", std::string(1, '\0') +
                                               "[MENUDEF]\nname=M\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n"
                                               "[BKGND]\nasset=icon.png\n[OVERLAYCLR]\nclrpal0=102030\n"
                                               "clrsel1=0F0E0D0C\ncntract2=0F0F0F0F\n[DROPZONES]\nnum=1\n"
                                               "[DROPZONE1]\nstyle=\\dropzones\\z.ddz\nposx=10\nposy=10\n"
                                               "width=100\nheight=80\n[BUTTONS]\nnum=2\n[BUTTON1]\n"
                                               "style=\\buttons\\b.dbu\nposx=300\nposy=100\nwidth=80\nheight=30\n"
                                               "scheme=3\nrole=playall\n[BUTTON1:TEXT]\nvalue=Go\nposition=left\n"
                                               "[BUTTON2]\nposx=300\nposy=200\nwidth=80\nheight=30\nrole=next\n"
                                               "[BUTTON2:VISUAL]\nasset=icon.png\nscale=1.5\n[TEXTS]\nnum=1\n"
                                               "[TEXT1]\nposx=360\nposy=40\n[TEXT1:TEXT]\nvalue=Title\nfont=Arial\n"
                                               "ptsize=30\nbold=true\njustify=center\ncolor=FF102030\n");
    stylefuzz::WriteFile(folder + "/button", std::string(1, '\1') +
                                                 "[BTNDEF]\nname=Btn\n[ICON]\nasset=icon.png\n[WIDGET]\n"
                                                 "asset=\\shapes\\s.dsh\n[VISUAL]\nasset=icon.png\nscale=0.75\n"
                                                 "offsetx=5\noffsety=-5\n[SIZE]\nwidth=60\nheight=24\n[TEXT]\n"
                                                 "value=Play\nposition=right\noffsetx=3\nincludehl=TRUE\n");
    stylefuzz::WriteFile(folder + "/zone", std::string(1, '\2') +
                                               "[DZDEF]\nname=Zone\n[ICON]\nasset=icon.png\n[VISUAL]\n"
                                               "asset=icon.png\n[SIZE]\nwidth=120\nheight=80\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_program = stylefuzz::Start("fuzz_style_definition", argc, argv);
    SetAppMessageBoxHook([](const CString&, UINT, UINT) { return AppMessageBoxAnswer::kYes; });
    if (const char* folder = std::getenv("TQ_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int kind = data[0] % 3;
    const Kind& k = kKinds[kind];
    // A fresh read of the file every time: the cache would keep the last text.
    CAssetManager::Instance().Purge(false, true);
    stylefuzz::WriteFile(g_program + "/" + k.folder + "/" + k.file,
                         std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    Exercise(kind, CAssetToken(CString::FromUtf8(std::string("\\") + k.folder + "\\" + k.file)));
    return 0;
}
