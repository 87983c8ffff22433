#pragma once
// CAssetResolver: turns asset tokens into files and files into tokens. It
// keeps the two folder-alias tables the project file stores, and a token map
// that caches, for every token met, the file (or the archive and member) it
// stands for. A token not in the map is searched for in its alias's folder,
// then in the zip archives of that folder, then one folder level higher.
//
// Aliases keep their backslashes ("\shapes\", "\proj\7\"); folders are native
// paths ending with '/'. Lower-cased folders are lookup keys only: the
// alias-to-folder table and the token map keep real names, because the file
// system is case-sensitive here and files are opened by what they are called.
//
// The resolver has no lock of its own: the asset manager calls it under its lock.

#include "assets/core/CAssetToken.h"
#include "core/files/CZipArchive.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class CArchive;
class CAsset;
class CAssetManager;

/// A string-to-string table that writes itself in the class library's map
/// form and order (count, then key and value strings, buckets of the x33
/// string hash modulo 17 from 0 up, newest first within a bucket), while
/// lookups stay constant-time however many aliases a project holds.
class CAliasTable {
public:
    void RemoveAll();
    bool Lookup(const CString& key, CString& value) const;
    bool Contains(const CString& key) const { return m_items.count(key) != 0; }
    /// A key already present keeps its place and takes the new value.
    void SetAt(const CString& key, const CString& value);
    void RemoveKey(const CString& key) { m_items.erase(key); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    /// Pairs in the stored order.
    std::vector<std::pair<CString, CString>> GetPairs() const;
    /// Storing writes the pairs; loading sets each pair read over what is held, keeping
    /// the stored order for pairs it adds.
    void Serialize(CArchive& ar);
    void Store(CArchive& ar) const;
    /// The pairs of a stored table in the order that, set one by one, gives
    /// the stored order back.
    static std::vector<std::pair<CString, CString>> ReadPairs(CArchive& ar);

private:
    struct Item {
        CString value;
        std::uint64_t order = 0; // when the key was first added
    };
    std::unordered_map<CString, Item> m_items;
    std::uint64_t m_nextOrder = 0;
};

class CAssetResolver {
public:
    /// Largest project alias number: "\proj\0\" to "\proj\99999\".
    static constexpr int kMaxProjectAliases = 100000;

    explicit CAssetResolver(CAssetManager& manager);
    virtual ~CAssetResolver();
    CAssetResolver(const CAssetResolver&) = delete;
    CAssetResolver& operator=(const CAssetResolver&) = delete;

    /// A new asset object for the token by the extension of its file (or of
    /// its member for a zip archive); null with the code in *error.
    virtual CAsset* CreateAsset(const CAssetToken& token, int* error);

    /// Empties the tables, the token map and the drags' folders and sets the
    /// four program aliases.
    void ResetAliases();
    /// The alias of a folder, allocating the first free "\proj\<n>\" for a new
    /// one; 212 TOO_MANY_FOLDERS when all are taken.
    int GetAlias(LPCTSTR folder, CString& alias);
    /// Takes back the project alias of a folder (and the files registered
    /// under it) that nothing came to use; its number is not handed out again
    /// in this run, so a token of the old folder never finds another folder's
    /// file. Program aliases stay.
    void ForgetAlias(LPCTSTR folder);
    /// The alias of a folder a drag brings in. A folder without one gets one
    /// that serves the drag alone: it is not written with the project, and it
    /// goes with the last hold on it (HoldDragFolder) unless a hold keeps it or
    /// GetAlias is asked for it. `dragKey` names such a folder, empty when its
    /// alias is the project's.
    int GetDragAlias(LPCTSTR folder, CString& alias, CString& dragKey);
    /// One more hold on a drag's folder; its number for ReleaseDragFolder (0
    /// for a folder that is not a drag's).
    int HoldDragFolder(const CString& dragKey);
    /// Another hold on the folder of a hold (0 for none).
    int ShareDragHold(int hold);
    /// Ends a hold: `keep` makes the folder's alias the project's; the last
    /// hold ended on an alias not kept takes it back (ForgetAlias). Holds
    /// from before a reset or a load are ignored.
    void ReleaseDragFolder(int hold, bool keep);
    /// The files (archives for zip members) the token map leads to, each once.
    std::vector<CString> GetMappedFiles() const;
    /// Drops every token's mapping to the file, so the next resolve of those
    /// tokens searches for them again, as after a restart.
    void ForgetMappedFile(const CString& file);
    /// 0, 101 EMPTY_PATH, 213 NO_FILE_MAPPING, or the search's code.
    int Resolve(const CAssetToken& token, CString& file, CString& member, bool search);
    /// 0, 101, 214 NO_SUCH_FILE, or a registration code.
    int Search(const CAssetToken& token, CString& file, CString& member);
    /// Registers a media file, or every media member of a zip archive, under
    /// the alias; 206 FILE_WRONG_TYPE or a zip reader code on failure.
    int RegisterFile(LPCTSTR file, LPCTSTR alias, std::vector<CAssetToken>* tokens);
    /// The resolved file and the path in the temp folder where a zip member
    /// is extracted (empty when the file cannot be examined).
    int GetPaths(const CAssetToken& token, CString& file, CString& extractPath);
    /// Where the token's file is looked for first: its alias's folder and the
    /// path below it (the token's path when no alias of it is known), to name
    /// a file that cannot be found.
    CString ExpectedPath(const CAssetToken& token) const;
    /// The token in this project's aliases for the file a token resolves to.
    int RebaseToken(const CAssetToken& token, CAssetToken& rebased);
    /// The project file's alias section: folder-to-alias, then alias-to-folder,
    /// without the aliases only drags use. Loading sets the pairs read over the
    /// current tables and empties the token map and the drags' folders; but
    /// the four program aliases stay this installation's folders. A folder
    /// the file names for one of them (another installation's) is kept: a
    /// file this installation's folder lacks is looked for there, and storing
    /// writes it back as read, so the file means to every copy what it meant.
    void Serialize(CArchive& ar);
    /// The folder the loaded file names for a program alias when it is not
    /// this installation's; false when there is none.
    bool LookupSavedProgramFolder(const CString& alias, CString& folder) const;
    /// Drops those folders from both tables: the project is written with
    /// this installation's alone.
    void ForgetSavedProgramFolders();

    bool LookupAlias(const CString& alias, CString& folder) const { return m_aliasToFolder.Lookup(alias, folder); }
    const CAliasTable& GetFolderToAlias() const { return m_folderToAlias; }
    const CAliasTable& GetAliasToFolder() const { return m_aliasToFolder; }
    int GetTokenMapCount() const { return static_cast<int>(m_tokenMap.size()); }

    /// True when the extension makes a file registrable (media, text list or
    /// definition).
    static bool IsRegistrable(const CString& path);

private:
    void SetAlias(const CString& folder, const CString& alias);
    void ForgetDragFolders();

    /// Whether a file of the name is in the folder itself or a zip archive of it;
    /// registers it under `prefix` (0 or the registration's code in *registered).
    bool FindInFolder(const CString& folder, const CString& name, const CString& ownPrefix, const CString& prefix,
                      int* registered);
    void LoadTables(CArchive& ar);
    void StoreTables(CArchive& ar) const;

    CAssetManager& m_manager;
    CZipArchive m_zip; // lists archives while registering and searching; closed after each use
    std::unordered_map<CString, std::pair<CString, CString>> m_tokenMap; // token path -> (file, member)
    CAliasTable m_aliasToFolder;
    CAliasTable m_folderToAlias;
    int m_firstFreeProject = 0; // every project alias below it is taken
    // Program alias -> the folder the loaded file names for it, where that is
    // not this installation's; written back in its place.
    std::unordered_map<CString, CString> m_savedProgramFolders;
    // Lower-cased keys of this installation's program folders that the loaded
    // file's folder table lacks: left out when it is written back.
    std::vector<CString> m_unsavedProgramKeys;
    // Keys of the loaded file's folder table that name another copy's
    // program folders: dropped with the saved folders.
    std::vector<CString> m_savedProgramKeys;
    // Folders (lower-cased keys) whose aliases only drags use, and the holds
    // on them by number.
    std::unordered_map<CString, int> m_dragFolders; // key -> holds
    std::unordered_map<int, CString> m_dragHolds;   // hold -> key
    int m_lastDragHold = 0;
};
