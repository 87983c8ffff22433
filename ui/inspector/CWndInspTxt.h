#pragma once
// CWndInspTxt: the pane of a free text item of a menu: its name row above
// the text editor panel. Keystrokes in the panel refresh the other windows
// without taking undo steps; the report when the field loses the focus (or
// any other property changes) takes the one undo step.

#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndTextEditor.h"

class CWndInspTxt : public CWndInspCommon_NameTab {
    DECLARE_DYNAMIC(CWndInspTxt)
public:
    static constexpr int kKind = 4;
    static constexpr UINT ID_EDITOR = 4101;
    /// The panel's report message.
    static constexpr UINT WM_EDITOR_REPORT = WM_USER + 11;

    CWndInspTxt();

    void Update(UINT hint, LPARAM parameter) override;
    CDvdProjObj* GetObject() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;

    CWndTextEditor& GetEditor() { return m_editor; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The panel's report: wParam 1 while the text is typed.
    LRESULT OnEditorReport(WPARAM typing);

    CWndTextEditor m_editor;
};

/// Reports a change made while the user types: the listeners refresh, the
/// document is marked modified, but the undo history takes no snapshot, so
/// the step taken when typing ends restores the text before it.
void NotifyOwnerWhileTyping(CWndInspector& pane, UINT hint, LPARAM parameter);

/// The message by which the pages of the drop-zone, button and menu panes
/// report (wParam non-zero while the user is still dragging or typing).
constexpr UINT WM_INSP_PAGE_REPORT = WM_USER + 12;

/// Hands a page report on with the hint: an in-progress report (wParam
/// non-zero) refreshes the listeners without an undo snapshot, so the final
/// report takes the one undo step of the whole drag or word.
void ForwardPageReport(CWndInspector& pane, WPARAM inProgress, UINT hint, LPARAM finalParameter,
                       LPARAM progressParameter);
