// Reads whole project files from arbitrary bytes the way the document opens
// them: the file header, the folder-alias tables, then the project graph,
// read into a fresh project that replaces the open one only when all of it
// was read. Only the class library's exceptions may come out; nothing may
// crash, leak or touch freed memory. A project that reads is validated,
// sized, has every track copied, and its graph must write, read and write
// again to the same bytes.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a few well-formed
// project files there and exits (the seeds of fuzz/corpus/project_file).
#include "ModelFuzzSupport.h"
#include "tests/model/objects/ProjectFixture.h"

#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Any object stands for the document: the archive only asks whether there is one.
int g_document = 0;

std::vector<std::uint8_t> Save(CDvdProject& project)
{
    return modelfuzz::StoreBytes([&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
        SerializeProjectFile(ar, project);
    });
}

std::vector<std::uint8_t> Graph(CDvdProject& project)
{
    return modelfuzz::StoreBytes([&](CArchive& ar) { project.Serialize(ar); });
}

// -1 when the file read whole, else the archive exception's cause (or -2).
int Open(const std::uint8_t* data, std::size_t size, CDvdProject& project)
{
    return modelfuzz::LoadBytes(data, size, -2, [&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
        LoadProjectFile(ar, project);
    });
}

void WriteSeed(const std::string& folder, const char* name, CDvdProject& project)
{
    modelfuzz::WriteSeedFile(folder, name, Save(project));
}

void WriteSeeds(const std::string& folder)
{
    {
        CDvdProject empty;
        WriteSeed(folder, "empty.bin", empty);
    }
    {
        CDvdProject project;
        projectfixture::Build(project, CAssetToken(), CAssetToken());
        WriteSeed(folder, "full.bin", project);
    }
    {
        CDvdProject project;
        projectfixture::Build(project, CAssetToken(), CAssetToken(), projectfixture::Shape{1, 4, 2, 3, 3, 0, 0, 1});
        project.GetTrackAt(1)->MoveSubpicStream(0, 5);
        WriteSeed(folder, "small.bin", project);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    modelfuzz::Start("fuzz_project_file", argc, argv);
    modelfuzz::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    CDvdProject project;
    if (Open(data, size, project) != -1)
        return 0;
    CStringList warnings;
    CStringList errors;
    project.Validate(warnings, errors);
    project.GetEstimatedSize();
    for (POSITION pos = project.GetFirstTrackPosition(); pos;) {
        auto* track = static_cast<CDvdTrack*>(project.GetNextProjObj(pos));
        std::unique_ptr<CDvdProjObj> copy(track->Clone());
        for (int slot = 0; slot < track->GetLinkSlotCount(); ++slot)
            track->GetLinkSlotName(slot);
        track->GetByteRate();
        track->GetDuration();
    }
    const std::vector<std::uint8_t> first = Save(project);
    CDvdProject reread;
    const int cause = Open(first.data(), first.size(), reread);
    // What the model writes it must read again; only the nesting limit may
    // differ.
    if (cause == CArchiveException::genericException)
        return 0;
    // The alias tables keep the class library's map order, which a read and
    // a write reverse within a bucket: the graph is what must stay the same.
    if (cause != -1 || Graph(reread) != Graph(project))
        __builtin_trap();
    return 0;
}
