#pragma once
// CDlgWizProj: the project wizard. A list of five pages on the left (start,
// tracks, main menu, chapter menus, finish), the shown page beside it, Back,
// Next (Finish on the last page) and Cancel below. The pages fill the
// wizard's settings; Finish hands them to FinishWizardProject and closes
// only when the project holds the new material.

#include "app/CWndWizMenu.h"
#include "app/WizProj.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CCtrlMenuListBox.h"
#include "ui/controls/CCtrlReportList.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"
#include "ui/shell/CCtrlLabelFormat.h"

/// The base of the wizard's pages: a layout window over the settings.
class CWizProjPage : public CExtLayoutWnd {
public:
    CWizProjPage(const ExtLayoutEntry* table, WizProjSettings& settings);
    /// A hidden child named "CDlgWizProjPg".
    BOOL Create(CWnd* parent, UINT id);

protected:
    /// Sends a font of the shared set (9 points unless told) to the window.
    static void SetFont(CWnd& wnd, bool bold, int points = 9);

    WizProjSettings& m_settings;
};

/// New project or append, and the object to link onto.
class CWizProjStartPage : public CWizProjPage {
public:
    enum : UINT { ID_TITLE = 4096, ID_TARGET_LABEL = 4097, ID_NEW = 4098, ID_APPEND = 4099, ID_TARGET = 4100 };
    static constexpr UINT WM_TARGET_PICKED = WM_USER + 10;

    explicit CWizProjStartPage(WizProjSettings& settings);
    CWndInspCommon_TgtCombo& GetTargetCombo() { return m_target; }
    /// The combo shows the settings' link target again.
    void ShowLinkTarget();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void OnMode();
    LRESULT OnTargetPicked(WPARAM wParam, LPARAM lParam);

    CCtrlLabelFormat m_title;
    CButton m_new;
    CButton m_append;
    CStatic m_targetLabel;
    CWndInspCommon_TgtCombo m_target;

    DECLARE_MESSAGE_MAP()
};

/// The video files, one entry each, with their chapter-mark rules.
class CWizProjTracksPage : public CWizProjPage {
public:
    enum : UINT {
        ID_LABEL = 4096,
        ID_COUNT_LINE = 4097,
        ID_LIST = 4098,
        ID_ADD = 4099,
        ID_REMOVE = 4100,
        ID_UP = 4101,
        ID_DOWN = 4102,
        ID_THUMBNAIL = 4103,
        ID_CHAPTERS_LABEL = 4104,
        ID_CHAPTERS = 4105,
        ID_INTERVAL = 4106,
        ID_SECONDS_LABEL = 4107,
        ID_COUNT_MODE = 4108,
        ID_INTERVAL_MODE = 4109,
        ID_APPLY_ALL = 4110,
    };

    explicit CWizProjTracksPage(WizProjSettings& settings);

    /// Writes the shown entry's fields into it (count, and the interval or
    /// 0 in count mode).
    void StoreFields();
    CCtrlReportList& GetList() { return m_list; }
    CCtrlEditInteger& GetChapterField() { return m_chapters; }
    CCtrlEditNumeric& GetIntervalField() { return m_interval; }
    CCtrlDIB& GetThumbnail() { return m_thumbnail; }
    /// The entry the fields show; null without one.
    WizProjTrack* GetShownEntry() const { return m_shown; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnCountMode();
    void OnIntervalMode();
    void OnApplyToAll();
    void OnSelectionChange(NMHDR* header, LRESULT* result);
    LRESULT OnEditEnter(WPARAM wParam, LPARAM lParam);

    int SelectedRow() const;
    void Swap(int row, int other);
    void ShowSelection();
    void RefreshCount();

    CStatic m_label;
    CStatic m_countLine;
    CCtrlReportList m_list;
    CExtButton m_add;
    CExtButton m_remove;
    CExtButton m_up;
    CExtButton m_down;
    CCtrlDIB m_thumbnail;
    CStatic m_chaptersLabel;
    CCtrlEditInteger m_chapters{2};
    CButton m_countMode;
    CButton m_intervalMode;
    CCtrlEditNumeric m_interval{4, 2};
    CStatic m_secondsLabel;
    CExtButton m_applyAll;
    WizProjTrack* m_shown = nullptr;  // an entry of the settings, or null

    DECLARE_MESSAGE_MAP()
};

/// A menu page: the menu-page body filling it.
class CWizProjMenuPage : public CWizProjPage {
public:
    enum : UINT { ID_MENU = 4096 };
    CWizProjMenuPage(WizProjSettings& settings, int templateFlags);
    CWndWizMenu& GetMenu() { return m_menu; }

protected:
    int OnCreate(LPCREATESTRUCT cs);

    CWndWizMenu m_menu;

    DECLARE_MESSAGE_MAP()
};

/// Finish only or finish and build, and the output folder.
class CWizProjFinishPage : public CWizProjPage {
public:
    enum : UINT {
        ID_TITLE = 4096,
        ID_FOLDER_LABEL = 4097,
        ID_FOLDER_NOTE = 4098,
        ID_FINISH_ONLY = 4099,
        ID_FINISH_BUILD = 4100,
        ID_FOLDER = 4102,
        ID_BROWSE = 4103,
    };
    explicit CWizProjFinishPage(WizProjSettings& settings);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void OnMode();
    void OnBrowse();

    CCtrlLabelFormat m_title;
    CButton m_finishOnly;
    CButton m_finishBuild;
    CStatic m_folderLabel;
    CStatic m_folderNote;
    CEdit m_folder;
    CExtButton m_browse;

    DECLARE_MESSAGE_MAP()
};

class CDlgWizProj : public CExtResizableDialog {
public:
    enum : UINT {
        ID_PAGE_LIST = 385,
        ID_PAGE_AREA = 386,
        ID_DIVIDER = 387,
        ID_BACK = 388,
        ID_NEXT = 389,
        ID_FIRST_PAGE = 1001,  // the pages' ids, in list order
    };
    enum Page : int { PAGE_START, PAGE_TRACKS, PAGE_MAIN_MENU, PAGE_CHAPTER_MENU, PAGE_FINISH, PAGE_COUNT };
    static constexpr UINT kTemplate = 384;
    static constexpr UINT ID_BUILD = 32782;

    explicit CDlgWizProj(CWnd* parent);
    ~CDlgWizProj() override;

    WizProjSettings& GetSettings() { return m_settings; }
    CWizProjStartPage& GetStartPage() { return m_start; }
    CWizProjTracksPage& GetTracksPage() { return m_tracks; }
    CWizProjMenuPage& GetMainMenuPage() { return m_mainMenu; }
    CWizProjMenuPage& GetChapterMenuPage() { return m_chapterMenu; }
    CWizProjFinishPage& GetFinishPage() { return m_finish; }
    CCtrlMenuListBox& GetPageList() { return m_pageList; }
    /// The page shown, by index.
    int GetShownPage() const { return m_shownPage; }
    /// Selects the list entry and shows its page.
    void ShowPage(int index);
    /// Reads the pages into the settings and runs Finish; true when the
    /// wizard closed.
    bool Finish();

    /// Enter in a field ends nothing: only Finish and Cancel close the wizard.
    void OnOK() override {}
    /// Enter presses Next (Finish on the last page), except in a text field,
    /// where it confirms what was typed and stays.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void CreateControls() override;
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPageSelected();
    void OnBack();
    void OnNext();
    CWizProjPage* PageAt(int index);

    WizProjSettings m_settings;
    CWizProjStartPage m_start;
    CWizProjTracksPage m_tracks;
    CWizProjMenuPage m_mainMenu;
    CWizProjMenuPage m_chapterMenu;
    CWizProjFinishPage m_finish;
    CCtrlMenuListBox m_pageList;
    CExtButton m_back;
    CExtButton m_next;
    CExtButton m_cancel;
    int m_shownPage = -1;

    DECLARE_MESSAGE_MAP()
};
