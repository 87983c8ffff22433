#pragma once
// CWinApp, the document template and the recent-file list: the
// application object of the program. It owns the one CSingleDocTemplate,
// opens, creates and saves documents through it, keeps settings in the
// registry store under "Software\<maker>\<application>", keeps the last four
// files, and hands a document path to an already running instance through a
// local socket named after the program and the user (EnableShellOpen).

#include "platform/win/CFrameWnd.h"

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QLocalServer;

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    CDocTemplate(UINT id, const CRuntimeClass* docClass, const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);
    ~CDocTemplate() override;
    /// One field of the document string of the template's id.
    BOOL GetDocString(CString& text, DocStringIndex index) const;
    /// Opens path (null: a new document) in the one document, asking first
    /// about unsaved changes; null when the user cancels or the file fails.
    virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE);
    CDocument* GetDocument() const { return m_pOnlyDoc; }
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    UINT m_nIDResource;

private:
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    /// The frame while its window lives; null once it closed (it then
    /// deleted itself) or before the first document.
    CFrameWnd* LiveFrame() const;

    CDocument* m_pOnlyDoc = nullptr;
    // The frame deletes itself when its window goes, so it is known by its
    // handle (handles are never reused) and the pointer is used only while
    // the handle names a window.
    CFrameWnd* m_pFrame = nullptr;
    HWND m_hFrame = nullptr;
};
using CSingleDocTemplate = CDocTemplate;

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing = -1 } m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bShowSplash = TRUE;
    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(LPCTSTR param, BOOL flag, BOOL last);
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    /// Destroys a main window still open (the program's end closes it like
    /// any other way out), then the document template and its document.
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    /// The event loop with idle processing; answers ExitInstance's code.
    /// The loop ends as soon as the main window has gone, whatever waits;
    /// documents handed over and not yet opened then go to a new start of
    /// the program (PassOnWaitingHandedDocuments).
    virtual int Run();
    /// The shortest time between two idle passes that only other threads'
    /// messages brought.
    static constexpr std::chrono::milliseconds kOtherThreadIdleGap{100};
    /// True once the main window has gone after the event loop began: the
    /// program is ending, and no document handed over opens in it any more.
    bool IsEnding() const;
    /// Idle work: update-UI of the main frame and every window below it
    /// (count 0); TRUE for more.
    virtual BOOL OnIdle(LONG count);
    /// Destroys the main window if it is still open (DestroyWindow, so a
    /// frame that deletes itself does).
    void DestroyMainWindow();

    /// Settings live under "Software\<maker>\<application name>".
    void SetRegistryKey(LPCTSTR maker);
    CString GetRegistryPath(LPCTSTR section) const;
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
    BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, std::vector<BYTE>* data);
    BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT size);

    /// Loads the recent-file list ("Recent File List", File1..FileN).
    void LoadStdProfileSettings(UINT maxRecent = 4);
    virtual void AddToRecentFileList(LPCTSTR path);
    const std::vector<CString>& GetRecentFiles() const { return m_recent; }

    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    virtual CDocument* OpenDocumentFile(LPCTSTR path);
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    BOOL OnOpenRecentFile(UINT id);

    void ParseCommandLine(CCommandLineInfo& info);
    /// FALSE ends the program: the document failed, or a running instance
    /// took the path (EnableShellOpen).
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    /// Listens on the local socket for paths from later starts.
    void EnableShellOpen();
    /// A command from a later start, "[open("path")]"; TRUE when handled.
    /// While no document may be handed over (MayOpenHandedDocument), or
    /// others handed over earlier still wait, the path waits in order behind
    /// them and TRUE is answered; the idle work opens the waiting documents,
    /// one a round, once one may be opened, as Open would then.
    virtual BOOL OnDDECommand(LPTSTR command);
    /// Whether a document handed over by a later start may replace the open
    /// one now: not while a modal loop runs (CModalLoop: a dialog, a message
    /// box, a file dialog, a popup menu, a drag; the command that opened it
    /// goes on with the document once it ends, whether the loop left the
    /// main window enabled or not), nor while the main window is disabled,
    /// nor once the program is ending (IsEnding). An application adds what
    /// else its user may be in the middle of.
    virtual bool MayOpenHandedDocument() const;
    /// The documents handed over that wait to be opened, first come first.
    const std::deque<CString>& GetWaitingHandedDocuments() const { return m_handedDocuments; }
    /// What the local socket does with a command from a later start: TRUE
    /// acknowledges it. By default the command runs first (OnDDECommand);
    /// an application may acknowledge at once and run it later.
    virtual BOOL OnShellCommand(const CString& command);
    /// Writes the MIME type of the document's extension, a .desktop entry and
    /// the program's icon under $XDG_DATA_HOME (default ~/.local/share); when
    /// one of them changed (or the desktop's caches are missing) runs
    /// update-mime-database and update-desktop-database on those folders, where
    /// they are installed, on a thread of their own.
    void RegisterShellFileTypes(BOOL compat = FALSE);
    /// The desktop entry's Comment and Categories ("AudioVideo;Video;"), and
    /// the language module's icon it shows (0: none); set before
    /// RegisterShellFileTypes.
    CString m_strDesktopComment;
    CString m_strDesktopCategories;
    UINT m_nDesktopIconId = 0;

    /// The local socket's name: program and user, in the session's runtime folder
    /// when there is one (a full path), else a bare name in the temporary folder.
    static CString ShellOpenServerName();

    CWnd* m_pMainWnd = nullptr;
    /// The exit code of a start that InitInstance ended (1 unless it says
    /// otherwise, e.g. 0 after handing its file to a running copy).
    int m_nInitExitCode = 1;
    CString m_strAppName;
    CString m_strRegistryKey;

protected:
    void OnAppExit();
    void OnOpenRecent(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    /// Opens the first waiting handed document when one may be opened;
    /// true when one was opened and more wait.
    bool OpenWaitingHandedDocument();
    /// At the end of the program: lets go of the local socket, then starts
    /// the program again (an argument vector, no shell) with the first
    /// waiting document; each further one is started once that start
    /// listens, so it hands its document over to it. The user's exit is not
    /// undone, and no document handed over is dropped.
    void PassOnWaitingHandedDocuments();

    std::unique_ptr<CDocTemplate> m_pDocTemplate;
    std::vector<CString> m_recent;
    UINT m_maxRecent = 0;
    QLocalServer* m_shellServer = nullptr;
    // The event loop has begun (a main window missing since means the end).
    bool m_running = false;
    // Handed over while none could be opened; opened in this order.
    std::deque<CString> m_handedDocuments;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

/// The program's start: makes the QApplication, installs the window host and
/// the rendering hooks, sets the interface font (8-point Tahoma, which maps to
/// DejaVu Sans), runs app.InitInstance and, when it succeeds, the event loop.
/// A main window still open at the end (a failed start) is destroyed before
/// the QApplication goes. Answers the exit code (ExitInstance's, or 1 when
/// InitInstance failed).
int AfxWinMain(int argc, char** argv, CWinApp& app);

/// Hands command to the first instance listening under serverName; TRUE when
/// it took it (this process should then end).
BOOL AfxHandOverToRunningInstance(const CString& serverName, const CString& command);
/// The same with the three outcomes: 1 taken, 0 refused by the running
/// instance, -1 nobody answered.
int AfxHandOverToRunningInstanceEx(const CString& serverName, const CString& command);
/// The "[open("path")]" command of a path. Inside the quotes a backslash,
/// a quote and the line breaks are written \\, \", \n and \r, so every path
/// travels as one line.
CString MakeShellOpenCommand(const CString& path);
/// A command from a later start is taken (and acknowledged) only when it is
/// shorter than this many units.
constexpr int kMaxShellCommandLength = 520;
inline bool IsShellCommandAccepted(const CString& command)
{
    return command.GetLength() < kMaxShellCommandLength;
}
/// The path of an "[open("path")]" command (escapes undone); FALSE for
/// anything else. Bounded: the command is at most 32768 units.
BOOL ParseShellOpenCommand(const CString& command, CString* path);
