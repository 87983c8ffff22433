#pragma once
// CDlgPrefClr: the button-colour page of the preferences. It edits the
// default colour table every new menu takes over: nine colour records, each
// of four entries with a palette index and a contrast, stored in "ColorMap"
// and "ContrMap" (byte k of record r's value holds entry k; only its low
// four bits count). A button state s (0 normal, 1 selected, 2 activated) and
// a colour group g choose record s + 3g; state 0 is record 0 for every
// group. Records 3 and 6 are never shown and are written back as read.
// Missing values of a shorter stored list are taken from the default list.

#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlColor.h"
#include "ui/inspector/CWndInspCommon_Color.h"
#include "ui/shell/CCtrlLabelFormat.h"
#include "ui/shell/CDlgPropTab.h"

/// The inspector's colour page as the preferences show it: the key colours
/// are fixed swatches (white, red, blue, black) laid over the hidden
/// key-colour buttons, and the palette buttons offer only the sixteen colours
/// of the saved palette (no custom colour, no palette editing).
class CWndPrefClr_Color : public CWndInspCommon_Color {
public:
    CCtrlColor& GetSwatch(int entry) { return m_swatches[entry]; }
    void RecalcLayout(UINT type, int cx, int cy) override;

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The key-colour column as wide as the swatches' labels.
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

private:
    CCtrlColor m_swatches[kEntries];
};

class CDlgPrefClr : public CDlgPropTabPage {
    DECLARE_DYNAMIC(CDlgPrefClr)
public:
    enum : UINT {
        ID_STATE = 4096,
        ID_STATE_LABEL = 4097,
        ID_GROUP_LABEL = 4098,
        ID_FIRST_GROUP = 4099,
        ID_COLOR_PAGE = 4102,
    };
    static constexpr int kRecords = 9;
    static constexpr int kGroups = 3;

    CDlgPrefClr();

    void Load() override;
    void Apply() override;

    /// The record on show for the state combo and the group buttons.
    int GetShownRecord() const;
    CDvdColor& GetRecord(int index) { return m_records[index]; }
    CDvdColorPalette& GetPalette() { return m_palette; }
    CExtComboBox& GetStateCombo() { return m_state; }
    CExtButton& GetGroupButton(int group) { return m_groups[group]; }
    CWndPrefClr_Color& GetColorPage() { return m_colorPage; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void RecalcLayout(UINT type, int cx, int cy) override;
    void OnStateChosen();
    void OnGroup(UINT id);
    /// Enables and checks the group buttons for the state and shows the record.
    void Refresh();
    /// The saved palette, read again (the palette page may have changed it).
    void ReadPalette();

    DECLARE_MESSAGE_MAP()

private:
    CExtComboBox m_state;
    CCtrlLabelFormat m_stateLabel;
    CCtrlLabelFormat m_groupLabel;
    CExtButton m_groups[kGroups];
    CWndPrefClr_Color m_colorPage;
    CDvdColor m_records[kRecords];
    CDvdColorPalette m_palette;
    int m_shown = 0;
    int m_labelWidth = -1;
};
