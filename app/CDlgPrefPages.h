#pragma once
// The preference pages of the application settings: general (video
// standard, delays, the default text styles), folders (output and cache, and
// deleting the cache's index files) and the default subpicture palette.
// Each page fills its controls from the settings when it is created and
// writes them back only in Apply.

#include "model/menus/CDvdText.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/inspector/CWndTextEditor.h"
#include "ui/shell/CCtrlLabelFormat.h"
#include "ui/shell/CDlgPaletteWnd.h"
#include "ui/shell/CDlgPropTab.h"

class CDlgPrefGen : public CDlgPropTabPage {
    DECLARE_DYNAMIC(CDlgPrefGen)
public:
    enum : UINT {
        ID_STANDARD_LABEL = 4096,
        ID_MENU_DELAY_LABEL = 4097,
        ID_MENU_STYLE_LABEL = 4098,
        ID_SUB_DELAY_LABEL = 4099,
        ID_SUB_STYLE_LABEL = 4100,
        ID_PAL = 4102,
        ID_NTSC = 4103,
        ID_SUB_DELAY = 4104,
        ID_SUB_DELAY_UNIT = 4105,
        ID_SUB_DELAY_NOTE = 4106,
        ID_MENU_STYLE = 4107,
        ID_SUB_STYLE = 4108,
        ID_MENU_DELAY = 4109,
        ID_MENU_DELAY_UNIT = 4110,
        ID_MENU_DELAY_NOTE = 4111,
    };
    // Room for both text styles' bars in two rows.
    static constexpr int kPageHeight = 300;

    CDlgPrefGen();

    void Load() override;
    /// "IsPAL" 0 or 1, a menu delay of 0 or more, a subtitle delay above 0,
    /// then both text styles.
    void Apply() override;

    CExtRadioButton& GetPalButton() { return m_pal; }
    CExtRadioButton& GetNtscButton() { return m_ntsc; }
    CCtrlEditNumeric& GetMenuDelay() { return m_menuDelay; }
    CCtrlEditNumeric& GetSubDelay() { return m_subDelay; }
    CDvdText& GetMenuText() { return m_menuText; }
    CDvdText& GetSubText() { return m_subText; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    /// Laid out again while a text style's bar wants another height than it
    /// was given: its rows follow from the width the first pass gave it.
    void RecalcLayout(UINT type, int cx, int cy) override;

    DECLARE_MESSAGE_MAP()

private:
    CCtrlLabelFormat m_labels[5];
    CExtRadioButton m_ntsc;
    CExtRadioButton m_pal;
    CCtrlEditNumeric m_menuDelay{9, 4};
    CCtrlEditNumeric m_subDelay{9, 4};
    CCtrlLabelFormat m_menuUnit;
    CCtrlLabelFormat m_menuNote;
    CCtrlLabelFormat m_subUnit;
    CCtrlLabelFormat m_subNote;
    CWndTextEditor m_menuStyle;
    CWndTextEditor m_subStyle;
    CDvdText m_menuText;
    CDvdText m_subText;
    int m_labelWidth = -1;
};

class CDlgPrefDir : public CDlgPropTabPage {
    DECLARE_DYNAMIC(CDlgPrefDir)
public:
    enum : UINT {
        ID_OUTPUT_LABEL = 4096,
        ID_CACHE_LABEL = 4097,
        ID_OUTPUT = 4098,
        ID_OUTPUT_BROWSE = 4099,
        ID_CACHE = 4100,
        ID_CACHE_BROWSE = 4101,
        ID_DELETE_INDEX = 4102,
    };

    CDlgPrefDir();

    void Load() override;
    /// Each folder whose text differs from the folder in use (exactly:
    /// case and a trailing separator count) becomes its override.
    void Apply() override;

    CCtrlEdit& GetOutput() { return m_output; }
    CCtrlEdit& GetCache() { return m_cache; }

    /// Deletes the index side files in the folder: regular files named by
    /// 32 hexadecimal digits and ".vnf", ".inf" or ".anf"; links, folders
    /// and every other name stay. Failures are skipped silently.
    static void DeleteIndexFiles(const CString& folder);

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void OnOutputBrowse();
    void OnCacheBrowse();
    void OnDeleteIndex();

    DECLARE_MESSAGE_MAP()

private:
    void Browse(CCtrlEdit& edit, UINT titleId);

    CCtrlLabelFormat m_outputLabel;
    CCtrlLabelFormat m_cacheLabel;
    CCtrlEdit m_output;
    CCtrlEdit m_cache;
    CExtButton m_outputBrowse;
    CExtButton m_cacheBrowse;
    CExtButton m_deleteIndex;
    int m_labelWidth = -1;
    int m_buttonWidth = -1;
};

class CDlgPrefPal : public CDlgPropTabPage {
    DECLARE_DYNAMIC(CDlgPrefPal)
public:
    enum : UINT { ID_PALETTE = 4096 };

    CDlgPrefPal();

    void Load() override;
    /// Stores the 16 colours, then posts the notification target its message.
    void Apply() override;
    void SetNotifyTarget(CWnd* target, UINT message = WM_USER)
    {
        m_target = target;
        m_message = message;
    }
    CDlgPaletteWnd& GetPalette() { return m_palette; }

protected:
    int OnCreate(LPCREATESTRUCT create) override;

private:
    CDlgPaletteWnd m_palette{0};
    CWnd* m_target = nullptr;
    UINT m_message = WM_USER;
};
