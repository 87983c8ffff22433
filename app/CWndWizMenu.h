#pragma once
// The body of the wizard's two menu pages (and of the menu-style dialog):
// a preview of the chosen menu style, a list of the style templates, and a
// background and an audio file that replace the template's own. The page
// keeps its own copy of the style, which the wizard reads at Finish.
//
// The preview is drawn off screen, so it is redrawn once, 100 ms after the
// last of a run of resizes, never on each one.

#include "model/styles/CStyleMenu.h"
#include "platform/win/WinControls.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/editors/CCtrlPalList.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"
#include "ui/shell/CCtrlLabelFormat.h"

class CDvdTgtProjObj;

class CWndWizMenu : public CExtLayoutWnd {
public:
    enum : UINT {
        ID_OPTION = 4096,  // the menu option handed to the menu builder
        ID_ENABLE = 4097,  // the page is used at all
        ID_PREVIEW = 4098,
        ID_TEMPLATES = 4099,
        ID_BACKGROUND_LABEL = 4100,
        ID_AUDIO_LABEL = 4101,
        ID_BACKGROUND = 4102,
        ID_AUDIO = 4103,
        ID_BROWSE_BACKGROUND = 4104,
        ID_BROWSE_AUDIO = 4105,
        ID_CLEAR_BACKGROUND = 4106,
        ID_CLEAR_AUDIO = 4107,
    };
    static constexpr UINT kPreviewTimer = 1;
    static constexpr UINT kPreviewDelayMs = 100;
    static constexpr int kPreviewWidth = 400;
    static constexpr int kPreviewHeight = 300;

    /// flags: CCtrlPalTemplateList::FLAG_MENUS (main menus) or FLAG_SCENES (chapter menus).
    explicit CWndWizMenu(int templateFlags);
    ~CWndWizMenu() override;

    /// A child window named "CWndWizMenu".
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    CStyleMenu& GetStyle() { return m_style; }
    BOOL IsPageEnabled() const { return m_enabled; }
    BOOL GetOption() const { return m_option; }
    int GetChosenTemplate() const { return m_chosen; }
    /// How often the preview was drawn (or cleared) since the window was made.
    int GetPreviewCount() const { return m_previews; }
    CCtrlPalTemplateList& GetTemplates() { return m_templates; }

    /// The template at index becomes the page's style (the page's own files
    /// stay over it); nothing for the one already chosen or a bad index.
    void ChooseTemplate(int index);
    /// A picture or video as the style's background (empty: the template's own).
    void SetBackgroundFile(const CString& path);
    void SetAudioFile(const CString& path);

protected:
    /// A page laid out by another table (the same controls and more).
    CWndWizMenu(int templateFlags, const ExtLayoutEntry* table);

    int OnCreate(LPCREATESTRUCT cs);
    void RecalcLayout(UINT type, int cx, int cy) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void OnTimer(UINT_PTR id);
    void OnEnable();
    void OnOption();
    void OnBrowseBackground();
    void OnBrowseAudio();
    void OnClearBackground();
    void OnClearAudio();
    void OnTemplateClick(NMHDR* header, LRESULT* result);
    void RedrawPreview();

    CStyleMenu m_style;
    CCtrlDIB m_preview;
    CButton m_optionBox;
    CButton m_enableBox;
    CCtrlPalTemplateList m_templates;
    CStatic m_backgroundLabel;
    CStatic m_audioLabel;
    CEdit m_backgroundField;
    CEdit m_audioField;
    CButton m_browseBackground;
    CButton m_browseAudio;
    CButton m_clearBackground;
    CButton m_clearAudio;
    BOOL m_enabled = TRUE;
    BOOL m_option = TRUE;
    int m_chosen = 0;
    bool m_laidOut = false;
    bool m_styleTaken = false;  // the style came from a template
    int m_previews = 0;

    DECLARE_MESSAGE_MAP()
};

/// The menu page with a jump target to return to: the body of the menu-style
/// dialog. Its layout leaves out the enable box (the page is always used).
class CWndWizMenuTarget : public CWndWizMenu {
public:
    enum : UINT {
        ID_TARGET = 4108,
        ID_TARGET_LABEL = 4109,
    };
    /// What the target combo sends the page: wParam the picked target.
    static constexpr UINT WM_TARGET_PICKED = WM_USER + 100;

    explicit CWndWizMenuTarget(int templateFlags);
    ~CWndWizMenuTarget() override;

    /// The picked target; null for none.
    CDvdTgtProjObj* GetTarget() const { return m_target; }
    CWndInspCommon_TgtCombo& GetTargetCombo() { return m_targetCombo; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    LRESULT OnTargetPicked(WPARAM wParam, LPARAM lParam);

    CCtrlLabelFormat m_targetLabel;
    CWndInspCommon_TgtCombo m_targetCombo;
    CDvdTgtProjObj* m_target = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()
};
