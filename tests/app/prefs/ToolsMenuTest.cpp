// A tool made on the preferences' tools page reaches the Tools menu after
// OK, runs with its words expanded, and is in the tools file after exit.

#include "app/CDlgPref.h"
#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "tests/app/AppTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Follows one user tool through the running application: it is made on the preferences page,
// started from the Tools menu, and read back from storage. The tool is a small shell script that
// records its arguments in a file, so the test sees exactly what the launched process received.
// The steps depend on each other: OK must store the tool before the menu can offer it, and the
// list must be released before a fresh one can load it.
CString Text(const QString& text)
{
    return CString(reinterpret_cast<const char16_t*>(text.utf16()));
}

void Press(CWnd& wnd, UINT id)
{
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
}

}  // namespace

using ToolsMenuTest = AppFixture;

TEST_F(ToolsMenuTest, AToolMadeInThePreferencesRunsFromTheToolsMenuAndIsKept)
{
    QTemporaryDir scratch;
    const QString words = scratch.filePath("words.txt");
    const QString script = scratch.filePath("record.sh");
    {
        // The recording helper: one argument a line, written whole at the end.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The output goes to a ".part" file that is renamed when complete. The wait below looks
        // for the final name, so it cannot pick up a half-written file.
        file.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + words + ".part'\nmv '" + words
                    + ".part' '" + words + "'\n")
                       .toUtf8());
    }
    // The script needs the owner's execute right to be started as a program.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(Start());
    ASSERT_NE(Frame(), nullptr);
    CToolList& tools = *dynamic_cast<CToolList*>(CGlobal::Instance().GetToolList());
    // Starts from an empty list, so the new tool is the first one and ID_TOOL_FIRST runs it.
    tools.RemoveAll();

    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        auto* dialog = static_cast<CDlgPref*>(d);
        EXPECT_EQ(dialog->GetTabContainer().PageSelectionGet(), int(CDlgPref::PAGE_TOOLS));
        CDlgPrefTool& page = dialog->GetToolsPage();
        Press(page, CDlgPrefTool::ID_ADD);
        page.GetField(CDlgPrefTool::ID_NAME).SetText(u" Recorder ");
        // The path is loaded before Browse is pressed, because the file choice is answered during
        // that press.
        CModalResponder::Get().LoadPaths({Text(script)});
        Press(page, CDlgPrefTool::ID_PROGRAM_BROWSE);
        // Nothing commits this field explicitly; OK has to store it. The quoted part contains a
        // space to test the splitting into arguments.
        page.GetField(CDlgPrefTool::ID_ARGUMENTS).SetText(u"$OUTDIR -x \"$PROJDIR/a b\"");
        Press(*d, IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, CMainFrame::ID_USER_TOOLS);

    CExtPopupMenuWnd popup;
    popup.CreatePopupMenu(Frame()->m_hWnd);
    for (UINT id : {32946u, 34067u, 33999u, 32981u})
        popup.ItemInsert(id, -1, u"item");
    Frame()->PrepareToolsMenu(&popup);
    // Four items were inserted, so PrepareToolsMenu added two, with the tool at index 4. Its name
    // has lost the spaces typed around it.
    ASSERT_EQ(popup.ItemGetCount(), 6);
    EXPECT_EQ(popup.ItemGetText(4), CString(u"Recorder"));

    Frame()->SendMessage(WM_COMMAND, CMainFrame::ID_TOOL_FIRST);
    QElapsedTimer waited;
    waited.start();
    // The tool runs as a separate process, so its file is polled every 20 ms for up to 10 seconds.
    while (!QFile::exists(words) && waited.elapsed() < 10000)
        QThread::msleep(20);
    QFile result(words);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    CString output;
    CString project;
    ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_OUTPUT, output));
    ASSERT_TRUE(CGlobal::Instance().GetProjectFolder(0, project));
    // Three lines for three arguments: both variables are expanded, the quotes are gone, and "/a
    // b" stays within one argument.
    const QString expected = QString::fromUtf16(output.GetString()) + "\n-x\n" + QString::fromUtf16(project.GetString())
                             + "/a b\n";
    EXPECT_EQ(QString::fromUtf8(result.readAll()), expected);

    // The program's way out writes the list; a fresh list reads the tool back.
    CGlobal::Instance().ReleaseToolList();
    CToolList kept(true);
    ASSERT_EQ(kept.GetCount(), 1);
    POSITION pos = kept.GetHeadPosition();
    const CTool* tool = kept.GetNextTool(pos);
    EXPECT_EQ(tool->GetName(), CString(u"Recorder"));
    EXPECT_EQ(tool->GetCommand(), Text(script));
    // The stored arguments keep their variables and quotes; expansion happens for the run and does
    // not alter the tool.
    EXPECT_EQ(tool->GetArguments(), CString(u"$OUTDIR -x \"$PROJDIR/a b\""));
}
