/*
 * Remembers, across runs, which file in the cache folder was made for a given name and slot, in
 * one string map stored beside those files. An entry may have a partner holding the digest its
 * file had when it was added, and a lookup can compare that with the file as it is now. The map is
 * read on construction and written by Save, at the latest on destruction. Keep must run before
 * Forget and FreePath, since both rely on its list to spare files that belong to the project.
 */
#include "create/pipeline/CEncodeCache.h"

#include "core/files/CPathString.h"
#include "core/md5/MD5.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace {

std::filesystem::path FsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}

// Device and inode name a file however its path is spelled. stat follows symbolic links, so a link
// and its target give the same place.
bool PlaceOf(const CString& path, std::pair<std::uintmax_t, std::uintmax_t>& place)
{
    struct stat st {};
    if (::stat(path.ToUtf8().c_str(), &st) != 0)
        return false;
    place = {static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino)};
    return true;
}

} // namespace

// A path that cannot be looked up, such as a missing file, has no place but still matches by its
// exact spelling.
CFileSet::CFileSet(const std::set<CString>& paths) : m_paths(paths)
{
    for (const CString& path : paths) {
        std::pair<std::uintmax_t, std::uintmax_t> place;
        if (PlaceOf(path, place))
            m_places.insert(place);
    }
}

// The spelling is tried first because it needs no disk access. The place then catches another
// spelling, a symbolic link or a hard link to a file of the set.
bool CFileSet::Holds(const CString& path) const
{
    if (m_paths.count(path) != 0)
        return true;
    std::pair<std::uintmax_t, std::uintmax_t> place;
    return !m_places.empty() && PlaceOf(path, place) && m_places.count(place) != 0;
}

CEncodeCache::CEncodeCache(LPCTSTR cacheFolder)
{
    CPathString path(cacheFolder ? cacheFolder : u"");
    path.Append(kMapName);
    m_mapPath = path;
    m_map.InitHashTable(17);
    Load();
}

CEncodeCache::~CEncodeCache()
{
    Save();
}

// Slot and name are joined without a separator: slot 1 and "abc" give "1abc". Slots must stay
// single digits, as Forget selects by this prefix and "1" would also match keys of a slot 10.
CString CEncodeCache::Key(LPCTSTR name, int slot)
{
    CString key;
    key.Format(u"%d%s", slot, name ? name : u"");
    return key;
}

// The leading "h" keeps digests apart from paths in the same map: "h1abc" belongs to "1abc". Walks
// over the map tell the two kinds apart by this first character.
CString CEncodeCache::IdentityKey(LPCTSTR name, int slot)
{
    CString key;
    key.Format(u"h%d%s", slot, name ? name : u"");
    return key;
}

bool CEncodeCache::GetIdentity(LPCTSTR path, LPCTSTR extra, CString& identity)
{
    return GetFileDigest(path, identity, 0, extra);
}

void CEncodeCache::Load()
{
    CFile file;
    if (!file.Open(m_mapPath, CFile::modeRead | CFile::shareDenyWrite))
        return;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        m_map.Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        // A map damaged anywhere is not trusted at all: entries read before
        // the damage may name files of another build.
        m_map.RemoveAll();
    }
}

// The map goes to a temporary file that is then renamed over the old one, so a failed write leaves
// the earlier map as it was.
bool CEncodeCache::Save()
{
    // Beside the map, so the rename stays on one file system.
    const CString temporary = m_mapPath + u".tmp";
    bool written = false;
    try {
        CFile file;
        if (file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
            CArchive ar(&file, CArchive::store, 4096);
            m_map.Serialize(ar);
            // The archive is closed before the file because its buffer may still hold data to be
            // written.
            ar.Close();
            file.Flush();
            file.Close();
            written = true;
        }
    } catch (const CException&) {
        written = false;
    }
    std::error_code ec;
    if (written) {
        std::filesystem::rename(FsPath(temporary), FsPath(m_mapPath), ec);
        if (!ec)
            return true;
    }
    std::filesystem::remove(FsPath(temporary), ec);
    return false;
}

// The path is filled in even when the identity check then fails. An entry without a stored digest,
// or whose file yields none now, passes the check, so true does not prove that the file exists.
bool CEncodeCache::Lookup(LPCTSTR name, int slot, CString& path, bool checkIdentity, LPCTSTR extra) const
{
    CString value;
    if (!m_map.Lookup(Key(name, slot), value))
        return false;
    path = value;
    if (!checkIdentity)
        return true;
    CString stored;
    if (!m_map.Lookup(IdentityKey(name, slot), stored))
        return true;
    CString now;
    if (!GetIdentity(path, extra, now))
        return true;
    return now == stored;
}

void CEncodeCache::Add(LPCTSTR name, int slot, LPCTSTR path, bool storeIdentity, LPCTSTR extra)
{
    m_map.SetAt(Key(name, slot), CString(path ? path : u""));
    if (!storeIdentity)
        return;
    // When no digest can be taken, an older one is removed, or the new file would be compared with
    // the digest of its predecessor.
    CString identity;
    if (GetIdentity(path, extra, identity))
        m_map.SetAt(IdentityKey(name, slot), identity);
    else
        m_map.RemoveKey(IdentityKey(name, slot));
}

void CEncodeCache::Remove(LPCTSTR name, int slot)
{
    m_map.RemoveKey(Key(name, slot));
}

// Entries and files are first collected and then removed, so the map does not change while it is
// being walked. An entry goes even when its file has to stay.
void CEncodeCache::Forget(int slot, const std::set<CString>& keep)
{
    const CString prefix = Key(u"", slot);
    std::vector<CString> names;
    std::vector<CString> files;
    POSITION pos = m_map.GetStartPosition();
    while (pos) {
        CString key, value;
        m_map.GetNextAssoc(pos, key, value);
        if (key.Left(prefix.GetLength()) == prefix) {
            const CString name = key.Mid(prefix.GetLength());
            if (keep.count(name) == 0) {
                names.push_back(name);
                // A stream used as it is: the entry's name begins with its file.
                if (name.Left(value.GetLength()) != value && !m_kept.Holds(value))
                    files.push_back(value);
            }
        }
    }
    for (const CString& name : names) {
        m_map.RemoveKey(Key(name, slot));
        m_map.RemoveKey(IdentityKey(name, slot));
    }
    // Gathered after the entries are gone, so a file is spared only if a remaining entry, in
    // whichever slot, or a claimed path still names it.
    std::set<CString> named;
    GetUsedPaths(named);
    // Only files directly in the map's own folder may be deleted. Normalising lets "/c/./a.vob"
    // count as inside "/c", while "/c/sub/a.vob" does not.
    const std::filesystem::path folder = FsPath(m_mapPath).parent_path().lexically_normal();
    for (const CString& file : files) {
        const std::filesystem::path path = FsPath(file).lexically_normal();
        std::error_code ec;
        if (named.count(file) == 0 && path.parent_path() == folder && std::filesystem::is_regular_file(path, ec))
            std::filesystem::remove(path, ec); // a file that stays is only left over
    }
}

void CEncodeCache::Keep(const std::set<CString>& files)
{
    m_kept = CFileSet(files);
    m_claimed.insert(files.begin(), files.end());
}

// Files that yield no digest are left out, so TakenIdentity answers false for them. Each call
// starts afresh.
void CEncodeCache::TakeIdentities(const std::set<CString>& files)
{
    m_taken.clear();
    for (const CString& file : files) {
        CString identity;
        if (GetIdentity(file, nullptr, identity))
            m_taken[file] = identity;
    }
}

bool CEncodeCache::TakenIdentity(const CString& path, CString& identity) const
{
    const auto it = m_taken.find(path);
    if (it == m_taken.end())
        return false;
    identity = it->second;
    return true;
}

// MakeUniqueFileName compares spellings only, so a candidate that is a kept file under another
// spelling is refused here. Adding it to the local copy of the used names makes the next round
// move on to a higher number.
CString CEncodeCache::FreePath(const CString& path, std::set<CString> used, LPCTSTR separator) const
{
    CString free = MakeUniqueFileName(path, used, separator);
    while (m_kept.Holds(free)) {
        used.insert(free);
        free = MakeUniqueFileName(path, used, separator);
    }
    return free;
}

bool CEncodeCache::HasIdentity(LPCTSTR name, int slot) const
{
    CString stored;
    return m_map.Lookup(IdentityKey(name, slot), stored);
}

// Digest entries are skipped because their values are not paths. Paths are compared exactly as
// spelled, across all slots.
bool CEncodeCache::IsShared(LPCTSTR name, int slot, const CString& path) const
{
    const CString own = Key(name, slot);
    POSITION pos = m_map.GetStartPosition();
    while (pos) {
        CString key, value;
        m_map.GetNextAssoc(pos, key, value);
        if (!key.IsEmpty() && key[0] != u'h' && key != own && value == path)
            return true;
    }
    return false;
}

// Adds to the caller's set without clearing it.
void CEncodeCache::GetUsedPaths(std::set<CString>& paths) const
{
    POSITION pos = m_map.GetStartPosition();
    while (pos) {
        CString key, value;
        m_map.GetNextAssoc(pos, key, value);
        if (!key.IsEmpty() && key[0] != u'h')
            paths.insert(value);
    }
    paths.insert(m_claimed.begin(), m_claimed.end());
}

bool CEncodeCache::HasMapFile(LPCTSTR folder)
{
    CPathString path(folder ? folder : u"");
    path.Append(kMapName);
    // An empty file is no map; anything else under that name (a file with
    // data, or a folder that no clearing can delete) is.
    std::error_code ec;
    const auto status = std::filesystem::status(FsPath(path), ec);
    if (ec || !std::filesystem::exists(status))
        return false;
    // file_size returns a huge nonzero value on failure, so the error code is tested after it, and
    // an unreadable size counts as no map.
    if (std::filesystem::is_regular_file(status))
        return std::filesystem::file_size(FsPath(path), ec) != 0 && !ec;
    return true;
}

// Only the given set is consulted, not the disk. With "_" as separator and "/c/clip.vob" taken,
// the result is "/c/clip_1.vob", then "/c/clip_2.vob" if that is taken too.
CString MakeUniqueFileName(LPCTSTR path, const std::set<CString>& used, LPCTSTR separator)
{
    const CPathString full(path ? path : u"");
    const CString base = full.RemoveExtension();
    const CString extension = full.GetExtension();
    CString candidate;
    candidate.Format(u"%s.%s", base.GetString(), extension.GetString());
    for (int n = 1; used.count(candidate) != 0; ++n)
        candidate.Format(u"%s%s%d.%s", base.GetString(), separator ? separator : u"", n, extension.GetString());
    return candidate;
}
