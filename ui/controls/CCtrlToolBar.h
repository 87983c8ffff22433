#pragma once
// CCtrlToolBar: the tool bar of the editor windows. Buttons come from a
// tool-bar resource of the language module; each command's text (its part
// before the first newline) is its tooltip, status and menu text, or, with
// the command's text mode on, its label beside the icon. Combo boxes queued
// before creation sit on the buttons of their commands and their
// CBN_SELENDOK goes to the bar's owner. Update-UI runs against the window
// that holds the bar. Bars made before the application's command profile
// exists wait until RegisterCommands(nullptr) is called.

#include "platform/kit/CExtToolControlBar.h"

#include <map>
#include <vector>

class CExtComboBox2;

class CCtrlToolBar : public CExtToolControlBar {
public:
    CCtrlToolBar() = default;
    ~CCtrlToolBar() override;

    BOOL Create(UINT toolBarId, DWORD style, CWnd* parent, UINT id, UINT comboKeyMessage, int defaultTextMode);
    /// Queues a combo box for the command's button (before Create); the bar
    /// owns it.
    CExtComboBox2* AddComboBox(UINT id, const CString& cue, DWORD style, int width, int dropHeight);
    void AddButton(UINT id);
    void SetButtonTextMode(UINT id, int mode);

    /// Registers the bar's commands in the application's command profile;
    /// with null, every bar still waiting for the profile. Answers the
    /// number of buttons considered.
    static int RegisterCommands(CCtrlToolBar* bar);
    /// The application's command profile name (its application name).
    static CString ProfileName();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// A button's command goes to the window that holds the bar (its owner,
    /// else its parent), which routes the editor's commands.
    void DeliverButtonCommand(UINT id) override;
    /// Buttons are at least 23 x 22 pixels, like the other editor bars.
    SIZE CalcDefaultButtonSize() const override { return SIZE{23, 22}; }
    /// The application's profile, wherever the bar sits.
    CString CommandProfile() const override { return ProfileName(); }

protected:
    int OnCreateBar();
    bool TextModeOf(UINT id) const;
    void RegisterText(UINT id);
    /// Puts the records' tooltips and labels on the buttons.
    void ShowCommandTexts();

    std::vector<CExtComboBox2*> m_combos;  // owned
    std::map<UINT, int> m_textModes;
    std::vector<UINT> m_pending;  // ids given to AddButton
    UINT m_toolBarId = 0;
    int m_defaultTextMode = 0;
    UINT m_comboKeyMessage = 0;
};
