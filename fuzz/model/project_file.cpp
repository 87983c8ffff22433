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
#include "tests/model/objects/ProjectFixture.h"

#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any object stands for the document: the archive only asks whether there is one.
int g_document = 0;

std::vector<std::uint8_t> Save(CDvdProject& project)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
    SerializeProjectFile(ar, project);
    ar.Close();
    const auto n = static_cast<std::size_t>(file.GetLength());
    return std::vector<std::uint8_t>(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

std::vector<std::uint8_t> Graph(CDvdProject& project)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    project.Serialize(ar);
    ar.Close();
    const auto n = static_cast<std::size_t>(file.GetLength());
    return std::vector<std::uint8_t>(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

// -1 when the file read whole, else the archive exception's cause (or -2).
int Open(const std::uint8_t* data, std::size_t size, CDvdProject& project)
{
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try {
        CArchive ar(&file, CArchive::load);
        ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
        LoadProjectFile(ar, project);
        return -1;
    } catch (CArchiveException& e) {
        return e.m_cause;
    } catch (CFileException&) {
    } catch (CMemoryException&) {
    } catch (CInvalidArgException&) {
    }
    return -2;
}

void WriteSeed(const std::string& folder, const char* name, CDvdProject& project)
{
    const std::vector<std::uint8_t> bytes = Save(project);
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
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

// The font libraries (and Qt's font database over them) keep their caches
// until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libfreetype\nleak:libharfbuzz\nleak:QFontDatabase\nleak:QFontEngine\n"
           "leak:QFontCache\nleak:QFontconfigDatabase\nleak:libQt6Gui\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Settings and asset look-ups go to a private, empty home.
    static std::string home = "/tmp/fuzz_project_file_" + std::to_string(::getpid());
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    static QGuiApplication app(*argc, *argv);
    RegisterModelClasses();
    if (const char* folder = std::getenv("TQ_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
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
