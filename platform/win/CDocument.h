#pragma once
// CDocument and CView: the document of the single-document template and the
// windows that show it. A document keeps its title, path and modified flag,
// loads and saves itself through CArchive (Serialize), asks before dropping
// changes (SaveModified) and tells its views (UpdateAllViews). Commands reach
// the active view first, then its document, then the frame, then the
// application (CFrameWnd::OnCmdMsg).

#include "platform/fileio/RawFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinMsgMap.h"

#include <optional>
#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

// The framework's command ids.
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_PAGE_SETUP = 0xE105;
constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;
constexpr UINT ID_EDIT_UNDO = 0xE12B;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_APP_ABOUT = 0xE140;

// The framework's texts in the language module (formats take the document name).
constexpr UINT AFX_IDP_INVALID_FILENAME = 0xF100;
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 0xF101;
constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 0xF102;
constexpr UINT AFX_IDP_ASK_TO_SAVE = 0xF103;
constexpr UINT AFX_IDP_CHANGED_ELSEWHERE = 0xF104;
constexpr UINT AFX_IDS_UNTITLED = 0xF107;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    /// Sets the path and the title (the file name); adds it to the recent
    /// files when asked.
    virtual void SetPathName(LPCTSTR path, BOOL addToRecent = TRUE);
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    /// Unmodified: TRUE. Otherwise asks (Yes saves, No drops the changes,
    /// Cancel keeps the document: FALSE).
    virtual BOOL SaveModified();
    virtual BOOL OnNewDocument();
    /// Loads through Serialize; FALSE (with the framework's message) when
    /// the file cannot be read or is damaged, leaving a new empty document.
    virtual BOOL OnOpenDocument(LPCTSTR path);
    /// Saves through Serialize into a temporary file renamed over path, so a
    /// failed save never leaves half a file; the temporary file's name is
    /// this save's own, so saves at once (another copy of the program on the
    /// same file) never write into one file. A symbolic link is saved
    /// through: the file it names is replaced (the temporary file beside
    /// it), and the file replaced keeps its permission bits. When the file
    /// is the one this document read or last wrote and another program has
    /// changed or replaced it since, the user is asked first (No: FALSE,
    /// nothing written).
    virtual BOOL OnSaveDocument(LPCTSTR path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    /// Save As when replace or there is no path yet (asks for a path,
    /// proposing the document's name with the document type's extension).
    BOOL DoSave(LPCTSTR path, BOOL replace = TRUE);
    /// Save: to the document's path, or as Save As when it has none.
    virtual BOOL DoFileSave();

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    CDocTemplate* m_pDocTemplate = nullptr;

protected:
    /// Remembers `path` as the file this document read (or wrote) as it is
    /// now: its stamp is read from `descriptor` when one is given (the file
    /// as it was read, even if replaced since), else from the path.
    void RememberFile(LPCTSTR path, int descriptor = -1);
    /// No file is remembered: a save asks nothing about earlier changes.
    void ForgetFile();
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave(nullptr); }
    DECLARE_MESSAGE_MAP()

private:
    /// True when `target` (a path with links followed) is the remembered
    /// file and it was changed or replaced since; false for a file that is
    /// gone, or another file.
    bool ChangedSinceRemembered(const CString& target) const;

    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
    // The file this document read or last wrote (its full path, links
    // followed) and its stamp then.
    CString m_rememberedFile;
    std::optional<fileio::FileStamp> m_rememberedStamp;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate();
    /// Repaints by default.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnDraw(CDC*) {}
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    CFrameWnd* GetParentFrame() const;

    CDocument* m_pDocument = nullptr;
    /// Set for views the frame made; they delete themselves with their window.
    bool m_bAutoDelete = false;

protected:
    /// Views are made by the frame from their run-time class and delete
    /// themselves with their window.
    void PostNcDestroy() override;
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
