#pragma once
// CFrameWnd: the main window of the single-document interface. It holds the
// menu and the accelerator table of its resource id, the active view, the
// status text and the window placement; routes commands view -> document ->
// frame -> application; updates menu items as they open and registered
// controls at idle (CCmdUI); and translates accelerators in its
// pre-translation, passing over commands that are disabled. A frame made by
// the document template deletes itself once its window is gone
// (m_bAutoDelete); one made by hand belongs to whoever made it.

#include "platform/win/CDocument.h"

#include <vector>

class CDocTemplate;

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// Bars take their room from the frame's client area: RecalcLayout sends
// WM_SIZEPARENT to each child with the rectangle still free, which a bar
// shrinks by what it occupies (and moves itself there).
constexpr UINT WM_SIZEPARENT = 0x0361;
struct AFX_SIZEPARENTPARAMS {
    RECT rect;
};

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 1;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// Accelerators: a key with modifiers for a command.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt = FVIRTKEY;
    WORD key = 0;
    WORD cmd = 0;
};
struct HACCEL__;
using HACCEL = HACCEL__*;
/// The language module's [accelerators ID]; null when it has none.
HACCEL LoadAccelerators(void* instance, UINT id);
HACCEL CreateAcceleratorTable(const ACCEL* accels, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
/// A WM_KEYDOWN / WM_SYSKEYDOWN matching an entry sends WM_COMMAND
/// (MAKEWPARAM(cmd, 1)) to window; TRUE when one matched.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);

/// A main frame with no placement of its own: four fifths of the work area
/// each way, centred in it.
RECT DefaultFrameRect(const RECT& workArea);

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    ~CFrameWnd() override;
    /// Creates the frame titled with the document string's first field (else
    /// the string of the id) at DefaultFrameRect of the primary screen's work
    /// area, loads menu and accelerators of the id and, with a context, the
    /// view.
    virtual BOOL LoadFrame(UINT id, DWORD style = 0x00CF0000 /* WS_OVERLAPPEDWINDOW */, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual void ActivateFrame(int cmdShow = -1);
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void RecalcLayout(BOOL notify = TRUE);
    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    /// The status text of a command: its string up to the first new line.
    virtual void GetMessageString(UINT id, CString& text) const;
    void SetMessageText(LPCTSTR text);
    void SetMessageText(UINT id);
    CString GetMessageText() const { return m_statusText; }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    CMenu* GetMenu() { return m_menu.m_hMenu ? &m_menu : nullptr; }
    HACCEL GetDefaultAccelerator() const { return m_hAccelTable; }
    /// A control updated through CCmdUI (enable, check, text) at each idle pass.
    void AddIdleUpdateControl(CWnd* control, UINT id);
    /// Updates the registered controls now (what WM_IDLEUPDATECMDUI does).
    void OnIdleUpdateCmdUI();

    /// Deletes the object after WM_NCDESTROY, so that closing the window
    /// (WM_CLOSE, DestroyWindow, the application's end) also frees it.
    bool m_bAutoDelete = false;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual BOOL OnCreateClient(CCreateContext* context);
    CView* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    /// Updates the items of a popup that is opening.
    void OnInitMenuPopup(CMenu* popup);
    void PostNcDestroy() override;

    UINT m_nIDHelp = 0;

private:
    CMenu m_menu;
    HACCEL m_hAccelTable = nullptr;
    CView* m_pActiveView = nullptr;
    CString m_statusText;
    std::vector<std::pair<CWnd*, UINT>> m_idleControls;
};
