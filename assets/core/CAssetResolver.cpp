/*
 * Translates tokens, an alias followed by a name, into a file and an optional zip member. Resolve
 * answers from the token map; on a miss Search looks for an alias the token begins with, and
 * FindInFolder has RegisterFile enter what it finds into that map. Aliases live in two tables that
 * must agree: lowercased folder to alias, and alias to folder. Drag folders and program folders
 * named by a loaded project are recorded beside the tables, and storing adjusts copies by those
 * records. Nothing here locks; CAssetManager calls in under its own lock.
 */
#include "assets/core/CAssetResolver.h"

#include "assets/core/CAssetKinds.h"
#include "core/files/CPathString.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CMapStringToString.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

constexpr LPCTSTR kMediaExtensions =
    u"jpg;jpeg;gif;bmp;png;tif;tiff;pcx;pgm;pct;pict;tga;wmf;eps;psd;mpg;mpeg;m2v;m1v;mpv;vob;avi;mov;mp4;"
    u"ac3;wav;mp2;mpa;m2a";
constexpr LPCTSTR kProjectAliasPrefix = u"\\proj\\";
// Only orders the stored pairs; another value would change the order in which a project file lists
// its aliases.
constexpr unsigned kMapBuckets = 17;

struct ProgramAlias {
    LPCTSTR alias;
    int folderKind;
};
// The order in which the program's own folders take their aliases.
constexpr ProgramAlias kProgramAliases[] = {
    {u"\\shapes\\", CGlobal::FOLDER_SHAPES},
    {u"\\templates\\", CGlobal::FOLDER_TEMPLATES},
    {u"\\dropzones\\", CGlobal::FOLDER_DROPZONES},
    {u"\\buttons\\", CGlobal::FOLDER_BUTTONS},
};

bool IsProgramAlias(const CString& alias)
{
    return std::any_of(std::begin(kProgramAliases), std::end(kProgramAliases),
                       [&alias](const ProgramAlias& program) { return alias == program.alias; });
}

// Stored forms use '\'; the file system wants '/'.
CString ToNative(const CString& text)
{
    CString native(text);
    native.Replace(u'\\', u'/');
    return native;
}

CString ToTokenForm(const CString& text)
{
    CString token(text);
    token.Replace(u'/', u'\\');
    return token;
}

// Looks for '/' alone, so the folder must have been through ToNative first. Folder keys must end
// this way, or one folder could get two aliases.
CString WithTrailingSlash(CString folder)
{
    if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != u'/')
        folder += u'/';
    return folder;
}

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

// The folder part of a native path, without its final '/'.
CString FolderOf(const CString& path)
{
    const int cut = path.ReverseFind(u'/');
    return cut >= 0 ? path.Left(cut) : CString();
}

CString LastComponent(const CString& path, char16_t separator)
{
    const int cut = path.ReverseFind(separator);
    return cut >= 0 ? path.Mid(cut + 1) : path;
}

// Exactly one backslash between an alias and the name below it.
CString JoinToken(const CString& alias, const CString& name)
{
    CString head(alias);
    while (!head.IsEmpty() && head.GetAt(head.GetLength() - 1) == u'\\')
        head.Truncate(head.GetLength() - 1);
    CString tail = ToTokenForm(name);
    int skip = 0;
    while (tail.GetAt(skip) == u'\\')
        ++skip;
    return head + u'\\' + tail.Mid(skip);
}

bool IsZip(const CString& path)
{
    return CPathString(path).HasExtension(u"zip");
}

// The archives of a folder, by name, so a search gives the same answer on
// every machine whatever order the directory happens to list them in.
std::vector<CString> ZipArchivesIn(const CString& folder)
{
    std::vector<CString> archives;
    std::error_code ec;
    // With an error code, a missing or unreadable folder gives an empty list instead of an
    // exception.
    std::filesystem::directory_iterator it(folder.ToUtf8(), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so that one entry whose type cannot be read does not end the
        // listing.
        std::error_code kindError;
        if (it->is_directory(kindError))
            continue;
        const CString path = CString::FromUtf8(it->path().string());
        if (IsZip(path))
            archives.push_back(path);
    }
    std::sort(archives.begin(), archives.end());
    return archives;
}

} // namespace

// ---- CAliasTable -------------------------------------------------------------

void CAliasTable::RemoveAll()
{
    m_items.clear();
    m_nextOrder = 0;
}

bool CAliasTable::Lookup(const CString& key, CString& value) const
{
    auto it = m_items.find(key);
    if (it == m_items.end())
        return false;
    value = it->second.value;
    return true;
}

void CAliasTable::SetAt(const CString& key, const CString& value)
{
    auto [it, added] = m_items.try_emplace(key);
    it->second.value = value;
    // An overwritten key keeps its old order, so changing a value does not move the pair in the
    // stored file.
    if (added)
        it->second.order = m_nextOrder++;
}

std::vector<std::pair<CString, CString>> CAliasTable::GetPairs() const
{
    struct Row {
        UINT bucket;
        std::uint64_t order;
        const CString* key;
        const CString* value;
    };
    std::vector<Row> rows;
    rows.reserve(m_items.size());
    for (const auto& [key, item] : m_items)
        rows.push_back({CMapStringToString::HashKey(key) % kMapBuckets, item.order, &key, &item.value});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // Buckets ascend and the newest pair leads within each. If A and then B were added to
        // bucket 3, and C last to bucket 1, the result is C, B, A.
        return a.bucket != b.bucket ? a.bucket < b.bucket : a.order > b.order;
    });
    std::vector<std::pair<CString, CString>> pairs;
    pairs.reserve(rows.size());
    for (const Row& row : rows)
        pairs.emplace_back(*row.key, *row.value);
    return pairs;
}

void CAliasTable::Store(CArchive& ar) const
{
    const auto pairs = GetPairs();
    ar.WriteCount(pairs.size());
    for (const auto& [key, value] : pairs)
        ar << key << value;
}

void CAliasTable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    // Adds to what the table already holds; a key present in both takes the archive's value.
    for (const auto& [key, value] : ReadPairs(ar))
        SetAt(key, value);
}

std::vector<std::pair<CString, CString>> CAliasTable::ReadPairs(CArchive& ar)
{
    const ULONGLONG count = ar.ReadCount();
    // Each pair holds two strings of at least one byte each.
    ar.CheckCount(count, 2);
    std::vector<std::pair<CString, CString>> pairs(static_cast<std::size_t>(count));
    for (auto& [key, value] : pairs)
        ar >> key >> value;
    // Pairs are stored newest first within a bucket: adding them oldest first keeps that
    // order, so a table read and written again gives the same bytes.
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

// ---- CAssetResolver ----------------------------------------------------------

CAssetResolver::CAssetResolver(CAssetManager& manager) : m_manager(manager) {}

CAssetResolver::~CAssetResolver() = default;

// Zip is in none of these lists: RegisterFile treats an archive separately, and an archive inside
// an archive is not registered.
bool CAssetResolver::IsRegistrable(const CString& path)
{
    const CPathString name(path);
    return name.HasExtension(kMediaExtensions) || name.HasExtension(kTextListExtensions) ||
           name.HasExtension(kDefinitionExtensions);
}

// Expects a native folder with its final '/'. Only the lookup key is lowercased; the other table
// keeps the folder's own case, because paths to open are built from it.
void CAssetResolver::SetAlias(const CString& folder, const CString& alias)
{
    m_folderToAlias.SetAt(Lower(folder), alias);
    m_aliasToFolder.SetAt(alias, folder);
}

void CAssetResolver::ResetAliases()
{
    ForgetDragFolders();
    m_folderToAlias.RemoveAll();
    m_aliasToFolder.RemoveAll();
    // Places found through the old aliases would otherwise still answer for tokens that may now
    // mean other folders.
    m_tokenMap.clear();
    m_firstFreeProject = 0;
    ForgetSavedProgramFolders();
    for (const ProgramAlias& program : kProgramAliases) {
        CString folder;
        // A folder the installation cannot name gets no alias; its tokens
        // then fail to resolve instead of pointing somewhere arbitrary.
        if (!CGlobal::Instance().GetFolder(program.folderKind, folder))
            continue;
        SetAlias(WithTrailingSlash(folder), program.alias);
    }
}

int CAssetResolver::GetAlias(LPCTSTR folder, CString& alias)
{
    const CString normal = WithTrailingSlash(ToNative(CString(folder)));
    if (m_folderToAlias.Lookup(Lower(normal), alias)) {
        // Asked for other than by a drag: the project may come to use it.
        m_dragFolders.erase(Lower(normal));
        return 0;
    }
    // Numbers below the mark are not tried. With the mark at 0 and "\proj\0\" and "\proj\1\"
    // taken, the folder gets "\proj\2\" and the mark becomes 3. A number freed by ForgetAlias is
    // not given out again until ResetAliases or a load sets the mark back to 0.
    for (int n = m_firstFreeProject; n < kMaxProjectAliases; ++n) {
        CString candidate;
        candidate.Format(u"%s%d\\", kProjectAliasPrefix, n);
        if (m_aliasToFolder.Contains(candidate))
            continue;
        SetAlias(normal, candidate);
        m_firstFreeProject = n + 1;
        alias = candidate;
        return 0;
    }
    // With the mark at the limit, later requests for a new folder fail without trying every number
    // again.
    m_firstFreeProject = kMaxProjectAliases;
    alias.Empty();
    return TOO_MANY_FOLDERS;
}

int CAssetResolver::GetDragAlias(LPCTSTR folder, CString& alias, CString& dragKey)
{
    dragKey.Empty();
    const CString key = Lower(WithTrailingSlash(ToNative(CString(folder))));
    // Looked up here rather than through GetAlias, which would end the folder's drag-only state.
    // An empty dragKey tells the caller that the alias belongs to the project and needs no hold.
    if (m_folderToAlias.Lookup(key, alias)) {
        if (m_dragFolders.count(key))
            dragKey = key;
        return 0;
    }
    const int code = GetAlias(folder, alias);
    if (code == 0) {
        // The count starts at zero; the caller takes the first hold with HoldDragFolder, as
        // CAssetManager::AddDraggedFile does.
        m_dragFolders.emplace(key, 0);
        dragKey = key;
    }
    return code;
}

// Gives each hold its own number and counts it on the folder. Returns 0 when the folder is not, or
// is no longer, drag-only.
int CAssetResolver::HoldDragFolder(const CString& dragKey)
{
    auto it = m_dragFolders.find(dragKey);
    if (it == m_dragFolders.end())
        return 0;
    ++it->second;
    m_dragHolds.emplace(++m_lastDragHold, dragKey);
    return m_lastDragHold;
}

int CAssetResolver::ShareDragHold(int hold)
{
    auto held = m_dragHolds.find(hold);
    // The key is copied because HoldDragFolder inserts into the map it comes from.
    return held == m_dragHolds.end() ? 0 : HoldDragFolder(CString(held->second));
}

void CAssetResolver::ReleaseDragFolder(int hold, bool keep)
{
    auto held = m_dragHolds.find(hold);
    if (held == m_dragHolds.end())
        return;
    // Copied, since the next line destroys the entry it is read from.
    const CString key = held->second;
    m_dragHolds.erase(held);
    auto it = m_dragFolders.find(key);
    // The folder may have become the project's meanwhile, through GetAlias or a kept drop; then
    // just the hold ends and the alias stays.
    if (it == m_dragFolders.end())
        return;
    --it->second;
    // Dropping the drag record makes the alias the project's, even while other holds remain.
    // Without keep, the alias goes with the last hold: of two holds, the first release leaves a
    // count of 1 and the second removes alias and tokens.
    if (keep) {
        m_dragFolders.erase(it);
    } else if (it->second <= 0) {
        m_dragFolders.erase(it);
        ForgetAlias(key);
    }
}

// Holds still out become unknown numbers, and releasing them does nothing. The hold counter is not
// reset, so an old number does not match a newer hold.
void CAssetResolver::ForgetDragFolders()
{
    m_dragFolders.clear();
    m_dragHolds.clear();
}

void CAssetResolver::ForgetAlias(LPCTSTR folder)
{
    const CString key = Lower(WithTrailingSlash(ToNative(CString(folder))));
    CString alias;
    // Only numbered project aliases can be forgotten; the program's own folders keep theirs.
    if (!m_folderToAlias.Lookup(key, alias) || alias.Find(kProjectAliasPrefix) != 0)
        return;
    m_folderToAlias.RemoveKey(key);
    m_aliasToFolder.RemoveKey(alias);
    for (auto it = m_tokenMap.begin(); it != m_tokenMap.end();) {
        // The alias ends in a backslash, so forgetting "\proj\1\" leaves the tokens of "\proj\10\"
        // alone.
        if (it->first.Find(alias) == 0)
            it = m_tokenMap.erase(it);
        else
            ++it;
    }
}

// An archive with many mapped members is listed once. The list is a copy, so a caller may call
// ForgetMappedFile while walking it.
std::vector<CString> CAssetResolver::GetMappedFiles() const
{
    std::set<CString> files;
    for (const auto& [token, place] : m_tokenMap)
        files.insert(place.first);
    return {files.begin(), files.end()};
}

// Drops every token leading to the file, including all members of an archive. The aliases stay, so
// a later Resolve with search can find the file again.
void CAssetResolver::ForgetMappedFile(const CString& file)
{
    std::erase_if(m_tokenMap, [&file](const auto& entry) { return entry.second.first == file; });
}

int CAssetResolver::Resolve(const CAssetToken& token, CString& file, CString& member, bool search)
{
    if (token.IsEmpty())
        return EMPTY_PATH;
    auto it = m_tokenMap.find(token.GetPath());
    // A hit is returned without looking at the disk; it stands until the mapping is forgotten or
    // overwritten.
    if (it != m_tokenMap.end()) {
        file = it->second.first;
        member = it->second.second;
        return 0;
    }
    return search ? Search(token, file, member) : NO_FILE_MAPPING;
}

CString CAssetResolver::ExpectedPath(const CAssetToken& token) const
{
    // For "\proj\0\sub\a.bmp" the aliases tried are "\proj\0\sub\", "\proj\0\" and "\proj\". If
    // the second names "/v/", the answer is "/v/sub/a.bmp". The disk is not consulted, and with no
    // alias the token's own text comes back with '/' separators.
    const CString& path = token.GetPath();
    // The longest alias the path begins with, as Search tries them.
    for (int cut = path.ReverseFind(u'\\'); cut > 0; cut = path.Left(cut).ReverseFind(u'\\')) {
        const CString alias = path.Left(cut + 1);
        CString folder;
        if (m_aliasToFolder.Lookup(alias, folder) || LookupSavedProgramFolder(alias, folder))
            return WithTrailingSlash(ToNative(folder)) + ToNative(path.Mid(cut + 1));
    }
    return ToNative(path);
}

int CAssetResolver::Search(const CAssetToken& token, CString& file, CString& member)
{
    if (token.IsEmpty())
        return EMPTY_PATH;
    const CString& path = token.GetPath();
    const int cut = path.ReverseFind(u'\\');
    // A token without a folder part, such as "a.bmp" or "\a.bmp", has no alias to look up.
    if (cut <= 0)
        return NO_SUCH_FILE;
    CString prefix = path.Left(cut);
    CString name = path.Mid(cut + 1);
    // A plain file is registered by its file name alone, so it needs the token's whole folder part
    // to give the same token again. A zip member brings its path along and is joined to the
    // shorter matching prefix instead.
    const CString ownPrefix = path.Left(cut + 1);

    bool found = false;
    int registered = 0;
    while (!found) {
        if (prefix.GetAt(prefix.GetLength() - 1) != u'\\')
            prefix += u'\\';
        // This installation's folder first; for a program alias, then the
        // folder the project file names for it, where that is another.
        CString folder;
        if (m_aliasToFolder.Lookup(prefix, folder))
            found = FindInFolder(folder, name, ownPrefix, prefix, &registered);
        CString saved;
        if (!found && LookupSavedProgramFolder(prefix, saved))
            found = FindInFolder(saved, name, ownPrefix, prefix, &registered);
        if (found)
            break;
        // One level up: the last folder of the prefix joins the name.
        prefix.Truncate(prefix.GetLength() - 1);
        // From "\proj\0\sub" and "a.bmp" this makes "\proj\0" and "sub\a.bmp". The prefix shrinks
        // on each round, and once it is empty no alias is left to try.
        const int up = prefix.ReverseFind(u'\\');
        name = prefix.Mid(up + 1) + u'\\' + name;
        prefix = up >= 0 ? prefix.Left(up) : CString();
        if (prefix.IsEmpty())
            return NO_SUCH_FILE;
    }
    // The file was found but could not be registered, for instance because its type is not
    // accepted; that code is more exact than a failed lookup.
    if (registered != 0)
        return registered;
    // Reads back the entry RegisterFile just made. Search is off, so this cannot call Search
    // again.
    return Resolve(token, file, member, false);
}

bool CAssetResolver::FindInFolder(const CString& folder, const CString& name, const CString& ownPrefix,
                                  const CString& prefix, int* registered)
{
    // A folder that is not an absolute path here (one saved on another
    // system) cannot be searched: resolving it would depend on the current
    // directory.
    const CString nativeFolder = ToNative(folder);
    if (!IsAbsolutePath(nativeFolder))
        return false;
    CPathString candidate(nativeFolder);
    candidate.Append(ToNative(name));
    // A plain file wins over an archive member of the same name. Finding it ends the search even
    // if registering fails; that result travels in *registered.
    if (candidate.FileExists()) {
        *registered = RegisterFile(candidate, ownPrefix, nullptr);
        return true;
    }
    for (const CString& archive : ZipArchivesIn(nativeFolder)) {
        if (m_zip.Open(archive) != 0)
            continue; // an unreadable archive is skipped, not reported
        std::vector<CString> entries;
        bool match = false;
        if (m_zip.GetFileList(entries) >= 0) {
            for (const CString& entry : entries) {
                // The comparison covers the member's whole path and is case-sensitive. When a.zip
                // and b.zip both hold the name, a.zip answers, as the archives come sorted.
                if (ToTokenForm(entry) == name) {
                    match = true;
                    break;
                }
            }
        }
        // Must come before RegisterFile, which opens the archive again through the same m_zip.
        m_zip.Close();
        if (match) {
            *registered = RegisterFile(archive, prefix, nullptr);
            return true;
        }
    }
    return false;
}

int CAssetResolver::RegisterFile(LPCTSTR file, LPCTSTR alias, std::vector<CAssetToken>* tokens)
{
    int result = FILE_WRONG_TYPE;
    CString aliasText = ToTokenForm(CString(alias));
    if (aliasText.GetAt(0) != u'\\')
        aliasText.Insert(0, u'\\');
    const CPathString path(file ? CString(file) : CString());
    // Without an extension there is no type to judge, so the file is refused as FILE_WRONG_TYPE.
    if (path.GetExtension().IsEmpty())
        return result;

    if (IsZip(path)) {
        result = m_zip.Open(path);
        if (result != 0)
            return result;
        std::vector<CString> entries;
        if (m_zip.GetFileList(entries) < 0) {
            result = m_zip.GetError();
        } else {
            // All registrable members are mapped, not only the one being looked for. An archive
            // with none still returns 0 with no tokens added, which MakeToken reports as
            // FILE_WRONG_TYPE.
            for (const CString& entry : entries) {
                if (!IsRegistrable(entry))
                    continue;
                const CString tokenPath = JoinToken(aliasText, entry);
                // Replaces an earlier place of the same token. The member is kept with
                // backslashes, whatever separator the archive uses.
                m_tokenMap[tokenPath] = {path, ToTokenForm(entry)};
                if (tokens)
                    tokens->push_back(CAssetToken(tokenPath));
            }
        }
        m_zip.Close();
        return result;
    }
    if (IsRegistrable(path)) {
        const CString tokenPath = JoinToken(aliasText, path.GetFileName());
        // The empty member marks a plain file.
        m_tokenMap[tokenPath] = {path, CString()};
        if (tokens)
            tokens->push_back(CAssetToken(tokenPath));
        result = 0;
    }
    return result;
}

int CAssetResolver::GetPaths(const CAssetToken& token, CString& file, CString& extractPath)
{
    CString member;
    extractPath.Empty();
    const int code = Resolve(token, file, member, true);
    if (code != 0)
        return code;
    CString digest;
    CString temp;
    // If the digest or the temporary folder cannot be had, extractPath stays empty while the code
    // is still 0, so callers must check the path too.
    if (GetFileDigest(file, digest, 0, member) && CGlobal::Instance().GetFolder(CGlobal::FOLDER_TEMP, temp))
        extractPath = WithTrailingSlash(temp) + digest + u'.' + CPathString(member).GetExtension();
    return code;
}

// Gives the token the alias of the folder its file, or its archive, really lies in. If
// "\proj\0\sub\a.bmp" leads to "/v/sub/a.bmp" and "/v/sub/" has alias "\proj\1\", the result is
// "\proj\1\a.bmp". The new token is not entered in the map, so its first Resolve may have to
// search.
int CAssetResolver::RebaseToken(const CAssetToken& token, CAssetToken& rebased)
{
    CString file;
    CString member;
    int code = Resolve(token, file, member, true);
    if (code != 0)
        return code;
    CString alias;
    // May create an alias, and turns a drag-only folder into the project's.
    code = GetAlias(FolderOf(ToNative(file)), alias);
    if (code != 0)
        return code;
    const CString name = member.IsEmpty() ? LastComponent(token.GetPath(), u'\\') : member;
    rebased = CAssetToken(JoinToken(alias, name));
    return 0;
}

bool CAssetResolver::LookupSavedProgramFolder(const CString& alias, CString& folder) const
{
    auto it = m_savedProgramFolders.find(alias);
    if (it == m_savedProgramFolders.end())
        return false;
    folder = it->second;
    return true;
}

void CAssetResolver::ForgetSavedProgramFolders()
{
    // Both sides: a folder-to-alias pair left behind would carry the other
    // copy's folder into every project written later.
    for (const CString& key : m_savedProgramKeys) {
        CString alias;
        // A key that no longer leads to a program alias is left in place.
        if (m_folderToAlias.Lookup(key, alias) && IsProgramAlias(alias))
            m_folderToAlias.RemoveKey(key);
    }
    m_savedProgramKeys.clear();
    m_savedProgramFolders.clear();
    m_unsavedProgramKeys.clear();
}

void CAssetResolver::StoreTables(CArchive& ar) const
{
    // With neither record in play the live tables are already what the file should hold.
    if (m_dragFolders.empty() && m_savedProgramFolders.empty()) {
        m_folderToAlias.Store(ar);
        m_aliasToFolder.Store(ar);
        return;
    }
    // The changes below are for the file only, so they are made on copies; the running program
    // keeps its own folders and drag aliases.
    CAliasTable folderToAlias = m_folderToAlias;
    CAliasTable aliasToFolder = m_aliasToFolder;
    // A drag's folder is the project's only once a drop used it.
    for (const auto& [key, holds] : m_dragFolders) {
        CString alias;
        // The alias has to be read before the folder's key is removed, or its entry in the other
        // table could not be found.
        if (folderToAlias.Lookup(key, alias))
            aliasToFolder.RemoveKey(alias);
        folderToAlias.RemoveKey(key);
    }
    // The program folders as the file named them.
    for (const auto& [alias, folder] : m_savedProgramFolders)
        aliasToFolder.SetAt(alias, folder);
    // This copy's own program folders that the loaded file did not list are left out again.
    for (const CString& key : m_unsavedProgramKeys) {
        CString alias;
        if (folderToAlias.Lookup(key, alias) && IsProgramAlias(alias))
            folderToAlias.RemoveKey(key);
    }
    folderToAlias.Store(ar);
    aliasToFolder.Store(ar);
}

void CAssetResolver::LoadTables(CArchive& ar)
{
    // Read in the order StoreTables writes them, and both before anything changes, so an exception
    // while reading leaves the tables as they were.
    const auto folderPairs = CAliasTable::ReadPairs(ar);
    const auto aliasPairs = CAliasTable::ReadPairs(ar);
    ForgetSavedProgramFolders();
    for (const auto& [key, alias] : folderPairs) {
        m_folderToAlias.SetAt(key, alias);
        // A program alias keyed by another folder than this copy's is the
        // saving copy's; it goes with the saved folders.
        CString own;
        // The alias table still holds this copy's program folders here, because the loop below
        // does not overwrite them from the file.
        if (IsProgramAlias(alias) && !(m_aliasToFolder.Lookup(alias, own) && Lower(own) == key))
            m_savedProgramKeys.push_back(key);
    }
    for (const auto& [alias, folder] : aliasPairs) {
        if (!IsProgramAlias(alias)) {
            m_aliasToFolder.SetAt(alias, folder);
            continue;
        }
        // The program's own folders are where this copy is installed,
        // whoever saved the file; another copy's is only kept.
        CString own;
        const bool haveOwn = m_aliasToFolder.Lookup(alias, own);
        if (haveOwn && own == folder)
            continue;
        // Say the file has "\shapes\" at "/old/shapes/" and this copy has it at "/app/shapes/".
        // The old folder is kept here as Search's second choice, and "/app/shapes/" is noted as
        // unsaved. Storing then writes the old folder back and omits the new one.
        m_savedProgramFolders[alias] = folder;
        const CString ownKey = Lower(own);
        const bool fileHasKey = std::any_of(folderPairs.begin(), folderPairs.end(),
                                            [&ownKey](const auto& pair) { return pair.first == ownKey; });
        if (haveOwn && !fileHasKey)
            m_unsavedProgramKeys.push_back(ownKey);
    }
}

void CAssetResolver::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreTables(ar);
        return;
    }
    LoadTables(ar);
    ForgetDragFolders();
    m_tokenMap.clear();
    // Loaded aliases may leave gaps in the numbering, so GetAlias starts from 0 again and skips
    // those taken.
    m_firstFreeProject = 0;
}

// Creates the object without loading it; the caller takes it over, as CAssetManager::LoadAsset
// does by storing or deleting it.
CAsset* CAssetResolver::CreateAsset(const CAssetToken& token, int* error)
{
    int code = 0;
    CString file;
    CString member;
    CAsset* asset = nullptr;
    code = Resolve(token, file, member, true);
    if (code == 0) {
        const bool zip = IsZip(file);
        // For a zip the member's extension decides the kind, since the archive's says nothing
        // about the content.
        const CString extension = CPathString(zip ? member : file).GetExtension();
        CAssetKind kind;
        AssetFactory create = nullptr;
        if (FindAssetKind(extension, kind))
            create = zip ? kind.createMember : kind.createFile;
        // Covers both an extension no kind lists and a kind without a factory for this case, such
        // as one that cannot be read from a zip.
        if (create == nullptr) {
            code = ASSET_UNK_TYPE;
        } else {
            asset = create(m_manager, token, zip ? member : CString());
            if (asset == nullptr)
                code = OUT_OF_MEM;
        }
    }
    if (error)
        *error = code;
    return asset;
}
