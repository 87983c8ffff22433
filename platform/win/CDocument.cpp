#include "platform/win/CDocument.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CDialog.h"
#include "platform/win/CFileDialog.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinDC.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A framework text with the document name in it; the English fallback when
// the language module has none.
CString Prompt(UINT id, const char16_t* fallback, const CString& name)
{
    CString format = CLangModule::Get().LoadString(id);
    if (format.IsEmpty())
        format = fallback;
    CString text;
    text.Format(format, static_cast<LPCTSTR>(name));
    return text;
}

// The file a save writes: a symbolic link is followed to the file it names
// (a rename over the link itself would leave that file old and the link
// gone). A chain of links is followed as far as the system would follow it.
QString SaveTarget(const QString& path)
{
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

// The full path of a file a save would write, as a document remembers it.
QString RememberedName(const QString& path)
{
    return QFileInfo(SaveTarget(path)).absoluteFilePath();
}

// The temporary file of one save, open and locked (flock, exclusive) from
// the moment it is made until it has been renamed over the file it replaces:
// a file of that form beside the project that nobody holds locked was left by
// a save that never ended (the copy was killed or crashed) and may be removed.
// The kernel lets go of the lock of a copy that ends, however it ends.
class OwnTemporary {
public:
    OwnTemporary() = default;
    ~OwnTemporary() { Remove(); }
    OwnTemporary(const OwnTemporary&) = delete;
    OwnTemporary& operator=(const OwnTemporary&) = delete;

    /// Makes a name beside `target` that no other file has (empty, readable
    /// and writable as a new file would be). False when none can be made.
    bool Make(const QString& target)
    {
        Release();
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString name = target + u'.' + QString::number(QRandomGenerator::global()->generate64(), 36)
                                 + QStringLiteral(".saving");
            const QByteArray encoded = QFile::encodeName(name);
            const int handle = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (handle < 0) {
                if (errno != EEXIST)
                    return false;
                continue;
            }
            // A cleaner may have found the file unlocked between its making
            // and the lock, and removed it: then the name is another's, or
            // nobody's, and a new one is made. A file system without these
            // locks saves unlocked (its cleaners cannot lock either, so they
            // remove nothing).
            int locked = -1;
            do {
                locked = ::flock(handle, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0 || NamesDescriptor(encoded, handle)) {
                m_name = name;
                m_handle = handle;
                return true;
            }
            ::close(handle);
        }
        return false;
    }
    const QString& Name() const { return m_name; }
    /// Removes the file when it is still there, and lets go of the lock.
    void Remove()
    {
        if (!m_name.isEmpty())
            QFile::remove(m_name);
        Release();
    }
    /// The file was renamed away: only the lock is let go.
    void Release()
    {
        if (m_handle >= 0)
            ::close(m_handle);
        m_handle = -1;
        m_name.clear();
    }

    /// True when `name` is that of a save's temporary file of `target`
    /// (the file's name, a dot, the random part in digits and lower-case
    /// letters, ".saving").
    static bool IsTemporaryOf(const QString& name, const QString& target)
    {
        const QString suffix = QStringLiteral(".saving");
        if (!name.startsWith(target + u'.') || !name.endsWith(suffix))
            return false;
        const qsizetype start = target.size() + 1;
        const qsizetype length = name.size() - start - suffix.size();
        if (length < 1)
            return false;
        for (qsizetype i = start; i < start + length; ++i) {
            const QChar c = name.at(i);
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')))
                return false;
        }
        return true;
    }

    /// True when the path names the file open on `handle`.
    static bool NamesDescriptor(const QByteArray& path, int handle)
    {
        struct stat named {};
        struct stat open {};
        return ::lstat(path.constData(), &named) == 0 && ::fstat(handle, &open) == 0 && named.st_dev == open.st_dev
               && named.st_ino == open.st_ino;
    }

private:
    QString m_name;
    int m_handle = -1;
};

// Removes the temporary files that earlier saves of `target` left beside it
// (a copy killed or crashed during its save), never one that a save still
// writes: that one is locked, by this copy or another.
void RemoveLeftoverSaves(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString own = info.fileName();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!OwnTemporary::IsTemporaryOf(entry, own))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        const int handle = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0)
            continue;
        struct stat open {};
        // Removed while held locked, and only while the name is still that
        // file's: a save that makes its file meanwhile waits for the lock and
        // then finds its name gone.
        if (::fstat(handle, &open) == 0 && S_ISREG(open.st_mode) && ::flock(handle, LOCK_EX | LOCK_NB) == 0
            && OwnTemporary::NamesDescriptor(path, handle))
            ::unlink(path.constData());
        ::close(handle);
    }
}

}  // namespace

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCTSTR title)
{
    m_strTitle = title ? title : u"";
    for (CView* view : m_views) {
        if (CFrameWnd* frame = view->GetParentFrame()) {
            CString caption;
            if (m_pDocTemplate)
                m_pDocTemplate->GetDocString(caption, CDocTemplate::windowTitle);
            frame->SetWindowText(caption.IsEmpty() ? m_strTitle : m_strTitle + u" - " + caption);
        }
    }
}

void CDocument::SetPathName(LPCTSTR path, BOOL addToRecent)
{
    m_strPathName = path ? path : u"";
    SetTitle(FromQString(QFileInfo(ToQString(m_strPathName)).fileName()));
    if (addToRecent && !m_strPathName.IsEmpty()) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    }
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : FromQString(QFileInfo(ToQString(m_strPathName)).fileName());
    if (name.IsEmpty())
        name = CLangModule::Get().LoadString(AFX_IDS_UNTITLED);
    switch (AfxMessageBox(Prompt(AFX_IDP_ASK_TO_SAVE, u"Save changes to %s?", name), MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::OnNewDocument()
{
    ForgetFile();
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR path)
{
    CFile file;
    CFileException error;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        AfxMessageBox(Prompt(AFX_IDP_FAILED_TO_OPEN_DOC, u"Cannot open %s.", path ? path : u""), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE);  // while loading, in case of failure
    bool ok = true;
    try {
        CArchive archive(&file, CArchive::load);
        Serialize(archive);
        archive.Close();
    } catch (CException& e) {
        e.Delete();
        ok = false;
    }
    if (ok)
        RememberFile(path, file.m_hFile);
    file.Close();
    if (!ok) {
        ForgetFile();
        DeleteContents();
        SetModifiedFlag(FALSE);
        AfxMessageBox(Prompt(AFX_IDP_FAILED_TO_OPEN_DOC, u"Cannot open %s.", path), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR path)
{
    if (!path || !*path)
        return FALSE;
    const QString target = SaveTarget(ToQString(path));
    if (ChangedSinceRemembered(FromQString(target))
        && AfxMessageBox(Prompt(AFX_IDP_CHANGED_ELSEWHERE,
                                u"%s was changed by another program since it was opened or saved here. Replace it "
                                u"with this project?",
                                path),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
               != IDYES)
        return FALSE;
    RemoveLeftoverSaves(target);
    // The system's reason for the first failure (errno), said with the message.
    int reason = 0;
    // Beside the file it replaces: a rename does not cross file systems.
    OwnTemporary own;
    bool ok = own.Make(target);
    if (!ok)
        reason = errno;
    const QString temporary = own.Name();
    if (ok) {
        CFile file;
        CFileException error;
        if (!file.Open(FromQString(temporary), CFile::modeCreate | CFile::modeWrite, &error)) {
            ok = false;
            reason = error.m_lOsError;
        } else {
            try {
                CArchive archive(&file, CArchive::store);
                Serialize(archive);
                archive.Close();
                // On the disk before it replaces the old file, so the rename
                // never puts a file the disk has not taken in its place.
                file.Flush();
                file.Close();
            } catch (CFileException& e) {
                reason = e.m_lOsError;
                e.Delete();
                ok = false;
            } catch (CException& e) {
                e.Delete();
                ok = false;
            }
        }
    }
    // The file replaced keeps who may read and write it.
    const auto failed = [&] {
        reason = errno;
        ok = false;
    };
    struct stat old {};
    if (ok && ::stat(QFile::encodeName(target).constData(), &old) == 0
        && ::chmod(QFile::encodeName(temporary).constData(), old.st_mode & 07777) != 0)
        failed();
    // The stamp the file will have: a rename keeps it.
    fileio::FileStamp written;
    if (ok && !fileio::StampOf(QFile::encodeName(temporary).toStdString(), &written))
        failed();
    // One rename over the old file: until it is done the old file is whole,
    // and a failed rename leaves it as it was.
    if (ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        failed();
    if (ok)
        own.Release();
    if (!ok) {
        own.Remove();
        CString text = Prompt(AFX_IDP_FAILED_TO_SAVE_DOC, u"Cannot save %s.", path);
        if (reason > 0)
            text += u"\n" + FromQString(QString::fromLocal8Bit(std::strerror(reason))) + u".";
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    m_rememberedFile = FromQString(QFileInfo(target).absoluteFilePath());
    m_rememberedStamp = written;
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::RememberFile(LPCTSTR path, int descriptor)
{
    ForgetFile();
    if (!path || !*path)
        return;
    const QString name = RememberedName(ToQString(path));
    RemoveLeftoverSaves(name);
    fileio::FileStamp stamp;
    if (descriptor >= 0 ? fileio::StampOfDescriptor(descriptor, &stamp)
                        : fileio::StampOf(QFile::encodeName(name).toStdString(), &stamp)) {
        m_rememberedFile = FromQString(name);
        m_rememberedStamp = stamp;
    }
}

void CDocument::ForgetFile()
{
    m_rememberedFile.Empty();
    m_rememberedStamp.reset();
}

bool CDocument::ChangedSinceRemembered(const CString& target) const
{
    const QString name = QFileInfo(ToQString(target)).absoluteFilePath();
    if (!m_rememberedStamp || name != ToQString(m_rememberedFile))
        return false;
    // A file that is gone holds nothing a save could lose.
    fileio::FileStamp now;
    return fileio::StampOf(QFile::encodeName(name).toStdString(), &now) && !(now == *m_rememberedStamp);
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
    SetModifiedFlag(FALSE);
}

BOOL CDocument::DoSave(LPCTSTR path, BOOL replace)
{
    CString target = path ? CString(path) : m_strPathName;
    if (!path || target.IsEmpty()) {
        CString filter, extension;
        if (m_pDocTemplate) {
            m_pDocTemplate->GetDocString(filter, CDocTemplate::filterName);
            m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
        }
        CString fullFilter = filter.IsEmpty() ? CString() : filter + u"|*" + extension + u"||";
        CString defaultExt = extension.IsEmpty() ? CString() : extension.Mid(1);
        // The name proposed is the document's with the document type's
        // extension: a document read from a file of another type is not
        // offered to be written over it.
        CString proposed = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        if (!m_strPathName.IsEmpty() && !extension.IsEmpty()) {
            const QFileInfo info(ToQString(m_strPathName));
            if (info.suffix().compare(ToQString(extension.Mid(1)), Qt::CaseInsensitive) != 0)
                proposed = FromQString(info.path() + u'/' + info.completeBaseName() + ToQString(extension));
        }
        CFileDialog dialog(FALSE, defaultExt, proposed,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, fullFilter, AfxGetMainWnd());
        if (dialog.DoModal() != IDOK)
            return FALSE;
        target = dialog.GetPathName();
    }
    if (!OnSaveDocument(target))
        return FALSE;
    if (replace)
        SetPathName(target);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    std::erase(m_views, view);
    if (view && view->m_pDocument == this)
        view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    for (CView* view : std::vector<CView*>(m_views)) {
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, handlerInfo);
}

// CView.

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}

CFrameWnd* CView::GetParentFrame() const
{
    for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
        if (parent->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(parent);
    }
    return nullptr;
}

void CView::PostNcDestroy()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    if (m_bAutoDelete)
        delete this;
}
