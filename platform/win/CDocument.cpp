#include "platform/win/CDocument.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CDialog.h"
#include "platform/win/CFileDialog.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinDC.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

#include <cerrno>
#include <fcntl.h>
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

// A name beside `target` that no other file has, made now (empty, readable
// and writable as a new file would be): the temporary file of one save.
// Empty when none can be made.
QString OwnTemporaryName(const QString& target)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = target + u'.' + QString::number(QRandomGenerator::global()->generate64(), 36)
                             + QStringLiteral(".saving");
        const int handle = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            ::close(handle);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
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
    // Beside the file it replaces: a rename does not cross file systems.
    const QString temporary = OwnTemporaryName(target);
    bool ok = !temporary.isEmpty();
    if (ok) {
        CFile file;
        CFileException error;
        if (!file.Open(FromQString(temporary), CFile::modeCreate | CFile::modeWrite, &error)) {
            ok = false;
        } else {
            try {
                CArchive archive(&file, CArchive::store);
                Serialize(archive);
                archive.Close();
                file.Close();
            } catch (CException& e) {
                e.Delete();
                ok = false;
            }
        }
    }
    // The file replaced keeps who may read and write it.
    struct stat old {};
    if (ok && ::stat(QFile::encodeName(target).constData(), &old) == 0)
        ok = ::chmod(QFile::encodeName(temporary).constData(), old.st_mode & 07777) == 0;
    // The stamp the file will have: a rename keeps it.
    fileio::FileStamp written;
    if (ok)
        ok = fileio::StampOf(QFile::encodeName(temporary).toStdString(), &written);
    // One rename over the old file: until it is done the old file is whole,
    // and a failed rename leaves it as it was.
    if (ok)
        ok = ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        AfxMessageBox(Prompt(AFX_IDP_FAILED_TO_SAVE_DOC, u"Cannot save %s.", path), MB_OK | MB_ICONERROR);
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
