// Reads a tools file's bytes into a tool list the way the application reads
// "tools.cfg": only the class library's exceptions may come out, the list
// holds tools only, and whatever was read writes back and reads again equal.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a small tools file
// there and exits (the seed of fuzz/corpus/tools_cfg).
#include "model/objects/ModelClasses.h"
#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::uint8_t> Store(CToolList& list)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    const auto n = static_cast<std::size_t>(file.GetLength());
    return std::vector<std::uint8_t>(file.GetBufferPtr(), file.GetBufferPtr() + n);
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
    static std::string home = "/tmp/fuzz_tools_cfg_" + std::to_string(::getpid());
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    RegisterModelClasses();
    if (const char* folder = std::getenv("TQ_FUZZ_WRITE_SEEDS")) {
        CToolList list;
        for (const char16_t* name : {u"Burn", u"Check"}) {
            auto* tool = new CTool;
            tool->SetName(name);
            tool->SetCommand(u"prog");
            tool->SetArguments(u"/d \"$VIDEO_TS\" $OUTDIR");
            list.AddTail(tool);
        }
        const std::vector<std::uint8_t> bytes = Store(list);
        CFile out(CString::FromUtf8(std::string(folder) + "/two_tools"), CFile::modeCreate | CFile::modeWrite);
        out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        std::exit(0);
    }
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
