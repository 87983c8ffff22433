// Reads a menu's object graph from arbitrary bytes the way a project reads
// it: the menu with its background, items (buttons, free texts, drop zones),
// button proxies, neighbours, forced buttons and targets, visuals and
// widgets. Only the class library's exceptions may come out; nothing may
// crash, leak or touch freed memory. A menu that reads is written back, read
// once more, copied, digested and has its items removed one by one.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a few well-formed
// menus there and exits (the seeds of fuzz/corpus/menu_graph).
#include "ModelFuzzSupport.h"

#include "core/md5/MD5.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CProjLoadScope.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Store(CDvdMenu& menu)
{
    return modelfuzz::StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&menu); });
}

// The menu read, or null; cause receives the archive exception's cause, -1
// when the graph read whole.
std::unique_ptr<CDvdMenu> Load(const std::uint8_t* data, std::size_t size, int& cause)
{
    std::unique_ptr<CDvdMenu> menu;
    cause = modelfuzz::LoadBytes<CProjLoadScope>(data, size, CArchiveException::none, [&](CArchive& ar) {
        // The root is read by the caller's hand, so the scope (which sweeps
        // what no list owns when it ends) leaves it to the caller.
        menu.reset(static_cast<CDvdMenu*>(ar.ReadObject(RUNTIME_CLASS(CDvdMenu))));
    });
    if (cause != -1)
        menu.reset();
    return menu;
}

void WriteSeed(const std::string& folder, const char* name, CDvdMenu& menu)
{
    modelfuzz::WriteSeedFile(folder, name, Store(menu));
}

void WriteSeeds(const std::string& folder)
{
    {
        CDvdMenu empty;
        WriteSeed(folder, "empty.bin", empty);
    }
    {
        // Buttons that jump to each other's proxies and name each other as
        // neighbours, forced roles, a text, a drop zone and guides.
        CDvdMenu menu;
        menu.SetName(u"Main");
        menu.SetDisplayMode(3);
        CDvdMenuButton prototype;
        prototype.SetButtonRect({10, 10, 90, 50});
        auto* a = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
        prototype.SetButtonRect({110, 10, 190, 50});
        auto* b = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
        a->SetTarget(b->GetTargetProxy());
        b->SetTarget(&menu);
        a->SetNeighbour(CDvdMenuButton::DIR_RIGHT, b);
        b->SetNeighbour(CDvdMenuButton::DIR_LEFT, a);
        b->GetText().SetText(u"Play");
        b->SetTextVisible(TRUE);
        CDvdMenuText text;
        menu.AddItem(&text, 0);
        CDvdMenuDropZone zone;
        menu.AddItem(&zone, -1);
        menu.SetForcedSelectButton(b);
        menu.SetForcedActivateButton(b);
        menu.SetReturnTarget(a->GetTargetProxy());
        CDWordArray guides;
        guides.Add(100);
        menu.SetGuides(false, guides);
        WriteSeed(folder, "menu.bin", menu);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Texts are measured through the drawing layer, which needs fonts.
    modelfuzz::Start("fuzz_menu_graph", argc, argv);
    modelfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    int cause = 0;
    std::unique_ptr<CDvdMenu> menu = Load(data, size, cause);
    if (!menu)
        return 0;
    const std::vector<std::uint8_t> again = Store(*menu);
    int second = 0;
    std::unique_ptr<CDvdMenu> reread = Load(again.data(), again.size(), second);
    // What the model writes it must read again; only the nesting limit may
    // differ.
    if (second != -1 && second != CArchiveException::genericException)
        __builtin_trap();
    std::unique_ptr<CDvdMenu> copy(static_cast<CDvdMenu*>(menu->Clone()));
    MD5 digest;
    copy->AddToDigest(digest);
    menu->HasActiveButtonTarget();
    for (int d = 0; d < 4 && menu->GetButtonCount(); ++d)
        menu->FindNeighbourButton(menu->GetButtonAt(0), d);
    menu->GetByteRate();
    for (int slot = 0; slot < menu->GetLinkSlotCount(); ++slot) {
        menu->GetLinkSlotName(slot);
        menu->GetLinkSlotTarget(slot);
    }
    // Rescaling items that a damaged file placed anywhere on a canvas of any
    // stored size.
    menu->SetDisplayMode(menu->GetDisplayMode() > 0 ? 0 : 1);
    menu->SetPAL(!menu->GetPAL());
    for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
        CDvdMenuObj* item = menu->GetNextItem(pos);
        item->HitTest(0, 0, TRUE);
        item->Resize(100, 100);
    }
    while (menu->GetItemCount())
        menu->RemoveItem(menu->GetItemAt(menu->GetFirstItemPosition()));
    return 0;
}
