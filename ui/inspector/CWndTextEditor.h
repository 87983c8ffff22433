#pragma once
// CWndTextEditor: the panel that edits one styled text record (CDvdText):
// a tool bar with a face combo, a size combo, nine style buttons, an
// optional colour button and the owner's extra buttons, above a multi-line
// edit field. Every change is written straight into the record (whose setter
// tells the record's owner) and the panel posts its owner the notification
// message: wParam 1 while the text is typed, 0 for every other change.
//
// Filling the controls from the record (Refresh) writes nothing back and
// posts nothing, so showing a text never marks the document modified. Without
// a bound record the handlers do nothing.

#include "platform/win/WinControls.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtLayoutManager.h"

#include <set>

class CDvdText;
class CExtComboBox2;

class CWndTextEditor : public CWnd {
    DECLARE_DYNAMIC(CWndTextEditor)
public:
    /// The report message until Create is given the owner's.
    static constexpr UINT WM_DEFAULT_REPORT = WM_USER + 10;
    // Options given at creation.
    static constexpr int OPT_COLOR = 1;       // shows the colour button
    static constexpr int OPT_VALIGN = 2;      // shows the vertical-alignment buttons
    static constexpr int OPT_NOEDIT = 4;      // hides the edit field

    // Child and command ids.
    static constexpr UINT ID_TOOLBAR = 4096;
    static constexpr UINT ID_EDIT = 4097;
    static constexpr UINT ID_FACE = 32828;
    static constexpr UINT ID_SIZE = 32833;
    static constexpr UINT ID_COLOR = 32781;
    static constexpr UINT IDR_TOOLBAR = 44;

    /// One style button: the record's flag it shows and sets, and the group
    /// mask (0 for a toggle).
    struct StyleButton {
        UINT id;
        UINT flag;
        UINT mask;
    };
    static constexpr StyleButton kStyleButtons[] = {
        {32776, 0x002, 0},     {32799, 0x004, 0},     {32825, 0x008, 0},
        {32801, 0x010, 0x070}, {32780, 0x020, 0x070}, {32814, 0x040, 0x070},
        {32824, 0x080, 0x380}, {32809, 0x100, 0x380}, {32779, 0x200, 0x380},
    };
    /// The sizes offered, in pixels; 0 ends the list as the last entry.
    static constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 60, 72, 0};

    CWndTextEditor();
    ~CWndTextEditor() override;

    /// Creates the panel (no class name, window name "CWndTextEditor", the
    /// style plus WS_CLIPCHILDREN); notifyMessage is what the owner is posted.
    BOOL Create(CWnd* parent, const RECT& rect, int options, DWORD style, UINT notifyMessage, UINT id);
    /// Binds the record (not owned; null unbinds) and refreshes the controls.
    void SetTextObject(CDvdText* text);
    CDvdText* GetTextObject() const { return m_text; }
    /// Appends a button for the command; its command goes to the owner
    /// (or parent) before the panel's own routing.
    void AddButton(UINT id, int textMode);
    /// Fills the controls from the record (without one: an empty text, size
    /// 10, face "Arial", no style button checked). Writes nothing back.
    void Refresh();
    /// Posts the owner (or the parent) the notification message.
    void NotifyOwner(WPARAM wParam);

    /// The height of one row of the tool bar.
    static constexpr int kBarRowHeight = 22;
    /// The height the tool bar takes at the panel's width: as many rows as
    /// its buttons need, each command in sight.
    int BarHeightFor(int width) const;

    CCtrlToolBar& GetToolBar() { return m_toolBar; }
    CExtComboBox2* GetFaceCombo() const { return m_faceCombo; }
    CExtComboBox2* GetSizeCombo() const { return m_sizeCombo; }
    CEdit& GetEdit() { return m_edit; }
    UINT GetNotifyMessage() const { return m_notifyMessage; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    /// CGlobal::WM_COMMIT_EDIT: text typed since the last final report is
    /// reported as final (wParam 0) at once, sent rather than posted, so the
    /// undo step is taken before the command that asked goes on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnEditChange();
    void OnEditKillFocus();
    void OnFaceSelEndOk();
    void OnSizeSelEndOk();
    /// The colour picker on the record's colour; a new colour chosen with OK
    /// is written and reported.
    void OnColor();
    void OnStyleButton(const StyleButton& button);
    /// The style buttons as the record's flags say (all clear without one).
    void ShowStyle();
    void FillFaces();
    void FillSizes();
    void SelectSize(int size);
    CWnd* NotifyTarget() const;

    CCtrlToolBar m_toolBar;
    CEdit m_edit;
    CExtLayoutManager m_layout;
    CExtComboBox2* m_faceCombo = nullptr;  // owned by the tool bar
    CExtComboBox2* m_sizeCombo = nullptr;  // owned by the tool bar
    int m_options = 0;
    std::set<UINT> m_extraButtons;
    UINT m_notifyMessage;
    CDvdText* m_text = nullptr;  // not owned
    // True while Refresh fills the controls: the notifications the controls
    // send for it are not edits.
    bool m_refreshing = false;
    // Typed since the last final report: the edit in progress.
    bool m_typed = false;

    DECLARE_MESSAGE_MAP()
};
