// The standard folders, the program files and the project folders.

#include "core/state/CGlobal.h"

#include "core/files/CPathString.h"
#include "core/state/CRegStringValue.h"
#include "core/state/UserFolders.h"
#include "core/text/CResString.h"

namespace {

// Value names of the folder overrides in the "Settings" section, by kind.
// Only kinds 6 to 9 read theirs.
constexpr const char16_t* FOLDER_KEYS[] = {
    u"Path_resources", u"Path_shapes", u"Path_btns", u"Path_drop", u"Path_templ",
    u"Path_user",      u"Path_data",   u"Path_cache", u"Path_tmp", u"Path_output",
};
constexpr int FOLDER_KINDS = 10;

constexpr const char16_t* PROGRAM_SUBFOLDERS[] = {
    u"", u"shapes", u"buttons", u"dropzones", u"templates", u"users",
};

constexpr const char16_t* FILE_NAMES[] = {
    u"fav.cfg", u"tools.cfg", u"vididx.cfg", u"Tips.txt", u"Thorneq.chm", u"AC3.txt",
};

constexpr int kUntitledText = 210;

constexpr char16_t kSiblingKey[] = u"Software\\Mirolan\\Quillowmarsh\\Settings\\BaseDir";
constexpr char16_t kSiblingProgram[] = u"Quillowmarsh";

bool FitsPath(const CString& path)
{
    return path.GetLength() < kMaxPath;
}

}  // namespace

CString CGlobal::GetProgramFolder() const
{
    std::lock_guard guard(m_pathLock);
    return m_programFolder;
}

void CGlobal::SetProgramFolder(LPCTSTR folder)
{
    CPathString path(folder);
    if (!path.IsEmpty())
        path.AddBackslash();
    std::lock_guard guard(m_pathLock);
    m_programFolder = path;
}

LPCTSTR CGlobal::GetFolderKey(int kind)
{
    return kind >= 0 && kind < FOLDER_KINDS ? FOLDER_KEYS[kind] : u"";
}

bool CGlobal::GetFolder(int kind, CString& path, bool useOverride) const
{
    CPathString folder;
    if (kind >= FOLDER_PROGRAM && kind <= FOLDER_USERS) {
        folder = GetProgramFolder();
        if (folder.IsEmpty())
            return false;
        if (kind != FOLDER_PROGRAM)
            folder.AppendFolder(PROGRAM_SUBFOLDERS[kind]);
    } else if (kind >= FOLDER_DATA && kind <= FOLDER_TEMP) {
        const CString base = GetLocalAppDataFolder();
        if (base.IsEmpty())
            return false;
        folder = base;
        folder.AppendFolder(u"Mirolan").AppendFolder(u"Thornquaile");
        if (kind == FOLDER_CACHE)
            folder.AppendFolder(u"cache");
        else if (kind == FOLDER_TEMP)
            folder.AppendFolder(u"temp");
    } else if (kind == FOLDER_OUTPUT) {
        const CString documents = GetDocumentsFolder();
        if (documents.IsEmpty())
            return false;
        folder = documents;
        folder.AppendFolder(u"Thornquaile");
    } else {
        path.Empty();
        return false;
    }
    if (!FitsPath(folder))
        return false;
    path = folder;
    if (useOverride && kind >= FOLDER_DATA)
        path = ReadProfileText(FOLDER_KEYS[kind], folder);
    return CreateFolderPath(path);
}

void CGlobal::SetFolderPath(int kind, LPCTSTR path)
{
    if (kind >= 0 && kind < FOLDER_KINDS)
        WriteProfileText(FOLDER_KEYS[kind], path);
}

bool CGlobal::GetFilePath(int kind, CString& path) const
{
    if (kind >= FILE_FAVOURITES && kind <= FILE_VIDEO_INDEX) {
        CString data;
        if (!GetFolder(FOLDER_DATA, data, true))
            return false;
        // An override may lack its final separator: join with exactly one.
        CPathString file(data);
        file.Append(FILE_NAMES[kind]);
        path = file;
        return true;
    }
    if (kind >= FILE_TIPS && kind <= FILE_AC3) {
        path = GetProgramFolder() + FILE_NAMES[kind];
        return true;
    }
    return false;
}

bool CGlobal::GetProjectFolder(int kind, CString& path) const
{
    CString output;
    if (!GetFolder(FOLDER_OUTPUT, output, true))
        return false;
    CString name = GetDocumentTitle();
    if (name.IsEmpty())
        name = CResString(kUntitledText);
    SanitizeFileName(name);
    CPathString folder(output);
    folder.AppendFolder(name);
    if (kind == 1)
        folder.AppendFolder(u"_cache");
    path = folder;
    return true;
}

bool CGlobal::FindSiblingProgram(CString* path) const
{
    CRegStringValue baseDir(kSiblingKey, u"");
    CPathString folder(baseDir.Get());
    if (folder.IsEmpty())
        return false;
    folder.Append(kSiblingProgram);
    if (!folder.FileExists())
        return false;
    if (path)
        *path = folder;
    return true;
}
