#pragma once
// Shared start-up and archive plumbing of the model fuzz targets: a private,
// empty home for settings and asset look-ups, the Qt application the targets
// that measure texts need, the model's classes registered, the seed-writing
// mode (TQ_FUZZ_WRITE_SEEDS=<folder>), and reading and writing object graphs
// through archives over memory.

#include "fuzz/FuzzFontLeaks.h"
#include "fuzz/FuzzScratch.h"
#include "model/objects/ModelClasses.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace modelfuzz {

using Bytes = std::vector<std::uint8_t>;

/// Points settings and asset look-ups at a private, empty home (the
/// process's scratch folder, removed at exit) and registers the model's
/// classes. Given argc and argv it first starts a Qt application on the
/// offscreen platform, for the targets whose texts are measured through the
/// drawing layer (fonts).
/// Returns the home.
inline const std::string& Start(const char* name, int* argc = nullptr, char*** argv = nullptr)
{
    const std::string& home = fuzzscratch::Folder(name);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    if (argc != nullptr && argv != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static QGuiApplication app(*argc, *argv);
    }
    RegisterModelClasses();
    return home;
}

/// With TQ_FUZZ_WRITE_SEEDS=<folder>: calls write(folder) and ends the
/// process; otherwise does nothing.
template <typename Write>
void WriteSeedsWhenAsked(Write&& write)
{
    if (const char* folder = std::getenv("TQ_FUZZ_WRITE_SEEDS")) {
        write(std::string(folder));
        std::exit(0);
    }
}

/// Writes size bytes at data to path; a file that cannot be written is left out.
inline void WriteFile(const std::string& path, const void* data, std::size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

/// Writes a seed to folder/name.
inline void WriteSeedFile(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    WriteFile(folder + "/" + name, bytes.data(), bytes.size());
}

/// The bytes write(ar) stores through an archive over memory.
template <typename Write>
Bytes StoreBytes(Write&& write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    const auto n = static_cast<std::size_t>(file.GetLength());
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

/// No guard around a load.
struct NoGuard {};

/// Runs read(ar) over an archive that loads data, inside a Guard made before
/// the archive (a load scope, say). Answers -1 when read returns, the cause of
/// an archive exception, or other for the class library's other exceptions.
template <typename Guard = NoGuard, typename Read>
int LoadBytes(const std::uint8_t* data, std::size_t size, int other, Read&& read)
{
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try {
        [[maybe_unused]] Guard guard;
        CArchive ar(&file, CArchive::load);
        read(ar);
        return -1;
    } catch (CArchiveException& e) {
        return e.m_cause;
    } catch (CFileException&) {
    } catch (CMemoryException&) {
    } catch (CInvalidArgException&) {
    }
    return other;
}

} // namespace modelfuzz
