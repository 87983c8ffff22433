// Reads a tools file's bytes into a tool list the way the application reads
// "tools.cfg": only the class library's exceptions may come out, the list
// holds tools only, and whatever was read writes back and reads again equal.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a small tools file
// there and exits (the seed of fuzz/corpus/tools_cfg).
#include "ModelFuzzSupport.h"

#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Store(CToolList& list)
{
    return modelfuzz::StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
}

void Load(CToolList& list, const std::uint8_t* data, std::size_t size)
{
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try {
        CArchive ar(&file, CArchive::load, 4096);
        list.Serialize(ar);
    } catch (const CException&) {
        // The tools before the damage stay.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    modelfuzz::Start("fuzz_tools_cfg");
    modelfuzz::WriteSeedsWhenAsked([](const std::string& folder) {
        CToolList list;
        for (const char16_t* name : {u"Burn", u"Check"}) {
            auto* tool = new CTool;
            tool->SetName(name);
            tool->SetCommand(u"prog");
            tool->SetArguments(u"/d \"$VIDEO_TS\" $OUTDIR");
            list.AddTail(tool);
        }
        modelfuzz::WriteSeedFile(folder, "two_tools", Store(list));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    CToolList list;
    Load(list, data, size);
    for (POSITION p = list.GetHeadPosition(); p;) {
        CTool* tool = list.GetNextTool(p);
        if (!tool->IsKindOf(RUNTIME_CLASS(CTool)))
            std::abort();
        (void)tool->GetName();
        (void)tool->ExpandArguments();
    }
    const std::vector<std::uint8_t> first = Store(list);
    CToolList again;
    Load(again, first.data(), first.size());
    if (again.GetCount() != list.GetCount() || Store(again) != first)
        std::abort();
    return 0;
}
