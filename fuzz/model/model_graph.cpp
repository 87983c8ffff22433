// Reads a project object graph from arbitrary bytes the way a project reads
// its own: one root owner read in place, object references created by class
// name, lists that own their elements, embedded parts (remote keys, colours,
// a palette, a styled text) read in place. Only the class library's
// exceptions may come out; nothing may crash, leak or touch freed memory. A
// graph that reads is written back and read once more.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a few well-formed
// graphs there and exits (the seeds of fuzz/corpus/model_graph).
#include "ModelFuzzSupport.h"

#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/menus/CDvdText.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/objects/CProjLoadScope.h"
#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdPlayList.h"
#include "platform/mfc/CObList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// An owner of a list of project objects with one of each embedded part.
class CFuzzOwner : public CDvdTgtProjObj {
    DECLARE_SERIAL(CFuzzOwner)
public:
    CFuzzOwner() = default;
    ~CFuzzOwner() override
    {
        ProjArchive::DeleteOwnedList<CDvdProjObj>(m_children);
    }
    void Serialize(CArchive& ar) override
    {
        CDvdTgtProjObj::Serialize(ar);
        m_remote.Serialize(ar);
        m_color.Serialize(ar);
        m_palette.Serialize(ar);
        m_text.Serialize(ar);
        if (ar.IsStoring()) {
            ProjArchive::WriteList<CDvdProjObj>(ar, m_children);
            return;
        }
        ProjArchive::ReadOwnedList<CDvdProjObj>(ar, *this, m_children);
    }

    CDvdRemoteCtrl m_remote;
    CDvdColor m_color;
    CDvdColorPalette m_palette;
    CDvdText m_text;
    CPtrList m_children; // of CDvdProjObj, owned
};

IMPLEMENT_SERIAL(CFuzzOwner, CDvdTgtProjObj, 0)

std::vector<std::uint8_t> Store(CFuzzOwner& root)
{
    return modelfuzz::StoreBytes([&](CArchive& ar) { root.Serialize(ar); });
}

// The archive exception's cause, or -1 when the whole graph read.
int Load(CFuzzOwner& root, const std::uint8_t* data, std::size_t size)
{
    return modelfuzz::LoadBytes<CProjLoadScope>(data, size, CArchiveException::none,
                                                [&](CArchive& ar) { root.Serialize(ar); });
}

void WriteSeed(const std::string& folder, const char* name, CFuzzOwner& root)
{
    modelfuzz::WriteSeedFile(folder, name, Store(root));
}

void WriteSeeds(const std::string& folder)
{
    {
        CFuzzOwner empty;
        WriteSeed(folder, "empty.bin", empty);
    }
    {
        // Play lists ending in each other, a shared entry, remote keys, an
        // owner nested as an end target that lists its holder.
        CFuzzOwner root;
        auto* track = new CDvdTgtProjObj;
        track->SetName(u"Track 1");
        auto* a = new CDvdPlayList;
        auto* b = new CDvdPlayList;
        a->InsertAt(track, 0);
        b->InsertAt(track, 0);
        b->InsertAt(b, 1);
        a->SetTarget(b);
        b->SetTarget(a);
        auto* inner = new CFuzzOwner;
        auto* x = new CDvdTgtProjObj;
        x->SetTarget(inner);
        inner->m_children.AddTail(static_cast<CDvdProjObj*>(x));
        root.SetTarget(x);
        root.m_remote.SetKeyTarget(0, a);
        root.m_remote.SetKeyTarget(5, track);
        COLORREF colors[16] = {1, 2, 3};
        root.m_palette.SetPalette(colors, false);
        root.m_color.SetContrast(2, 7);
        root.m_text.SetText(u"Menu\r\nTitle");
        for (CDvdProjObj* child : {static_cast<CDvdProjObj*>(a), static_cast<CDvdProjObj*>(b),
                                   static_cast<CDvdProjObj*>(track), static_cast<CDvdProjObj*>(inner)})
            root.m_children.AddTail(child);
        WriteSeed(folder, "graph.bin", root);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Settings read by new styled texts go to a private, empty store.
    modelfuzz::Start("fuzz_model_graph");
    modelfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CFuzzOwner root;
    if (Load(root, data, size) != -1)
        return 0;
    const std::vector<std::uint8_t> again = Store(root);
    CFuzzOwner copy;
    // What the model writes it must read again; only the nesting limit may
    // differ, as objects dropped on the first read can move where the others
    // are first met.
    const int cause = Load(copy, again.data(), again.size());
    if (cause != -1 && cause != CArchiveException::genericException)
        __builtin_trap();
    return 0;
}
