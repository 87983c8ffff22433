#pragma once
// CEncodeCache: what earlier builds of a project produced, so a build reuses
// their work. One map of text to text, kept in "cache.map" in the project's
// cache folder:
//
//   "%d%s"  (slot, name) -> the path of the file the entry names
//   "h%d%s" (slot, name) -> that file's identity when the entry was added:
//                           GetFileDigest of the path (seed 0) with the
//                           caller's extra text
//
// Slots as the build uses them: 0 a track's or menu's final VOB (name: the
// object's digest), 1 an elementary stream (name: the video source path, or
// the audio source path followed by the stream number), 2 a menu's encoded
// video (name: the menu's picture digest).
//
// The file is the class library's archive of the map (count, then key and
// value strings). It is read whole when the cache is made: any damage leaves
// the map empty. It is written whole into a temporary file beside it and
// renamed over the old one, so neither a failure nor a crash leaves a half
// map that a later build would trust.

#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

/// Files known by their names and by their places on disk (device and
/// inode), so that another spelling of a path (through a link, "..") still
/// names the same file.
class CFileSet {
public:
    CFileSet() = default;
    explicit CFileSet(const std::set<CString>& paths);
    /// True when path is one of the names, or the same file on disk as one.
    bool Holds(const CString& path) const;

private:
    std::set<CString> m_paths;
    std::set<std::pair<std::uintmax_t, std::uintmax_t>> m_places;
};

class CEncodeCache {
public:
    static constexpr const char16_t* kMapName = u"cache.map";

    /// Loads folder + "cache.map"; a missing or damaged file gives an empty map.
    explicit CEncodeCache(LPCTSTR cacheFolder);
    /// Writes the map (Save); a failure is ignored.
    ~CEncodeCache();
    CEncodeCache(const CEncodeCache&) = delete;
    CEncodeCache& operator=(const CEncodeCache&) = delete;

    /// False without the entry (path untouched). With checkIdentity: false
    /// when an identity is stored, the file's identity (with extra) can be
    /// computed now and the two differ; true in every other case.
    bool Lookup(LPCTSTR name, int slot, CString& path, bool checkIdentity, LPCTSTR extra = nullptr) const;
    /// Stores the entry; with storeIdentity its identity too (with extra), or
    /// removes a stored identity when the file has none now.
    void Add(LPCTSTR name, int slot, LPCTSTR path, bool storeIdentity, LPCTSTR extra = nullptr);
    /// Removes the entry only; a stale identity is overwritten by the next Add.
    void Remove(LPCTSTR name, int slot);
    /// Removes every entry of the slot (with its identity) whose name is not
    /// in keep, and deletes the file it named when that lies in the cache
    /// folder, is not the entry's own source (a stream used as it is), not a
    /// kept file (Keep) and no remaining entry names it.
    void Forget(int slot, const std::set<CString>& keep);
    /// True when an identity is stored for the entry.
    bool HasIdentity(LPCTSTR name, int slot) const;
    /// True when an entry other than (name, slot) names path too. Files of one
    /// track or menu are never named for another, so a shared file is one an
    /// earlier build wrote over: the entry cannot tell whose output it holds.
    bool IsShared(LPCTSTR name, int slot, const CString& path) const;

    /// Marks a file as made or reused by this build (the cache lives for one
    /// build): no later choice of a name in this build takes it.
    void Claim(const CString& path) { m_claimed.insert(path); }
    /// The files the project reads, which may lie in the cache folder under
    /// any name: claimed, never deleted by Forget, and never the place of a
    /// product (FreePath), however their paths are spelt.
    void Keep(const std::set<CString>& files);
    /// Takes the identity (GetIdentity, no extra) of each file as it is now,
    /// as the build begins: the build names its products by these.
    void TakeIdentities(const std::set<CString>& files);
    /// The identity TakeIdentities took of path; false when it took none.
    bool TakenIdentity(const CString& path, CString& identity) const;
    /// MakeUniqueFileName (path, used, separator), passing over names of
    /// kept files.
    CString FreePath(const CString& path, std::set<CString> used, LPCTSTR separator = u"") const;

    /// Writes the whole map through a temporary file renamed over "cache.map";
    /// false when that fails (the old file, if any, stays as it was).
    bool Save();
    /// Every path the map names (its non-identity values) and every path
    /// this build claimed.
    void GetUsedPaths(std::set<CString>& paths) const;
    const CMapStringToString& GetMap() const { return m_map; }
    const CString& GetMapPath() const { return m_mapPath; }

    /// True when folder + "cache.map" opens for reading and is not empty.
    static bool HasMapFile(LPCTSTR folder);
    /// The identity of a file: GetFileDigest with seed 0 and extra; false when
    /// the file's status cannot be read.
    static bool GetIdentity(LPCTSTR path, LPCTSTR extra, CString& identity);

private:
    static CString Key(LPCTSTR name, int slot);
    static CString IdentityKey(LPCTSTR name, int slot);
    void Load();

    CMapStringToString m_map;
    CString m_mapPath;
    std::set<CString> m_claimed;
    CFileSet m_kept;
    std::map<CString, CString> m_taken; // path -> identity when the build began
};

/// A path not in used: base.ext, then base<separator>1.ext,
/// base<separator>2.ext and so on (the extension as the path has it).
CString MakeUniqueFileName(LPCTSTR path, const std::set<CString>& used, LPCTSTR separator = u"");
