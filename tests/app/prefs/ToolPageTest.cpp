// The user-tools page: rows of copies, the commit rule, Add, Remove, Up and
// Down, and what Apply and Cancel do to the application's list.

#include "app/CDlgPrefTool.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"
#include "platform/win/CModalResponder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Tests the user-tools page by running it as the single page of a modal dialog. SetAppTools fills
// the application's list, RunPage drives the page and ends the dialog with a chosen button, and
// AppToolNames then shows what reached that list. Within a run the page edits its own rows, so the
// application's list changes through Apply or OK and not through Cancel. The list is shared by the
// whole test program, so each test sets its contents first.
class ToolDialog : public CDlgPropTab {
public:
    ToolDialog() : CDlgPropTab(u"Tools", nullptr) {}
    int GetPageCount() override { return 1; }
    CDlgPropTabPage* CreatePage(int, CString& title) override
    {
        title = u"Tools";
        return &page;
    }
    CDlgPrefTool page;
};

// Registers before fetching on each call, so no test relies on another having run first.
CToolList& AppTools()
{
    CToolList::RegisterApplicationList();
    return *dynamic_cast<CToolList*>(CGlobal::Instance().GetToolList());
}

// Replaces the whole list. Each name also gives a command: "a" becomes "/bin/a". The tools are
// allocated here and handed to the list, with no delete on this side.
void SetAppTools(std::vector<CString> names)
{
    CToolList& tools = AppTools();
    tools.RemoveAll();
    for (const CString& name : names) {
        auto* tool = new CTool;
        tool->SetName(name);
        tool->SetCommand(u"/bin/" + name);
        tools.AddTail(tool);
    }
}

std::vector<CString> AppToolNames()
{
    std::vector<CString> names;
    CToolList& tools = AppTools();
    // GetNextTool moves pos on as it returns the tool, which is why the loop has no step of its
    // own; pos becomes null after the last one.
    for (POSITION pos = tools.GetHeadPosition(); pos;)
        names.push_back(tools.GetNextTool(pos)->GetName());
    return names;
}

// Reads column 0 of each row, in display order, so one comparison covers names, order and count.
std::vector<CString> RowTexts(CDlgPrefTool& page)
{
    std::vector<CString> texts;
    for (int row = 0; row < page.GetList().GetItemCount(); ++row)
        texts.push_back(page.GetList().GetItemText(row, 0));
    return texts;
}

bool Enabled(CDlgPrefTool& page, UINT id)
{
    return page.GetDlgItem(int(id))->IsWindowEnabled() != FALSE;
}

// Sends the command synchronously, so its effects can be checked on the next line.
void Click(CWnd& wnd, UINT id)
{
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
}

// Runs the page in its dialog: drive it, then end with the button.
void RunPage(const std::function<void(CDlgPrefTool&)>& drive, int button)
{
    ToolDialog dialog;
    // The lambda captures drive and button by reference; both outlive it because DoModal does not
    // return until the dialog ends.
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        drive(static_cast<ToolDialog*>(d)->page);
        // Apply does not close the dialog. The button is switched to Cancel afterwards, which ends
        // the run and also shows that Cancel keeps what was applied.
        if (button == CDlgPropTab::ID_APPLY) {
            Click(*d, CDlgPropTab::ID_APPLY);
            button = IDCANCEL;
        }
        Click(*d, UINT(button));
    });
    dialog.DoModal();
}

// No release at the end: the application's list is written at exit, after
// the test program's own objects are gone.
class ToolPageTest : public ::testing::Test {};

}  // namespace

TEST_F(ToolPageTest, EmptyListDisablesTheFieldsAndAddEnablesThem)
{
    SetAppTools({});
    RunPage(
        [](CDlgPrefTool& page) {
            EXPECT_EQ(page.GetList().GetItemCount(), 0);
            EXPECT_EQ(page.GetCurrentTool(), nullptr);
            // Relies on the ids from ID_REMOVE to ID_FOLDER being consecutive; a new id placed
            // between them is checked too.
            for (UINT id = CDlgPrefTool::ID_REMOVE; id <= CDlgPrefTool::ID_FOLDER; ++id)
                EXPECT_FALSE(Enabled(page, id)) << id;
            EXPECT_TRUE(Enabled(page, CDlgPrefTool::ID_ADD));

            Click(page, CDlgPrefTool::ID_ADD);
            ASSERT_EQ(page.GetList().GetItemCount(), 1);
            EXPECT_EQ(page.GetList().GetNextItem(-1, LVNI_SELECTED), 0);
            EXPECT_NE(page.GetCurrentTool(), nullptr);
            // A new tool starts with string 352 as its name, the same text a cleared name falls
            // back to.
            EXPECT_EQ(page.GetField(CDlgPrefTool::ID_NAME).GetText(), CString(CResString(352)));
            for (UINT id : {CDlgPrefTool::ID_REMOVE, CDlgPrefTool::ID_NAME, CDlgPrefTool::ID_ARGUMENTS,
                            CDlgPrefTool::ID_PROGRAM_BROWSE, CDlgPrefTool::ID_FOLDER_BROWSE})
                EXPECT_TRUE(Enabled(page, id)) << id;
            // The single row is both first and last, so it can move neither way.
            EXPECT_FALSE(Enabled(page, CDlgPrefTool::ID_UP));
            EXPECT_FALSE(Enabled(page, CDlgPrefTool::ID_DOWN));
        },
        IDCANCEL);
    // The added row lived in the page's copies, and Cancel dropped it.
    EXPECT_TRUE(AppToolNames().empty());
}

TEST_F(ToolPageTest, CommitTrimsAndAClearedNameShowsThePlaceholder)
{
    SetAppTools({u"burn"});
    RunPage(
        [](CDlgPrefTool& page) {
            CCtrlEdit& name = page.GetField(CDlgPrefTool::ID_NAME);
            CCtrlEdit& arguments = page.GetField(CDlgPrefTool::ID_ARGUMENTS);
            // Leaving a field commits it, trimmed.
            name.SetText(u"  check  ");
            // Two ways of committing are covered: losing focus, sent with the control's handle,
            // and the edit's own enter message, which carries the field id in lParam.
            page.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPrefTool::ID_NAME, EN_KILLFOCUS), LPARAM(name.m_hWnd));
            arguments.SetText(u"\t$OUTDIR  ");
            page.SendMessage(CCtrlEdit::EditEnterMessage(), 0, CDlgPrefTool::ID_ARGUMENTS);
            EXPECT_EQ(name.GetText(), CString(u"check"));
            EXPECT_EQ(arguments.GetText(), CString(u"$OUTDIR"));
            // The trimmed text must reach the tool as well as the field on screen.
            EXPECT_EQ(page.GetCurrentTool()->GetArguments(), CString(u"$OUTDIR"));
            EXPECT_EQ(RowTexts(page), std::vector<CString>{u"check"});

            // An empty name is replaced by string 352 in both the field and the row, so a row
            // never shows blank here.
            name.SetText(u"");
            page.SendMessage(CCtrlEdit::EditEnterMessage(), VK_RETURN, CDlgPrefTool::ID_NAME);
            EXPECT_EQ(name.GetText(), CString(CResString(352)));
            EXPECT_EQ(RowTexts(page), std::vector<CString>{CString(CResString(352))});
        },
        IDCANCEL);
    // Cancel: the application's list is as it was.
    EXPECT_EQ(AppToolNames(), std::vector<CString>{u"burn"});
}

TEST_F(ToolPageTest, MovingAndRemovingKeepASensibleSelection)
{
    SetAppTools({u"a", u"b", u"c"});
    RunPage(
        [](CDlgPrefTool& page) {
            CCtrlReportList& list = page.GetList();
            EXPECT_FALSE(Enabled(page, CDlgPrefTool::ID_UP));
            EXPECT_TRUE(Enabled(page, CDlgPrefTool::ID_DOWN));
            // Edits pending in the fields go with the move.
            page.GetField(CDlgPrefTool::ID_NAME).SetText(u"A");
            // Two moves take the row from 0 to 2: A b c, then b A c, then b c A. The selection
            // travels with it, so the second click moves the same tool.
            Click(page, CDlgPrefTool::ID_DOWN);
            Click(page, CDlgPrefTool::ID_DOWN);
            EXPECT_EQ(RowTexts(page), (std::vector<CString>{u"b", u"c", u"A"}));
            EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
            EXPECT_EQ(page.GetCurrentTool()->GetName(), CString(u"A"));
            EXPECT_TRUE(Enabled(page, CDlgPrefTool::ID_UP));
            EXPECT_FALSE(Enabled(page, CDlgPrefTool::ID_DOWN));
            Click(page, CDlgPrefTool::ID_UP);
            EXPECT_EQ(RowTexts(page), (std::vector<CString>{u"b", u"A", u"c"}));
            EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);

            // Removing the last row selects the new last one.
            list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
            EXPECT_EQ(page.GetCurrentTool(), page.GetRowTool(2));
            Click(page, CDlgPrefTool::ID_REMOVE);
            EXPECT_EQ(RowTexts(page), (std::vector<CString>{u"b", u"A"}));
            // Row 2 is gone after the removal, so the selection falls back to row 1, the new last
            // row.
            EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
            EXPECT_EQ(page.GetCurrentTool(), page.GetRowTool(1));
        },
        CDlgPropTab::ID_APPLY);
    // Apply, then Cancel: what Apply wrote stays.
    EXPECT_EQ(AppToolNames(), (std::vector<CString>{u"b", u"A"}));

    // Removing the only row leaves nothing to select: the current tool is null, the name field is
    // empty and disabled, and OK must write the empty list back.
    SetAppTools({u"only"});
    RunPage(
        [](CDlgPrefTool& page) {
            Click(page, CDlgPrefTool::ID_REMOVE);
            EXPECT_EQ(page.GetList().GetItemCount(), 0);
            EXPECT_EQ(page.GetCurrentTool(), nullptr);
            EXPECT_EQ(page.GetField(CDlgPrefTool::ID_NAME).GetText(), CString());
            EXPECT_FALSE(Enabled(page, CDlgPrefTool::ID_NAME));
        },
        IDOK);
    EXPECT_TRUE(AppToolNames().empty());
}
