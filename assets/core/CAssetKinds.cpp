/*
 * Maps a file extension to the factories that build its asset, from one process-wide list kept in
 * rank order. The first call of either public function fills the list with the built-in kinds and
 * sorts it. Later registrations are inserted at their rank, and a lookup copies out the first
 * match, all under the table's mutex.
 */
#include "assets/core/CAssetKinds.h"

#include "core/files/CPathString.h"

#include <algorithm>
#include <mutex>

namespace {

struct KindTable {
    std::mutex lock; // guards kinds; registration may come from any thread at start-up
    std::vector<CAssetKind> kinds;
};

KindTable& Table()
{
    // Initialised once even when several threads arrive together, so filling needs no lock. The
    // table is not deleted, so it stays usable during static destruction.
    static KindTable* const table = [] {
        auto* made = new KindTable;
        AddImageAssetKinds(made->kinds);
        AddMpegAssetKinds(made->kinds);
        AddAudioAssetKinds(made->kinds);
        AddTextListAssetKinds(made->kinds);
        AddDefinitionAssetKinds(made->kinds);
        std::stable_sort(made->kinds.begin(), made->kinds.end(),
                         [](const CAssetKind& a, const CAssetKind& b) { return a.rank < b.rank; });
        return made;
    }();
    return *table;
}

} // namespace

void RegisterAssetKind(const CAssetKind& kind)
{
    KindTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (CAssetKind& old : table.kinds) {
        if (old.rank == kind.rank && CString(old.extensions) == CString(kind.extensions)) {
            old = kind;
            return;
        }
    }
    // Goes after kinds of equal rank: with ranks 100, 200, 300, a new 200 lands before the 300.
    auto at = std::upper_bound(table.kinds.begin(), table.kinds.end(), kind,
                               [](const CAssetKind& a, const CAssetKind& b) { return a.rank < b.rank; });
    table.kinds.insert(at, kind);
}

bool FindAssetKind(const CString& extension, CAssetKind& kind)
{
    if (extension.IsEmpty())
        return false;
    // The extension test of the path helpers, on a name made of it alone.
    const CPathString probe(CString(u"x.") + extension);
    KindTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const CAssetKind& candidate : table.kinds) {
        if (candidate.extensions && probe.HasExtension(candidate.extensions)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}
