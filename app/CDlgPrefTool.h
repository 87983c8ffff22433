#pragma once
// CDlgPrefTool: the user-tools page of the preferences. It edits copies of
// the application's tools, one per row of its list; only Apply replaces the
// application's list (which is written to the tools file at program exit).
// The fields show the selected row's tool; a field's change reaches the
// copy when it is committed: before every selection change, move and Apply,
// on Enter and when the name or the arguments lose the focus.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CCtrlReportList.h"
#include "ui/shell/CCtrlLabelFormat.h"
#include "ui/shell/CDlgPropTab.h"

class CTool;

class CDlgPrefTool : public CDlgPropTabPage {
    DECLARE_DYNAMIC(CDlgPrefTool)
public:
    enum : UINT {
        ID_HEADING = 4096,
        ID_NAME_LABEL = 4097,
        ID_PROGRAM_LABEL = 4098,
        ID_ARGUMENTS_LABEL = 4099,
        ID_FOLDER_LABEL = 4100,
        ID_LIST = 4101,
        ID_ADD = 4102,
        ID_REMOVE = 4103,
        ID_UP = 4104,
        ID_DOWN = 4105,
        ID_PROGRAM_BROWSE = 4106,
        ID_FOLDER_BROWSE = 4107,
        ID_NAME = 4108,
        ID_PROGRAM = 4109,
        ID_ARGUMENTS = 4110,
        ID_FOLDER = 4111,
    };

    CDlgPrefTool();
    ~CDlgPrefTool() override;

    /// Rows from the application's tools (copies), row 0 selected.
    void Load() override;
    /// Commits the fields, then the application's list becomes copies of
    /// the rows' tools in row order.
    void Apply() override;

    /// The selected row's tool, or null.
    CTool* GetCurrentTool() const { return m_current; }
    CTool* GetRowTool(int row) const;
    CCtrlReportList& GetList() { return m_list; }
    CCtrlEdit& GetField(UINT id);
    /// Writes the fields into the current tool (see the class comment).
    void Commit();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void OnDestroy();
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnProgramBrowse();
    void OnFolderBrowse();
    void OnItemChanged(NMHDR* notify, LRESULT* result);
    void OnFieldKillFocus();
    LRESULT OnEditEnter(WPARAM code, LPARAM id);

    DECLARE_MESSAGE_MAP()

private:
    // Shows the first selected row's tool in the fields (committing first).
    void ShowSelection();
    void Move(int delta);
    void SelectRow(int row);
    int SelectedRow() const;
    void DeleteRowTools();

    CCtrlReportList m_list;
    CCtrlLabelFormat m_labels[5];
    CExtButton m_add;
    CExtButton m_remove;
    CExtButton m_up;
    CExtButton m_down;
    CExtButton m_programBrowse;
    CExtButton m_folderBrowse;
    CCtrlEdit m_name;
    CCtrlEdit m_program;
    CCtrlEdit m_arguments;
    CCtrlEdit m_folder;
    CTool* m_current = nullptr;  // the selected row's copy (owned by its row)
    int m_labelWidth = -1;
    // True while the page changes rows itself: the list's notifications of
    // those changes are not the user's.
    bool m_changingRows = false;
};
