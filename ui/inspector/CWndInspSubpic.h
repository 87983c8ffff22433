#pragma once
// CWndInspSubpic: the pane of a subtitle (a timed subpicture item of a
// track): a tool bar of item commands, the text editor panel or the picture
// page (by the item's mode) above a sizer, and two tabs: the general page
// (start, duration, forced display) and the colour page of the item's mode.
// Every page reports with kSubpicReport and the pane reports
// ChangeHint::TRACK_CHANGED with TrackChange::SUBPICTURES.

#include "platform/kit/CExtControls.h"
#include "platform/kit/CExtTabPageContainerWnd.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CCtrlEditTime.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtCustomColorButton.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/controls/CToggleWnd.h"
#include "ui/inspector/CWndInspCommon_Color.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/CWndTextEditor.h"

#include <map>

class CDvdTrackSubpic;

/// The report message of every page of the pane.
constexpr UINT kSubpicReport = WM_USER + 11;

/// Common to the pane's pages: the bound item and the report to the owner.
class CWndInspSubpicPage : public CExtLayoutWnd {
public:
    using CExtLayoutWnd::CExtLayoutWnd;
    CDvdTrackSubpic* GetItem() const { return m_item; }

protected:
    /// Sends the owner (else the parent) the report message (wParam 0).
    void Report();
    /// Asks a yes/no question; true for yes.
    static bool AskYes(UINT textId);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    CDvdTrackSubpic* m_item = nullptr;  // not owned
    int m_labelWidth = -1;

    DECLARE_MESSAGE_MAP()
};

class CWndInspSubpicGen : public CWndInspSubpicPage {
public:
    static constexpr UINT ID_START_LABEL = 4096;
    static constexpr UINT ID_LENGTH_LABEL = 4097;
    static constexpr UINT ID_FORCED_LABEL = 4098;
    static constexpr UINT ID_START = 4099;
    static constexpr UINT ID_LENGTH = 4100;
    static constexpr UINT ID_FORCED = 4101;
    static constexpr UINT ID_FORCED_ALL = 4102;

    CWndInspSubpicGen();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetItem(CDvdTrackSubpic* item);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlEditTime& GetStart() { return m_start; }
    CCtrlEditTime& GetLength() { return m_length; }
    CExtCheckBox& GetForced() { return m_forced; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    /// Takes the typed start (4099) or duration (4100); a range that overlaps
    /// a neighbour or lasts less than a frame is refused and the old value shown.
    void CommitTime(UINT id);
    /// Says why a time was refused, naming the times the field may hold.
    void RefuseTime(UINT id) const;
    void ShowTimes();
    void OnForced();
    void OnForcedToAll();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CExtLabel m_labels[3];
    CCtrlEditTime m_start;
    CCtrlEditTime m_length;
    CExtCheckBox m_forced;
    CExtButton m_forcedAll;

    DECLARE_MESSAGE_MAP()
};

class CWndInspSubpicPic : public CWndInspSubpicPage {
public:
    static constexpr UINT ID_PREVIEW = 4096;
    static constexpr UINT ID_BROWSE = 4097;
    static constexpr UINT ID_CLEAR = 4098;
    static constexpr UINT ID_X_LABEL = 4099;
    static constexpr UINT ID_Y_LABEL = 4100;
    static constexpr UINT ID_X = 4101;
    static constexpr UINT ID_Y = 4102;
    static constexpr UINT WM_PREVIEW_DROP = WM_USER + 10;
    /// The tool tip's own buffer, as the tip asks for it.
    static constexpr int kTipChars = 80;

    CWndInspSubpicPic();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetItem(CDvdTrackSubpic* item);
    /// The item takes the image file; false, with nothing changed, when the
    /// file cannot be made a reference or the item refuses it.
    bool TakeImage(const CString& path);
    const CString& GetShownPath() const { return m_path; }
    /// Fills a tool tip's request for the preview or the clear button.
    void FillToolTip(NMTTDISPINFOW* info);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlDIB& GetPreview() { return m_preview; }
    CExtButton& GetClear() { return m_clear; }
    CCtrlEditInteger& GetX() { return m_x; }
    CCtrlEditInteger& GetY() { return m_y; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void ShowImage();
    void OnBrowse();
    void OnClear();
    void CommitPosition(UINT id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CCtrlDIB m_preview;
    CExtButton m_browse;
    CExtButton m_clear;
    CExtLabel m_labels[2];
    CCtrlEditInteger m_x;
    CCtrlEditInteger m_y;
    CString m_path;

    DECLARE_MESSAGE_MAP()
};

class CWndInspSubpicTxtClr : public CWndInspSubpicPage {
public:
    static constexpr UINT ID_TEXT_COLOR = 4104;     // entry 3
    static constexpr UINT ID_OUTLINE_COLOR = 4105;  // entry 1
    static constexpr UINT ID_TEXT_CONTRAST = 4106;
    static constexpr UINT ID_OUTLINE_CONTRAST = 4107;
    static constexpr UINT ID_OUTLINE_WIDTH = 4108;
    static constexpr UINT ID_OUTLINE = 4109;
    static constexpr UINT ID_TO_ALL = 4110;

    CWndInspSubpicTxtClr();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetItem(CDvdTrackSubpic* item);
    void RecalcLayout(UINT type, int cx, int cy) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CExtCustomColorButton& GetColorButton(int row) { return m_colors[row]; }
    CExtComboBox& GetContrast(int row) { return m_contrast[row]; }
    CExtCheckBox& GetOutline() { return m_outline; }
    CCtrlEditInteger& GetOutlineWidth() { return m_width; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void FillRows();
    void EnableOutlineRow();
    LRESULT OnColorChosen(WPARAM, LPARAM);
    LRESULT OnEditPalette(WPARAM, LPARAM);
    void OnContrast();
    void OnOutline();
    void OnToAll();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CExtLabel m_labels[8];  // 4096 .. 4103
    CExtCustomColorButton m_colors[2];
    CExtComboBox m_contrast[2];
    CExtCheckBox m_outline;
    CCtrlEditInteger m_width{2};
    CExtButton m_toAll;
    int m_rememberedWidth = 1;

    DECLARE_MESSAGE_MAP()
};

class CWndInspSubpicGraphClr : public CWndInspSubpicPage {
public:
    static constexpr UINT ID_COLORS = 4096;
    static constexpr UINT ID_TO_ALL = 4097;

    CWndInspSubpicGraphClr();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetItem(CDvdTrackSubpic* item);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    CWndInspCommon_Color& GetColorPage() { return m_colors; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnToAll();
    LRESULT OnColorsReport(WPARAM, LPARAM);

    CWndInspCommon_Color m_colors;
    CExtButton m_toAll;

    DECLARE_MESSAGE_MAP()
};

class CWndInspSubpic : public CWndInspector {
    DECLARE_DYNAMIC(CWndInspSubpic)
public:
    static constexpr int kKind = 8;
    static constexpr UINT ID_TOOLBAR = 4096;
    static constexpr UINT ID_EDITOR = 4097;
    static constexpr UINT ID_PICTURE = 4098;
    static constexpr UINT ID_EDITOR_TOGGLE = 4099;
    static constexpr UINT ID_COLOR_TOGGLE = 4100;
    static constexpr UINT ID_TABS = 4101;
    static constexpr UINT ID_SIZER = 4102;
    static constexpr UINT IDR_TOOLBAR = 42;

    CWndInspSubpic();

    void Update(UINT hint, LPARAM parameter) override;
    void Unbind() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    /// The command's state: enabled, and checked (-1 when it has none).
    BOOL IsCommandEnabled(UINT id, int* checked) const;

    CWndTextEditor& GetEditor() { return m_editor; }
    CWndInspSubpicPic& GetPicturePage() { return m_picture; }
    CWndInspSubpicGen& GetGeneralPage() { return m_general; }
    CWndInspSubpicTxtClr& GetTextColorPage() { return m_textColors; }
    CWndInspSubpicGraphClr& GetGraphicColorPage() { return m_graphicColors; }
    CToggleWnd& GetEditorToggle() { return m_editorToggle; }
    CToggleWnd& GetColorToggle() { return m_colorToggle; }
    CExtLayoutManager& GetLayout() { return m_layout; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnPageReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request);
    /// Runs one of the item commands; false for any other id.
    bool RunCommand(UINT id);
    void SetMode(int mode);
    void Select(CDvdTrackSubpic* item);
    void FontToStream();
    /// Both toggles show the windows of the item's mode.
    void ShowMode(const CDvdTrackSubpic* item);
    CDvdTrackSubpic* Item() const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CExtLayoutManager m_layout;
    CExtLayoutSizer m_sizer;
    CCtrlToolBar m_toolBar;
    CWndTextEditor m_editor;
    CWndInspSubpicPic m_picture;
    CToggleWnd m_editorToggle;
    CExtTabPageContainerWnd m_tabs;
    CWndInspSubpicGen m_general;
    CWndInspSubpicTxtClr m_textColors;
    CWndInspSubpicGraphClr m_graphicColors;
    CToggleWnd m_colorToggle;
    CCtrlScroll m_generalScroll;
    CCtrlScroll m_textColorScroll;
    CCtrlScroll m_graphicColorScroll;
    std::map<int, int> m_heights;  // control id -> remembered height

    DECLARE_MESSAGE_MAP()
};
