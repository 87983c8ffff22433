#pragma once
// CGlobal: the one application-state object. It binds the open document and
// its project, keeps the current object, the copied selection and the six
// listener slots, runs the change notification (which marks the document
// modified, takes undo snapshots and posts "CGlobal::WM_PROJECT_CHANGED" to
// the main window), and offers the settings table, the standard folders and
// program files, the interface colours, the project file header and a few
// shell services.
//
// Threads: the bindings, the current object, the listeners, the notification
// and the selection belong to the user-interface thread. The settings and
// folder operations may be called from any thread: they keep no state of
// their own and read the store afresh on every call.

#include "core/state/CGlobalBinding.h"
#include "core/state/ChangeHints.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"
#include "platform/msg/MsgTypes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CArchive;
class CBrush;
class CFont;
class CObject;
class CObList;

class CGlobal {
public:
    /// Ids of the settings table: each id is a row's position. 14 and 15
    /// name no setting.
    enum SettingId : int {
        SETTING_BASEDIR = 0,
        SETTING_ISPAL = 1,
        SETTING_MENUDELAY = 2,
        SETTING_SUBDELAY = 3,
        SETTING_THUMBSIZE = 4,
        SETTING_PROGRESSDLG = 5,
        SETTING_POSTERFRAME = 6,
        SETTING_COLOR3SEEK = 7,
        SETTING_COLOR3CHAP = 8,
        SETTING_COLOR3PROG = 9,
        SETTING_COLOR3CELL = 10,
        SETTING_PALETTE = 11,
        SETTING_COLORMAP = 12,
        SETTING_CONTRMAP = 13,
        SETTING_TIP_FILEPOS = 16,
        SETTING_TIP_TIMESTAMP = 17,
        SETTING_TIP_STARTUP = 18,
        SETTING_TVSAFE = 19,
        SETTING_TXTSTYLE = 20,
        SETTING_SUBPTXTSTYLE = 21,
        SETTING_MENUTXTSTYLE = 22,
        SETTING_MENUBTNSHAPE = 23,
        SETTING_SINGLEPASSBLEND = 24,
        SETTING_TIPPALMENU = 25,
        SETTING_TIPPALBTN = 26,
        SETTING_TIPPALOVERL = 27,
        SETTING_COUNT = 28,
    };

    /// Folder kinds of GetFolder.
    enum FolderKind : int {
        FOLDER_PROGRAM = 0,
        FOLDER_SHAPES = 1,
        FOLDER_BUTTONS = 2,
        FOLDER_DROPZONES = 3,
        FOLDER_TEMPLATES = 4,
        FOLDER_USERS = 5,
        FOLDER_DATA = 6,
        FOLDER_CACHE = 7,
        FOLDER_TEMP = 8,
        FOLDER_OUTPUT = 9,
    };

    /// File kinds of GetFilePath.
    enum FileKind : int {
        FILE_FAVOURITES = 0,
        FILE_TOOLS = 1,
        FILE_VIDEO_INDEX = 2,
        FILE_TIPS = 3,
        FILE_HELP = 4,
        FILE_AC3 = 5,
    };

    static constexpr int kListenerSlots = 6;

    /// The project file's magic number and the version written.
    static constexpr DWORD kFileMagic = 0xFECABEBA;
    static constexpr double kFileVersion = 1.0;

    /// The program's one instance, built on first use.
    static CGlobal& Instance();

    CGlobal();
    virtual ~CGlobal();
    CGlobal(const CGlobal&) = delete;
    CGlobal& operator=(const CGlobal&) = delete;
    CGlobal(CGlobal&&) = delete;
    CGlobal& operator=(CGlobal&&) = delete;

    /// The number of the registered message "CGlobal::WM_PROJECT_CHANGED",
    /// posted to the main window with wParam 1 when the project was
    /// modified, else 0, and lParam 0.
    static UINT WM_PROJECT_CHANGED();

    /// The window that receives WM_PROJECT_CHANGED (the main frame); null
    /// while there is none.
    void SetMainWindow(HWND wnd) { m_mainWnd = wnd; }
    HWND GetMainWindow() const { return m_mainWnd; }

    // ---- Binding and current object -------------------------------------

    /// Binds the open document and its project (null, null unbinds). Clears
    /// the current object (the listener in slot 2 hears OnCurrentObjectGone
    /// when there was one) and posts WM_PROJECT_CHANGED with wParam 0. The
    /// windows hear of the objects going when the project empties (its
    /// Reset, the document's DeleteContents), not here.
    void SetDocument(CGlobalProject* project, CGlobalDocument* document);
    CGlobalDocument* GetDocument() const { return m_document; }
    CGlobalProject* GetProject() const { return m_project; }
    /// Whether project is the bound one. Safe from any thread: a build's
    /// copy of the project asks from its worker as it is freed.
    bool IsBoundProject(const CGlobalProject* project) const { return project && m_bound.load() == project; }

    /// Makes tag current; when it differs from the current object, an edit
    /// in progress is committed first (outside a change broadcast: see
    /// CommitPendingEdit) and the listener in slot 2 is told with
    /// ChangeHint::REFRESH.
    /// Returns tag.
    CDvdKindTag* SetCurrentObject(CDvdKindTag* tag);
    CDvdKindTag* GetCurrentObject() const { return m_current.load(); }
    /// Called by every dying kind tag: when it is the current object, the
    /// current menu, the current track or the project becomes current, as
    /// the tag's parent kind says, and the listener in slot 2 hears only
    /// OnCurrentObjectGone. Safe from a worker thread for tags that are not
    /// current (the build's project copy): the current object is read
    /// atomically and nothing else is touched then.
    void ReplaceCurrentObject(CDvdKindTag* tag);
    /// Tells every listener that object (null: every object of the project)
    /// of the bound project is about to be freed (CProjectListener::OnObjectGone).
    /// The project calls it after the object left its lists, before the free.
    void AnnounceObjectGone(const CObject* object);

    // ---- Listeners and change notification ------------------------------

    /// Slot 0 project tree, 1 DVD map, 2 properties host, 3 play-list editor,
    /// 4 menu editor, 5 track editor. Slots outside 0..5 are ignored.
    void SetListener(CProjectListener* listener, int slot);
    CProjectListener* GetListener(int slot) const;

    /// The one road of every change: every listener but the sender hears it
    /// (hints and parameters: ChangeHints.h); every hint but REFRESH,
    /// MEDIA_READ_AGAIN and the three selections (TRACK_SELECTED,
    /// MENU_SELECTED, PLAYLIST_SELECTED) marks the document modified, and
    /// the outermost call takes an undo snapshot for it; the main window
    /// gets WM_PROJECT_CHANGED (wParam 1 when modified). stepName names that
    /// undo step in the Undo and Redo items (CUndoHistory::Snapshot).
    void NotifyChange(CProjectListener* sender, UINT hint, LPARAM parameter, const CString& stepName = CString());
    /// With modified, marks the document modified and, with snapshot too,
    /// takes an undo snapshot; always posts WM_PROJECT_CHANGED with wParam
    /// modified. A false modified never clears the document's flag.
    void SetModified(bool modified, bool snapshot);
    int GetChangeDepth() const { return m_changeDepth; }
    /// How many WM_PROJECT_CHANGED notices of a modification (wParam 1) were
    /// posted so far; the notices of selections and refreshes are not
    /// counted. A notice arrives after the command that caused it has run:
    /// comparing this count tells a change made after a moment (a build's
    /// start) from one made before whose notice is still on its way.
    unsigned GetChangeNoticeCount() const { return m_changeNotices.load(); }

    /// The registered message "CGlobal::WM_COMMIT_EDIT" (wParam and lParam
    /// 0). CommitPendingEdit sends it to the window with the keyboard focus,
    /// then to each of its parents, until one answers non-zero. A window that
    /// holds text the user typed and the model has not taken yet (or has
    /// taken without an undo step) commits it as leaving the field would, and
    /// answers non-zero.
    static UINT WM_COMMIT_EDIT();
    /// Commits the edit in progress as one undo step of its own: the focused
    /// field's typed text reaches the model (WM_COMMIT_EDIT), then the step a
    /// change reported during an edit or a drag still owes is taken. Called
    /// before anything that reads or replaces the project: undo, redo, save,
    /// build, close, new, open, a change of the current object. Does nothing
    /// when called again from inside itself or from another thread than the
    /// focused window's.
    void CommitPendingEdit();
    /// True inside CommitPendingEdit: a change a field reports now is the
    /// commit's and must be recorded before the caller goes on.
    bool IsCommittingEdit() const { return m_committing; }

    /// The registered message "CGlobal::WM_EDIT_TYPED" (wParam and lParam
    /// 0). NoteTyping sends it to the field the user has just typed into,
    /// then to each of its parents, until one answers non-zero: a window
    /// whose fields edit the project (the properties host) calls
    /// NoteEditInProgress and answers non-zero. A field elsewhere (a dialog's,
    /// the track editor's time display) reaches no such window.
    static UINT WM_EDIT_TYPED();
    /// Tells the windows from the field hwnd up that the user changed its text.
    static void NoteTyping(HWND hwnd);
    /// Text typed into a field of the project that the model has not taken
    /// yet is a change from its first keystroke: the document is modified
    /// (closing asks) and Undo is offered (it commits the typing as one step
    /// and takes it back), though no step is recorded until the edit is
    /// committed. It ends with CommitPendingEdit, a recorded change, a
    /// refresh or another document.
    void NoteEditInProgress();
    bool HasEditInProgress() const { return m_editInProgress; }
    /// Ends an edit in progress that changed nothing (Escape gave the field
    /// its text back, or the text left equals the project's): a document
    /// that was unmodified before the typing is unmodified again.
    void DropEditInProgress();

    // ---- Copied selection (owned) ---------------------------------------

    void ClearSelection();
    /// Takes ownership of object.
    void SetSelection(CObject* object);
    /// Takes ownership of the objects; the caller keeps its own list.
    void SetSelectionList(const std::vector<CObject*>& objects);
    CObject* GetSelectedItem() const;
    const std::vector<CObject*>& GetSelection() const { return m_selection; }

    // ---- Interface colours ----------------------------------------------

    /// 0 and 1 the two theme colours, 2 black, 3 0x888888, 4 0xAAAAAA,
    /// 5 0xE1FFFF, any other index white.
    COLORREF GetColor(int index) const;
    /// The theme's pane background and the colour used beside it.
    void SetThemeColors(COLORREF background, COLORREF beside);
    /// A shared font: face 0 "Courier", 4 "Tahoma", any other "Arial"; size in
    /// points. Fonts are cached for the life of the program; callers never
    /// delete them. Safe from any thread.
    CFont* GetFont(int face, int size, bool bold, bool underline);
    /// One solid brush of the pane background, made on first use.
    HBRUSH GetBkBrush();

    // ---- Project file header --------------------------------------------

    /// Storing: the magic and the version 1.0. Loading: when the file begins
    /// with the magic, reads it and the version; otherwise reads nothing and
    /// the file counts as version 0.0. A file shorter than four bytes throws
    /// CArchiveException (endOfFile).
    void SerializeFileHeader(CArchive& ar);
    /// The stored version while a document's archive is read, 1.0 for any
    /// other archive and for every archive being written.
    double GetFileVersion(const CArchive& ar) const;

    // ---- Shell services -------------------------------------------------

    /// Pane 0 of the status bar; null shows the idle text (57345).
    void SetStatusText(LPCTSTR text);
    void SetStatusBar(CGlobalStatusBar* statusBar) { m_statusBar = statusBar; }
    /// The bound project's size estimate; 0.0 without a project.
    double GetProjectSizeMB() const;
    /// The document's file name without folder and extension; empty for a
    /// document never saved or without a document.
    CString GetDocumentTitle() const;

    // ---- Asset manager ---------------------------------------------------

    /// Takes the program's asset manager and purges it with its aliases reset
    /// and every asset deleted, as at start-up. A second manager replaces the
    /// first (which is purged and deleted).
    void SetAssetManager(std::unique_ptr<CGlobalAssets> manager);
    /// The manager handed over, or null before the assets subsystem started.
    CGlobalAssets* GetAssetManager() const { return m_assets.get(); }

    // ---- User tools ------------------------------------------------------

    /// The model hands over how the application's tool list is made (a persistent list,
    /// read from the tools file when made and written back when deleted).
    void SetToolListFactory(CObList* (*factory)()) { m_toolListFactory = factory; }
    /// The application's tool list, made on the first call; null without a factory.
    /// UI thread only.
    CObList* GetToolList();
    /// Deletes the tool list, which writes it back; the program's exit path calls this,
    /// and the destructor does when nobody did.
    void ReleaseToolList();

    // ---- Settings table (thread-safe) -----------------------------------
    // A thread whose event loop marks its passes (CRegStore::BeginReadPass)
    // reads each value from the store once a pass and from memory after that;
    // a write through the store is read back at once, another process's from
    // the next pass. Other threads ask the store on every read.

    /// The row's name and default text; empty for an id that names no setting.
    LPCTSTR GetSettingName(int id) const;
    LPCTSTR GetSettingDefault(int id) const;
    /// The stored text, or the default when nothing is stored.
    virtual CString GetSetting(int id) const;
    virtual void SetSetting(int id, LPCTSTR text);
    /// Any value of the "Settings" section; a null default reads as empty.
    CString ReadProfileText(LPCTSTR name, LPCTSTR defaultText) const;
    void WriteProfileText(LPCTSTR name, LPCTSTR text);
    /// A signed decimal number; text without digits reads 0.
    int GetSettingInt(int id) const;
    double GetSettingDouble(int id) const;
    /// Reads up to count comma-terminated list values ("0x" hex, leading "0"
    /// octal, "-" negates); true only when exactly count were read.
    bool GetSettingIntArray(int id, int* values, int count) const;
    /// All count values: those the stored text lists, the rest from the
    /// setting's default text (0 where that lists none either).
    void GetSettingIntArrayFilled(int id, int* values, int count) const;
    /// Stores both only when both were read.
    bool GetSettingIntPair(int id, int& first, int& second) const;
    bool GetSettingStringArray(int id, CString* texts, int count) const;
    void SetSettingInt(int id, int value);
    /// Six decimals: 30 is stored as "30.000000".
    void SetSettingDouble(int id, double value);
    void SetSettingIntArray(int id, const int* values, int count);
    void SetSettingStringArray(int id, const CString* texts, int count);

    /// The application title that names the settings key
    /// "Software\Mirolan\<title>\Settings"; "Thornquaile" until set.
    void SetApplicationTitle(LPCTSTR title);
    CString GetSettingsKey() const;

    // ---- Folders and program files (thread-safe) ------------------------

    /// Writes the folder of kind (ending with '/') into path and creates it
    /// level by level; true when it exists afterwards. With useOverride,
    /// kinds 6 to 9 take the path stored under their folder key instead.
    /// When the folder cannot be named (kind above 9, no home folder) the
    /// result is false; path is then empty for a bad kind and unchanged
    /// otherwise.
    bool GetFolder(int kind, CString& path, bool useOverride = true) const;
    /// Stores path as the override of kind.
    void SetFolderPath(int kind, LPCTSTR path);
    /// The folder key value name of kind ("Path_data" ...); empty for a bad kind.
    static LPCTSTR GetFolderKey(int kind);
    /// The full path of a program file; the file itself is not checked.
    bool GetFilePath(int kind, CString& path) const;
    /// The open project's output folder (kind 0) or its cache folder (kind 1),
    /// not created.
    bool GetProjectFolder(int kind, CString& path) const;
    /// True when the sibling program's file exists; its path goes into path
    /// when given.
    bool FindSiblingProgram(CString* path) const;

    /// The folder of the program file, ending with '/'.
    CString GetProgramFolder() const;
    /// Tests and relocated installs point the program folder elsewhere.
    void SetProgramFolder(LPCTSTR folder);

private:
    void PostProjectChanged(bool modified);
    void TakeSnapshot(const CString& stepName = CString());
    CString ReadSettingText(int id) const;

    CGlobalDocument* m_document = nullptr;
    CGlobalProject* m_project = nullptr;
    std::atomic<const CGlobalProject*> m_bound{nullptr};  // m_project, for other threads
    // Written on the user-interface thread only; read atomically because the
    // build's worker destroys tags of its project copy.
    std::atomic<CDvdKindTag*> m_current{nullptr};
    CProjectListener* m_listeners[kListenerSlots] = {};
    std::vector<CObject*> m_selection;  // owned
    int m_changeDepth = 0;
    std::atomic<unsigned> m_changeNotices{0};  // WM_PROJECT_CHANGED of a modification posted
    bool m_committing = false;  // inside CommitPendingEdit
    bool m_editInProgress = false;  // typed, not yet committed (NoteEditInProgress)
    bool m_modifiedBeforeEdit = true;  // the document's flag when the typing began
    double m_fileVersion = 0.0;
    COLORREF m_themeColors[2];
    std::mutex m_fontLock;  // guards m_fonts and m_bkBrush
    std::map<int, std::unique_ptr<CFont>> m_fonts;
    std::unique_ptr<CBrush> m_bkBrush;
    CGlobalStatusBar* m_statusBar = nullptr;
    HWND m_mainWnd = nullptr;

    std::unique_ptr<CGlobalAssets> m_assets; // purged with deletion before it goes
    CObList* (*m_toolListFactory)() = nullptr;
    std::unique_ptr<CObList> m_toolList;

    mutable std::mutex m_pathLock;  // guards m_programFolder and m_title
    CString m_programFolder;
    CString m_title;

    // The values read in one event-loop pass of one thread, while the store's
    // change count and folder hold.
    struct KeptSetting {
        bool stored = false;
        CString text;
    };
    struct KeptSettings {
        std::uint64_t pass = 0;
        std::uint64_t changes = 0;
        std::string folder;
        std::unordered_map<std::u16string, KeptSetting> values;
    };
    mutable std::mutex m_keptLock;  // guards m_kept
    mutable KeptSettings m_kept;
};
