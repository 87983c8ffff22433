// Reads fuzzed bytes as a project file's alias section (two string tables),
// writes what was read and reads it back, expecting the same pairs, then
// asks for aliases and resolves tokens against the map without searching
// the file system.
#include "assets/core/CAssetManager.h"
#include "assets/core/CAssetResolver.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool Load(CAssetResolver& resolver, BYTE* data, std::size_t size)
{
    try {
        CMemFile file(data, static_cast<UINT>(size));
        CArchive ar(&file, CArchive::load);
        resolver.Serialize(ar);
        return true;
    } catch (const CException&) {
        return false;
    }
}

std::vector<BYTE> Store(CAssetResolver& resolver)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        resolver.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The pairs without their order: a table read back lists the pairs of one
// bucket the other way round, as the class library's own maps do.
std::vector<std::pair<CString, CString>> Sorted(const CAliasTable& table)
{
    auto pairs = table.GetPairs();
    // By every unit: stored texts may hold NULs.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.View(), a.second.View()) < std::pair(b.first.View(), b.second.View());
    });
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The manager is never purged here, so nothing touches the folders.
    static CAssetManager* const manager = new CAssetManager;
    if (size > (1u << 20))
        return 0;
    std::vector<BYTE> input(data, data + size);
    CAssetResolver resolver(*manager);
    if (!Load(resolver, input.data(), input.size()))
        return 0;

    std::vector<BYTE> stored = Store(resolver);
    CAssetResolver again(*manager);
    if (!Load(again, stored.data(), stored.size()))
        __builtin_trap();
    if (Sorted(again.GetFolderToAlias()) != Sorted(resolver.GetFolderToAlias()) ||
        Sorted(again.GetAliasToFolder()) != Sorted(resolver.GetAliasToFolder()))
        __builtin_trap();

    for (const auto& [folder, alias] : resolver.GetFolderToAlias().GetPairs()) {
        CString found;
        const int code = resolver.GetAlias(folder, found);
        if (code != 0 && code != TOO_MANY_FOLDERS)
            __builtin_trap();
        CString file;
        CString member;
        resolver.Resolve(CAssetToken(alias + u"x.png"), file, member, false);
    }
    CString alias;
    if (resolver.GetAlias(u"/fuzz/new/", alias) == 0 && alias.Find(u"\\proj\\") != 0)
        __builtin_trap();
    std::vector<CAssetToken> tokens;
    resolver.RegisterFile(u"/fuzz/new/a.png", alias, &tokens);
    return 0;
}
