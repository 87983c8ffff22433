/*
 * Edits a list of user tools on private clones, so that nothing reaches the application's own list
 * before Apply. Load clones each tool and keeps the pointer as the item data of its row, which
 * from then on owns the clone. m_current points at the clone whose values are in the fields;
 * Commit writes the fields into it, and ShowSelection commits before it moves on to another row.
 * Where the page changes rows itself it raises m_changingRows to silence OnItemChanged, then calls
 * ShowSelection once the rows are consistent again. The clones are freed in DeleteRowTools, which
 * needs the list window to be alive.
 */
#include "app/CDlgPrefTool.h"

#include "app/PageControls.h"
#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"
#include "platform/win/CFileDialog.h"
#include "ui/shell/CDlgFolder.h"

namespace {

using E = ExtLayoutEntry;
using P = CDlgPrefTool;
// V:rest [ 4096:nat ; H:rest [ 4101:rest ; gap 8 ; V:nat [ 4102:nat ; gap 10 ; 4103:nat ; gap:rest ;
//   4104:nat ; gap 10 ; 4105:nat ] ] ; gap 24 ; H:nat [ 4097:nat ; gap 10 ; 4108:rest ] ; gap 8 ;
//   H:nat [ 4098:nat ; gap 10 ; 4109:rest ; gap 4 ; 4106:nat ] ; gap 8 ; H:nat [ 4099:nat ; gap 10 ;
//   4110:rest ] ; gap 8 ; H:nat [ 4100:nat ; gap 10 ; 4111:rest ; gap 4 ; 4107:nat ] ]
const ExtLayoutEntry kToolLayout[] = {
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kNatural, P::ID_HEADING, 0),
    E(E::kHorizontal | E::kRest, 0, 0),
    E(E::kRest, P::ID_LIST, 0),
    E(E::kFixed, -1, 8),
    E(E::kVertical | E::kNatural, 0, 0),
    E(E::kNatural, P::ID_ADD, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, P::ID_REMOVE, 0),
    E(E::kRest, -1, 0),
    E(E::kNatural, P::ID_UP, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, P::ID_DOWN, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 24),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, P::ID_NAME_LABEL, 0),
    E(E::kFixed, -1, 10),
    E(E::kRest, P::ID_NAME, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, P::ID_PROGRAM_LABEL, 0),
    E(E::kFixed, -1, 10),
    E(E::kRest, P::ID_PROGRAM, 0),
    E(E::kFixed, -1, 4),
    E(E::kNatural, P::ID_PROGRAM_BROWSE, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, P::ID_ARGUMENTS_LABEL, 0),
    E(E::kFixed, -1, 10),
    E(E::kRest, P::ID_ARGUMENTS, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, P::ID_FOLDER_LABEL, 0),
    E(E::kFixed, -1, 10),
    E(E::kRest, P::ID_FOLDER, 0),
    E(E::kFixed, -1, 4),
    E(E::kNatural, P::ID_FOLDER_BROWSE, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// Entry i is the text of the label with id ID_HEADING + i: first the heading, then name, program,
// arguments and folder. The order must follow the ids in the header.
constexpr UINT kLabelTexts[5] = {350, 172, 349, 348, 345};

CString Colon(UINT id)
{
    return CString(CResString(id)) + u":";
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgPrefTool, CDlgPropTabPage)

BEGIN_MESSAGE_MAP(CDlgPrefTool, CDlgPropTabPage)
ON_WM_DESTROY()
ON_BN_CLICKED(CDlgPrefTool::ID_ADD, OnAdd)
ON_BN_CLICKED(CDlgPrefTool::ID_REMOVE, OnRemove)
ON_BN_CLICKED(CDlgPrefTool::ID_UP, OnUp)
ON_BN_CLICKED(CDlgPrefTool::ID_DOWN, OnDown)
ON_BN_CLICKED(CDlgPrefTool::ID_PROGRAM_BROWSE, OnProgramBrowse)
ON_BN_CLICKED(CDlgPrefTool::ID_FOLDER_BROWSE, OnFolderBrowse)
ON_NOTIFY(LVN_ITEMCHANGED, CDlgPrefTool::ID_LIST, OnItemChanged)
ON_EN_KILLFOCUS(CDlgPrefTool::ID_NAME, OnFieldKillFocus)
ON_EN_KILLFOCUS(CDlgPrefTool::ID_ARGUMENTS, OnFieldKillFocus)
END_MESSAGE_MAP()

CDlgPrefTool::CDlgPrefTool() : CDlgPropTabPage(kToolLayout) { SetPageSize(420, 300, 420, 300); }

CDlgPrefTool::~CDlgPrefTool()
{
    // Normally OnDestroy has freed the clones by now. This covers a page object that is destroyed
    // while its list window still exists; the members are still alive in the destructor body.
    DeleteRowTools();
}

int CDlgPrefTool::OnCreate(LPCREATESTRUCT create)
{
    // The base comes first because every control below needs this window as its parent. Returning
    // -1 makes the creation of the page fail.
    if (CDlgPropTabPage::OnCreate(create) == -1)
        return -1;
    // The controls start with an empty rectangle; the layout table handed to the base names them
    // by id and gives them their places.
    const RECT none{0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        const CString text = i == 0 ? Colon(kLabelTexts[0]) : CString(CResString(kLabelTexts[i]));
        pagectl::CreateLabel(m_labels[i], text, this, ID_HEADING + UINT(i));
    }
    // Single selection is what lets SelectedRow speak of the one selected row. LVS_SHOWSELALWAYS
    // keeps that row marked while the user types in the fields.
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
                      | LVS_NOCOLUMNHEADER,
                  none, this, ID_LIST);
    m_list.InsertColumn(0, u"");
    m_add.Create(CResString(344), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_ADD);
    m_remove.Create(CResString(313), WS_CHILD | WS_VISIBLE, none, this, ID_REMOVE);
    m_up.Create(CResString(347), WS_CHILD | WS_VISIBLE, none, this, ID_UP);
    m_down.Create(CResString(346), WS_CHILD | WS_VISIBLE, none, this, ID_DOWN);
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    m_name.Create(field | WS_TABSTOP, none, this, ID_NAME);
    // Program and folder are read-only and change through their browse buttons, which commit
    // themselves. That is why the message map has no focus handler for these two.
    m_program.Create(field | ES_READONLY, none, this, ID_PROGRAM);
    m_programBrowse.Create(u"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_PROGRAM_BROWSE);
    m_arguments.Create(field | WS_TABSTOP, none, this, ID_ARGUMENTS);
    m_folder.Create(field | ES_READONLY, none, this, ID_FOLDER);
    m_folderBrowse.Create(u"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_FOLDER_BROWSE);
    for (CCtrlEdit* edit : {&m_name, &m_program, &m_arguments, &m_folder})
        pagectl::SetFont(*edit, pagectl::FieldFont());
    // Load has to come last: it fills the list and the fields and switches the buttons, so all of
    // them must exist.
    Load();
    return 0;
}

// Gives the labels and buttons their minimum sizes. Requests of another kind go to the base, while
// a size query for an id not listed here is answered with 0.
LRESULT CDlgPrefTool::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CDlgPropTabPage::OnLayoutRequest(id, request);
    switch (id) {
    case ID_HEADING:
        return pagectl::AnswerMinimum(request, -1, 20);
    case ID_NAME_LABEL:
    case ID_PROGRAM_LABEL:
    case ID_ARGUMENTS_LABEL:
    case ID_FOLDER_LABEL:
        // Measured once and kept; -1 means not measured yet. All four labels get the width of the
        // widest text, so the fields in their separate rows start at the same x. If the widest
        // text takes 90 pixels, each label asks for 94.
        if (m_labelWidth < 0) {
            m_labelWidth = pagectl::WidestText({Colon(kLabelTexts[0]), CResString(kLabelTexts[1]),
                                                CResString(kLabelTexts[2]), CResString(kLabelTexts[3]),
                                                CResString(kLabelTexts[4])});
        }
        return pagectl::AnswerMinimum(request, m_labelWidth + 4, 20);
    case ID_ADD:
    case ID_REMOVE:
    case ID_UP:
    case ID_DOWN:
        return pagectl::AnswerMinimum(request, 80, 24);
    case ID_PROGRAM_BROWSE:
    case ID_FOLDER_BROWSE:
        return pagectl::AnswerMinimum(request, 24, 24);
    default:
        return 0;
    }
}

CTool* CDlgPrefTool::GetRowTool(int row) const
{
    // The range check lets callers pass the -1 of an empty selection. The result is also null for
    // a row whose item data DeleteRowTools has set to 0.
    return row >= 0 && row < m_list.GetItemCount() ? reinterpret_cast<CTool*>(m_list.GetItemData(row)) : nullptr;
}

CCtrlEdit& CDlgPrefTool::GetField(UINT id)
{
    switch (id) {
    case ID_PROGRAM:
        return m_program;
    case ID_ARGUMENTS:
        return m_arguments;
    case ID_FOLDER:
        return m_folder;
    // An id without a case of its own yields the name field, so the returned reference is valid
    // for every argument.
    default:
        return m_name;
    }
}

int CDlgPrefTool::SelectedRow() const
{
    // Starting at -1 searches from the first row; the result is -1 when no row is selected.
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CDlgPrefTool::SelectRow(int row)
{
    // The change notification arrives during SetItemState and is ignored, so the caller must call
    // ShowSelection afterwards. The flag is cleared rather than restored: call this only after the
    // caller has ended its own guarded section.
    m_changingRows = true;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_changingRows = false;
}

void CDlgPrefTool::Load()
{
    m_changingRows = true;
    if (auto* tools = CGlobal::Instance().GetToolList()) {
        for (POSITION pos = tools->GetHeadPosition(); pos;) {
            // GetNext has already advanced pos, so skipping an entry that is not a CTool cannot
            // stall the loop. Such an entry gets no row.
            auto* tool = dynamic_cast<CTool*>(tools->GetNext(pos));
            if (!tool)
                continue;
            const int row = m_list.AppendItem(tool->GetName());
            // The clone now belongs to the row; OnRemove or DeleteRowTools deletes it.
            m_list.SetItemData(row, DWORD_PTR(new CTool(*tool)));
        }
    }
    m_list.AutoSizeColumns();
    m_changingRows = false;
    // ShowSelection follows even when the list is empty, because it then clears the fields and
    // disables the controls that need a row.
    if (m_list.GetItemCount() > 0)
        SelectRow(0);
    ShowSelection();
}

void CDlgPrefTool::Commit()
{
    if (!m_current)
        return;
    // Pairs each field with the getter and setter of the value it edits, so one loop serves all
    // four.
    struct Field {
        CCtrlEdit* edit;
        CString (CTool::*get)() const;
        void (CTool::*set)(LPCTSTR);
    };
    const Field fields[] = {
        {&m_name, &CTool::GetName, &CTool::SetName},
        {&m_program, &CTool::GetCommand, &CTool::SetCommand},
        {&m_arguments, &CTool::GetArguments, &CTool::SetArguments},
        {&m_folder, &CTool::GetDirectory, &CTool::SetDirectory},
    };
    for (const Field& field : fields) {
        const CString text = field.edit->GetText();
        // Only a changed text is stored. It is then read back, so the field shows exactly what the
        // tool holds after the setter has run.
        if (text != (m_current->*field.get)()) {
            (m_current->*field.set)(text);
            field.edit->SetText((m_current->*field.get)());
        }
    }
    // The row is found by its tool and not by the selection, which may have moved on already. If
    // the user goes from row 0 to row 2, SelectedRow is 2 here while m_current still belongs to
    // row 0, and the new name must go to row 0.
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (GetRowTool(row) != m_current)
            continue;
        const CString name = m_current->GetName();
        if (m_list.GetItemText(row, 0) != name) {
            m_list.SetItemText(row, 0, name);
            m_list.AutoSizeColumns();
        }
        break;
    }
}

void CDlgPrefTool::ShowSelection()
{
    // The fields still hold the previous tool's values and are overwritten below, so this is the
    // last chance to keep them.
    Commit();
    const int row = SelectedRow();
    const bool any = row >= 0;
    // Relies on the ids from ID_REMOVE to ID_FOLDER being consecutive: three row buttons, two
    // browse buttons and four fields. ID_ADD lies just below the range and so stays enabled
    // without a selection.
    for (UINT id = ID_REMOVE; id <= ID_FOLDER; ++id) {
        if (CWnd* control = GetDlgItem(int(id)))
            control->EnableWindow(any);
    }
    // With m_current null, a later Commit does nothing and cannot write the emptied fields into a
    // tool.
    if (!any) {
        m_current = nullptr;
        for (CCtrlEdit* edit : {&m_name, &m_program, &m_arguments, &m_folder})
            edit->SetText(u"");
        return;
    }
    // Narrows what the loop enabled: the first row cannot go up and the last cannot go down. With
    // a single row both tests fail and both buttons are off.
    m_up.EnableWindow(row > 0);
    m_down.EnableWindow(row < m_list.GetItemCount() - 1);
    m_current = GetRowTool(row);
    m_name.SetText(m_current ? m_current->GetName() : CString());
    m_program.SetText(m_current ? m_current->GetCommand() : CString());
    m_arguments.SetText(m_current ? m_current->GetArguments() : CString());
    m_folder.SetText(m_current ? m_current->GetDirectory() : CString());
}

void CDlgPrefTool::OnItemChanged(NMHDR*, LRESULT* result)
{
    // The selection is read afresh for each notice. If the old row's deselection is reported
    // first, its edits are committed and the fields are empty until the new row's notice arrives.
    if (!m_changingRows)
        ShowSelection();
    *result = 0;
}

void CDlgPrefTool::OnAdd()
{
    Commit();
    auto* tool = new CTool;
    // The flag covers both calls because the new row has no tool until its item data is set.
    m_changingRows = true;
    const int row = m_list.AppendItem(tool->GetName());
    m_list.SetItemData(row, DWORD_PTR(tool));
    m_list.AutoSizeColumns();
    m_changingRows = false;
    SelectRow(row);
    ShowSelection();
}

void CDlgPrefTool::OnRemove()
{
    // The tool pointer is fetched before DeleteItem, after which the same index would name the
    // following row. m_current has to be null before the tool is deleted, or the Commit inside
    // ShowSelection would write to freed memory.
    const int row = SelectedRow();
    if (row < 0)
        return;
    CTool* tool = GetRowTool(row);
    // Its pending edits go with it.
    if (tool == m_current)
        m_current = nullptr;
    m_changingRows = true;
    m_list.DeleteItem(row);
    m_changingRows = false;
    delete tool;
    const int count = m_list.GetItemCount();
    // Selects the row that moved into the gap, or the new last row. Removing row 3 of 4 leaves 3
    // rows and selects min(3, 2) = 2; removing row 1 selects row 1 again.
    if (count > 0)
        SelectRow(std::min(row, count - 1));
    ShowSelection();
}

void CDlgPrefTool::Move(int delta)
{
    // Committing first brings the row text up to date before it is copied below.
    Commit();
    const int row = SelectedRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_list.GetItemCount())
        return;
    const CString text = m_list.GetItemText(row, 0);
    const DWORD_PTR data = m_list.GetItemData(row);
    // The row is deleted and inserted again with the same tool pointer, so m_current stays valid.
    // The target also fits the shortened list: moving row 1 of 3 down deletes it, leaves rows 0
    // and 1, and inserts at 2, the end.
    m_changingRows = true;
    m_list.DeleteItem(row);
    m_list.InsertItem(target, text);
    m_list.SetItemData(target, data);
    m_changingRows = false;
    SelectRow(target);
    ShowSelection();
}

void CDlgPrefTool::OnUp() { Move(-1); }

void CDlgPrefTool::OnDown() { Move(1); }

void CDlgPrefTool::OnProgramBrowse()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_program.SetText(dialog.GetPathName());
    Commit();
}

void CDlgPrefTool::OnFolderBrowse()
{
    CDlgFolder dialog(CResString(351), m_folder.GetText(), this, CDlgFolder::kOnlyFileSystem);
    if (dialog.DoModal() != IDOK)
        return;
    m_folder.SetText(dialog.GetPath());
    Commit();
}

LRESULT CDlgPrefTool::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number is obtained from CCtrlEdit at run time, so it is compared here, ahead of
    // the message map.
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    return CDlgPropTabPage::WindowProc(message, wParam, lParam);
}

void CDlgPrefTool::OnFieldKillFocus()
{
    Commit();
}

LRESULT CDlgPrefTool::OnEditEnter(WPARAM, LPARAM id)
{
    if (id != LPARAM(ID_NAME) && id != LPARAM(ID_ARGUMENTS))
        return 0;
    CCtrlEdit& edit = GetField(UINT(id));
    // Commits only if the field differs from the tool. The text is selected afterwards because
    // Commit may replace it.
    if (m_current) {
        const CString value = id == LPARAM(ID_NAME) ? m_current->GetName() : m_current->GetArguments();
        if (edit.GetText() != value)
            Commit();
    }
    edit.SetSel(0, -1);
    edit.SendMessage(EM_SCROLLCARET);
    return 0;
}

void CDlgPrefTool::Apply()
{
    Commit();
    // This list only borrows the clones, in row order. It is emptied at the end through the
    // qualified CObList::RemoveAll, which drops the pointers without deleting the objects, so the
    // page can be edited further after Apply.
    CToolList rows(false);
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (CTool* tool = GetRowTool(row))
            rows.AddTail(tool);
    }
    if (auto* tools = dynamic_cast<CToolList*>(CGlobal::Instance().GetToolList()))
        tools->Assign(rows);
    // The rows keep their tools.
    rows.CObList::RemoveAll();
}

void CDlgPrefTool::DeleteRowTools()
{
    m_current = nullptr;
    // Without the list window the item data can no longer be read.
    if (!::IsWindow(m_list.m_hWnd))
        return;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        delete GetRowTool(row);
        // Zeroing the data makes a second call harmless, as when the destructor runs with the
        // window still there: it deletes null pointers.
        m_list.SetItemData(row, 0);
    }
}

void CDlgPrefTool::OnDestroy()
{
    // A parent gets WM_DESTROY before its child windows are destroyed, so the rows can still be
    // read here.
    DeleteRowTools();
    Default();
}
