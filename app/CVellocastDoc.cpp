#include "app/CVellocastDoc.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "core/text/CResString.h"
#include "model/import/ProjectDescription.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CDialog.h"
#include "platform/win/WinUser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CVellocastDoc, CDocument)

namespace {

// The folder aliases as the asset manager holds them now, to put back when a
// read that replaced them fails.
class CAliasKeeper {
public:
    CAliasKeeper()
    {
        CArchive store(&m_saved, CArchive::store);
        CAssetManager::Instance().Serialize(store);
        store.Close();
    }
    void Restore()
    {
        m_saved.SeekToBegin();
        CArchive load(&m_saved, CArchive::load);
        CAssetManager::Instance().Serialize(load);
        load.Close();
    }

private:
    CMemFile m_saved;
};

// What is wrong with a project file that could not be read, named with the
// file: it is not there, the system refuses to read it (and says why), or
// its contents are not a project.
CString OpenFailureText(LPCTSTR path)
{
    constexpr UINT kMissingText = 661;
    constexpr UINT kUnreadableText = 662;
    constexpr UINT kDamagedText = 663;
    const CString name(path ? path : u"");
    const std::string file = name.ToUtf8();
    CString text;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 && errno == ENOENT) {
        text.Format(CResString(kMissingText), name.GetString());
        return text;
    }
    const int handle = S_ISDIR(info.st_mode) ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        text.Format(CResString(kUnreadableText), name.GetString(), CString::FromUtf8(std::strerror(error)).GetString());
        return text;
    }
    ::close(handle);
    text.Format(CResString(kDamagedText), name.GetString());
    return text;
}

}  // namespace

CVellocastDoc::CVellocastDoc()
{
    CGlobal::Instance().SetDocument(&m_project, this);
}

CVellocastDoc::~CVellocastDoc()
{
    // Unbound first: nothing may reach the project while it is destroyed.
    CGlobal::Instance().SetDocument(nullptr, nullptr);
}

void CVellocastDoc::Serialize(CArchive& ar)
{
    SerializeProjectFile(ar, m_project);
}

void CVellocastDoc::DeleteContents()
{
    m_project.GetUndoHistory().ResetProject();
    CAssetManager::Instance().Purge(true, false);
}

void CVellocastDoc::StartHistory()
{
    CUndoHistory& history = m_project.GetUndoHistory();
    history.Clear();
    history.Snapshot();
}

BOOL CVellocastDoc::SaveModified()
{
    CGlobal::Instance().CommitPendingEdit();
    return CDocument::SaveModified();
}

BOOL CVellocastDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_project.AddFirstMenu();
    m_description.Empty();
    m_leftOut.RemoveAll();
    StartHistory();
    return TRUE;
}

BOOL CVellocastDoc::LoadMarkup(LPCTSTR path)
{
    CWaitCursor wait;
    // A description brings no folder aliases: the standard ones serve it,
    // and the project's own come back when it is not one.
    CAliasKeeper aliases;
    CAssetManager::Instance().Purge(true, false);
    m_leftOut.RemoveAll();
    if (!LoadProjectDescription(m_project, path, &m_leftOut)) {
        aliases.Restore();
        return FALSE;
    }
    return TRUE;
}

bool CVellocastDoc::LoadBinary(LPCTSTR path)
{
    CFile file;
    CFileException error;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
        return false;
    try {
        CArchive archive(&file, CArchive::load);
        LoadProjectFile(archive, m_project);
        archive.Close();
    } catch (CException& e) {
        e.Delete();
        return false;
    }
    RememberFile(path, file.m_hFile);
    // The old project's loaded assets go; the aliases are the file's.
    CAssetManager::Instance().Purge(false, false);
    return true;
}

BOOL CVellocastDoc::OnOpenDocument(LPCTSTR path)
{
    const bool markup = LoadMarkup(path);
    if (!markup && !LoadBinary(path)) {
        AfxMessageBox(OpenFailureText(path), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    m_description = markup ? CString(path) : CString();
    if (markup)
        RememberFile(path);
    else
        m_leftOut.RemoveAll();
    CDocument::SetModifiedFlag(FALSE);
    StartHistory();
    return TRUE;
}

BOOL CVellocastDoc::DoFileSave()
{
    // Until saved under a name of its own, the project still carries the
    // description's path.
    if (!m_description.IsEmpty() && GetPathName() == m_description)
        return DoSave(nullptr);
    return CDocument::DoFileSave();
}
