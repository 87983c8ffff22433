#pragma once
// CDialog: a modal or modeless dialog window of class "#32770". Its size
// comes from the language module's template (dialog units of an 8-point
// interface font: 6 x 13 pixels per 4 x 8 units); controls are created in
// CreateControls or by OnInitDialog. Enter runs the default push button (else
// IDOK), Esc runs IDCANCEL, Tab moves the focus through WS_TABSTOP controls.
//
// DoModal goes through CModalResponder: in test mode the loaded answer
// clicks its button (or drives the dialog) and nothing blocks.

#include "platform/win/CModalResponder.h"
#include "platform/win/WinMsgMap.h"

#include <memory>
#include <vector>

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    /// Shows the dialog and returns the EndDialog result; -1 when the window
    /// could not be made.
    virtual INT_PTR DoModal();
    /// A modeless dialog; FALSE when the window could not be made.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    /// Ends a modal dialog with the result (a modeless one is only hidden).
    void EndDialog(int result);
    /// Dialog units to pixels.
    void MapDialogRect(RECT* rect) const;
    /// The control that Tab from `from` moves to (GetNextDlgTabItem).
    CWnd* GetNextDlgTabItem(CWnd* from, BOOL previous = FALSE) const;
    void SetDefID(UINT id) { m_defaultId = id; }
    UINT GetDefID() const { return m_defaultId; }

    BOOL PreTranslateMessage(MSG* msg) override;
    /// A letter or digit key typed with no Ctrl or Alt while a button (or
    /// nothing) has the focus presses the push button whose text underlines
    /// it ("&Yes": Y); true when one was pressed.
    bool PressMnemonic(CWnd* focus, UINT key);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The window a dialog or box opened now without a parent belongs to:
    /// the innermost modal dialog that shows, else the main window if it
    /// shows; null when neither does.
    static CWnd* ActiveModalOwner();
    /// The window a dialog or box opened now for `parent` belongs to: while a
    /// modal dialog shows, the innermost one, unless `parent` is that dialog
    /// or a window inside or owned by it; else `parent`, or without one
    /// ActiveModalOwner. Every modal window (ours and the common dialogs)
    /// takes its owner here.
    static CWnd* OwnerFor(CWnd* parent);

    UINT m_nIDHelp = 0;
    UINT m_nTemplateId = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    /// Dialogs built in code add their controls here, before WM_INITDIALOG.
    virtual void CreateControls() {}
    /// The client size in pixels; the template's by default.
    virtual SIZE DialogSize() const;
    /// The caption; the template has none, so empty by default.
    virtual CString DialogCaption() const { return CString(); }
    /// The window style: a captioned pop-up with the close box (WS_SYSMENU);
    /// a dialog adds WS_MINIMIZEBOX for a minimise button or leaves the close
    /// box out. The frame is a dialog's (WS_EX_DLGMODALFRAME), fixed in size.
    virtual DWORD DialogStyle() const { return WS_POPUP | WS_CAPTION | WS_SYSMENU; }
    BOOL CreateDialogWindow(CWnd* parent, bool modal);
    /// Test mode: the loaded answer this dialog takes (a dialog answer).
    virtual std::optional<CModalResponder::Answer> TakeScriptedAnswer();

private:
    // The controls a template of the language module lists, made with the dialog.
    std::vector<std::unique_ptr<CWnd>> m_templateControls;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
    UINT m_defaultId = IDOK;
};

// Message boxes: MB_ button sets and icons; answers are ID* values.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

/// A message box: a "#32770" window with a "Static" text and one "Button"
/// child per answer, so a create hook can restyle the buttons. Returns the
/// ID of the button pressed (IDCANCEL, or IDOK for a box without Cancel,
/// when closed otherwise).
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
/// The application's message box: the caption is the application title.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));
/// The application's name, the caption of AfxMessageBox (CWinApp sets it).
void AfxSetAppName(const CString& name);
CString AfxGetAppName();
