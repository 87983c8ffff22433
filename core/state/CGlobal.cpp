#include "core/state/CGlobal.h"

#include "core/files/CPathString.h"
#include "core/state/CDvdKindTag.h"
#include "core/state/CUndoHistory.h"
#include "core/text/CResString.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CObList.h"
#include "platform/mfc/CObject.h"
#include "platform/registry/CRegStore.h"

#include <cstdio>
#include <exception>

namespace {

// The framework's idle text of the status bar.
constexpr UINT kIdleStatusText = 57345;
constexpr int kPropertiesSlot = 2;

// Interface colours 2000 and 2001 of the light theme.
constexpr COLORREF kPaneBackground = RGB(246, 246, 246);
constexpr COLORREF kPaneBeside = RGB(221, 221, 221);

// Keeps the change depth right when a listener throws.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

}  // namespace

CGlobal& CGlobal::Instance()
{
    // The settings store and the language module are made first so they
    // outlive this object: at exit its destructor writes the tools file,
    // which reads the data folder's setting.
    CRegStore::Instance();
    CLangModule::Get();
    static CGlobal global;
    return global;
}

CGlobal::CGlobal() : m_themeColors{kPaneBackground, kPaneBeside}, m_title(u"Thornquaile")
{
    const std::string base = CLangModule::ProgramBase();
    if (!base.empty())
        SetProgramFolder(CPathString(AnsiToCString(base)).GetFolder());
}

CGlobal::~CGlobal()
{
    ReleaseToolList();
    if (m_assets)
        m_assets->Purge(false, true);
    ClearSelection();
}

void CGlobal::SetAssetManager(std::unique_ptr<CGlobalAssets> manager)
{
    if (m_assets)
        m_assets->Purge(false, true);
    m_assets = std::move(manager);
    if (m_assets)
        m_assets->Purge(true, true);
}

CObList* CGlobal::GetToolList()
{
    if (!m_toolList && m_toolListFactory != nullptr)
        m_toolList.reset(m_toolListFactory());
    return m_toolList.get();
}

void CGlobal::ReleaseToolList()
{
    m_toolList.reset();
}

void CGlobal::SetDocument(CGlobalProject* project, CGlobalDocument* document)
{
    // The objects of the project bound so far may die with it, and no tag
    // will say so once none is current.
    if (m_current.exchange(nullptr))
        if (CProjectListener* properties = m_listeners[kPropertiesSlot])
            properties->OnCurrentObjectGone();
    m_project = project;
    m_bound = project;
    m_document = document;
    m_editInProgress = false;
    PostProjectChanged(false);
}

CDvdKindTag* CGlobal::SetCurrentObject(CDvdKindTag* tag)
{
    if (tag != m_current.load()) {
        // What was typed for the object shown so far belongs to it, and is
        // committed before another object's values replace it. Inside a
        // broadcast the selection follows a change already being recorded.
        if (m_changeDepth == 0)
            CommitPendingEdit();
        m_current.store(tag);
        if (CProjectListener* properties = m_listeners[kPropertiesSlot])
            properties->OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    }
    return tag;
}

void CGlobal::ReplaceCurrentObject(CDvdKindTag* tag)
{
    if (!tag || tag != m_current.load())
        return;
    CDvdKindTag* replacement = nullptr;
    if (m_project) {
        const int parent = tag->GetParentKind();
        if (parent == 1)
            replacement = m_project->GetCurrentMenuTag();
        if (!replacement && (parent == 1 || parent == 5))
            replacement = m_project->GetCurrentTrackTag();
        // Never keep the dying object itself.
        if (!replacement || replacement == tag)
            replacement = m_project->GetProjectTag();
        if (replacement == tag)
            replacement = nullptr;
    }
    m_current = replacement;
    // The properties show the dying object with pages bound into it: they
    // let go now, before any idle update or message reads it.
    if (CProjectListener* properties = m_listeners[kPropertiesSlot])
        properties->OnCurrentObjectGone();
}

void CGlobal::AnnounceObjectGone(const CObject* object)
{
    for (CProjectListener* listener : m_listeners)
        if (listener)
            listener->OnObjectGone(object);
}

void CGlobal::SetListener(CProjectListener* listener, int slot)
{
    if (slot >= 0 && slot < kListenerSlots)
        m_listeners[slot] = listener;
}

CProjectListener* CGlobal::GetListener(int slot) const
{
    return slot >= 0 && slot < kListenerSlots ? m_listeners[slot] : nullptr;
}

void CGlobal::NotifyChange(CProjectListener* sender, UINT hint, LPARAM parameter, const CString& stepName)
{
    {
        DepthGuard depth(m_changeDepth);
        for (int slot = 0; slot < kListenerSlots; ++slot) {
            CProjectListener* listener = m_listeners[slot];
            if (listener && listener != sender)
                listener->OnProjectChange(sender, hint, parameter);
        }
    }
    // Every window shows the project anew: what an undo or redo replaced
    // can go now.
    if (hint == ChangeHint::REFRESH && m_project)
        m_project->ReleaseReplacedObjects();
    // A new current track, menu or play list is what the user looks at, not
    // an edit: it neither asks to be saved nor takes an undo step (it is
    // written with the project all the same when the project is saved).
    const bool selects = hint == ChangeHint::TRACK_SELECTED || hint == ChangeHint::MENU_SELECTED ||
                         hint == ChangeHint::PLAYLIST_SELECTED;
    // Nor is a file read again from disk: the project is as it was.
    const bool modifies = hint != ChangeHint::REFRESH && hint != ChangeHint::MEDIA_READ_AGAIN && !selects;
    const bool snapshot = modifies && m_changeDepth == 0;
    // A recorded change is the typing taken, or follows its commit; after a
    // refresh the fields show the project again. A change reported while the
    // history is held (a field that hands each key to the model as it is
    // typed) owes its step to the edit's end, and the edit goes on.
    const bool held = m_project && m_project->GetUndoHistory().GetSuspendCount() > 0;
    if ((snapshot && !held) || hint == ChangeHint::REFRESH)
        m_editInProgress = false;
    if (modifies) {
        if (m_document)
            m_document->SetModifiedFlag(TRUE);
        if (m_project && snapshot)
            TakeSnapshot(stepName);
    }
    PostProjectChanged(modifies);
}

void CGlobal::SetModified(bool modified, bool snapshot)
{
    if (modified) {
        if (m_document)
            m_document->SetModifiedFlag(TRUE);
        if (snapshot && m_project)
            TakeSnapshot();
    }
    PostProjectChanged(modified);
}

void CGlobal::TakeSnapshot(const CString& stepName)
{
    // A snapshot that fails costs one undo step, never the change itself.
    try {
        m_project->GetUndoHistory().Snapshot(stepName);
    } catch (CException& e) {
        std::fprintf(stderr, "undo snapshot failed: %s\n", e.what());
        e.Delete();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "undo snapshot failed: %s\n", e.what());
    }
}

void CGlobal::ClearSelection()
{
    // Detach first: a destructor that looks at the selection sees it empty.
    std::vector<CObject*> objects;
    objects.swap(m_selection);
    for (CObject* object : objects)
        delete object;
}

void CGlobal::SetSelection(CObject* object)
{
    ClearSelection();
    if (object)
        m_selection.push_back(object);
}

void CGlobal::SetSelectionList(const std::vector<CObject*>& objects)
{
    ClearSelection();
    for (CObject* object : objects)
        if (object)
            m_selection.push_back(object);
}

CObject* CGlobal::GetSelectedItem() const
{
    return m_selection.empty() ? nullptr : m_selection.front();
}

COLORREF CGlobal::GetColor(int index) const
{
    switch (index) {
    case 0: return m_themeColors[0];
    case 1: return m_themeColors[1];
    case 2: return 0x000000;
    case 3: return 0x888888;
    case 4: return 0xAAAAAA;
    case 5: return 0xE1FFFF;
    default: return 0xFFFFFF;
    }
}

void CGlobal::SetThemeColors(COLORREF background, COLORREF beside)
{
    m_themeColors[0] = background;
    m_themeColors[1] = beside;
}

void CGlobal::SerializeFileHeader(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<unsigned int>(kFileMagic);
        ar << kFileVersion;
        return;
    }
    m_fileVersion = 0.0;
    // Peek at the first four bytes through the archive's own file and step
    // back: files written before the header existed start with the graph.
    CFile* file = ar.GetFile();
    if (!file)
        throw CArchiveException(CArchiveException::genericException);
    BYTE first[4] = {};
    const UINT got = file->Read(first, sizeof first);
    file->Seek(-static_cast<LONGLONG>(got), CFile::current);
    if (got < sizeof first)
        throw CArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    const DWORD value = DWORD(first[0]) | DWORD(first[1]) << 8 | DWORD(first[2]) << 16 |
                        DWORD(first[3]) << 24;
    if (value != kFileMagic)
        return;
    unsigned int magic = 0;
    ar >> magic;
    ar >> m_fileVersion;
}

double CGlobal::GetFileVersion(const CArchive& ar) const
{
    // The stored version counts only while a document is read: everything
    // written is written as the current version.
    return ar.m_pDocument && ar.IsLoading() ? m_fileVersion : kFileVersion;
}

void CGlobal::SetStatusText(LPCTSTR text)
{
    if (!m_statusBar)
        return;
    m_statusBar->SetStatusText(text ? CString(text) : CString(CResString(kIdleStatusText)));
}

double CGlobal::GetProjectSizeMB() const
{
    return m_project ? m_project->GetSizeMB() : 0.0;
}

CString CGlobal::GetDocumentTitle() const
{
    if (!m_document)
        return CString();
    const CString path = m_document->GetPathName();
    if (path.IsEmpty())
        return CString();
    return CPathString(path).GetFileName(true);
}
