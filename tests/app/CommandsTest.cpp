#include "AppTestSupport.h"

#include "app/AppRoles.h"
#include "create/pipeline/CBuildTask.h"
#include "model/tools/CTool.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CObList.h"
#include "platform/mfc/CStringQt.h"
#include "ui/editors/CWndMenuEditor.h"
#include "ui/editors/CWndProjObjPopup.h"
#include "ui/editors/CWndProjTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <set>

namespace {

// What the frame answers for a command: enabled and checked.
struct Probe : CCmdUI {
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCTSTR) override {}
};

int Enabled(CMainFrame* frame, UINT id)
{
    Probe probe;
    probe.m_nID = id;
    frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    return probe.enabled;
}

// Records the commands that reach the program's router window, ahead of its
// own procedure (a subclassing chain on its handle).
struct RouterTap {
    static std::vector<UINT>& Log()
    {
        static std::vector<UINT> log;
        return log;
    }
    static WNDPROC& Previous()
    {
        static WNDPROC previous = nullptr;
        return previous;
    }
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COMMAND)
            Log().push_back(LOWORD(wParam));
        return CallWindowProc(Previous(), hwnd, message, wParam, lParam);
    }
};

// Stands in for the editor of a listener slot while it lives: records the
// commands the router hands it and turns off the ids it is told to.
class SlotRecorder : public CProjectListener {
public:
    explicit SlotRecorder(int slot) : m_slot(slot), m_saved(CGlobal::Instance().GetListener(slot))
    {
        CGlobal::Instance().SetListener(this, slot);
    }
    ~SlotRecorder() override { CGlobal::Instance().SetListener(m_saved, m_slot); }
    SlotRecorder(const SlotRecorder&) = delete;
    SlotRecorder& operator=(const SlotRecorder&) = delete;
    void OnProjectChange(CProjectListener*, UINT, LPARAM) override {}
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    BOOL OnUpdateCommandUI(CCmdUI* state) override
    {
        state->Enable(off.count(state->m_nID) == 0);
        return TRUE;
    }
    std::vector<UINT> commands;
    std::set<UINT> off;

private:
    int m_slot;
    CProjectListener* m_saved;
};

class CommandsFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        // The program's own router, tapped.
        m_router = dynamic_cast<CWndProjObjPopup*>(Frame()->GetRoleWindow(AppRole::CommandRouter));
        ASSERT_NE(m_router, nullptr);
        m_routerWindow = m_router->m_hWnd;
        RouterTap::Log().clear();
        RouterTap::Previous() = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(m_routerWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RouterTap::Proc)));
    }
    void TearDown() override
    {
        CBuildTask::Instance().Stop(0);
        CBuildTask::Instance().WaitUntilIdle();
        // A test that closed the frame took the router with it.
        if (m_routerWindow && ::IsWindow(m_routerWindow) && RouterTap::Previous())
            SetWindowLongPtr(m_routerWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RouterTap::Previous()));
        RouterTap::Previous() = nullptr;
        AppFixture::TearDown();
    }
    /// Serves the build's messages until the frame is idle again and the
    /// worker has let go of the task: the frame learns of the end from the
    /// end message, a moment before the worker is done with the task, and a
    /// build started in that moment is refused (seen on a loaded machine).
    void WaitForIdleFrame()
    {
        QElapsedTimer timer;
        timer.start();
        while ((Frame()->GetJobState() != 0 || CBuildTask::Instance().IsRunning()) && timer.elapsed() < 30000) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
        Pump();
    }
    /// Whether a cell of the job list holds text.
    bool JobListSays(const CString& text)
    {
        CCtrlProgressList& list = Frame()->GetJobList();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            for (int column = 0; column < 4; ++column) {
                if (list.GetItemText(row, column).Find(text) >= 0)
                    return true;
            }
        }
        return false;
    }
    void SetTools(const std::vector<const char16_t*>& names)
    {
        CObList* tools = CGlobal::Instance().GetToolList();
        ASSERT_NE(tools, nullptr);
        while (!tools->IsEmpty())
            delete tools->RemoveHead();
        for (const char16_t* name : names) {
            auto* tool = new CTool;
            tool->SetName(name);
            tools->AddTail(tool);
        }
    }

    CWndProjObjPopup* m_router = nullptr;
    HWND m_routerWindow = nullptr;
};

}  // namespace

TEST_F(CommandsFixture, EachCommandRunsOnceAndWhatTheFrameDoesNotHandleGoesToTheRouter)
{
    // The windows the program registers fill the roles and their listener slots.
    CGlobal& global = CGlobal::Instance();
    auto* tree = dynamic_cast<CWndProjTree*>(Frame()->GetRoleWindow(AppRole::ProjectTree));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(global.GetListener(0), static_cast<CProjectListener*>(tree));
    auto* view = dynamic_cast<CVellocastView*>(Frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    auto* menuEditor = dynamic_cast<CWndMenuEditor*>(view->GetEditor(0));
    ASSERT_NE(menuEditor, nullptr);
    EXPECT_EQ(global.GetListener(4), static_cast<CProjectListener*>(menuEditor));

    // New menu goes through the router to the menu editor, which adds one menu.
    const int menus = Doc()->GetProject().GetMenuCount();
    Frame()->SendMessage(WM_COMMAND, CMainFrame::ID_NEW_MENU);
    EXPECT_EQ(Doc()->GetProject().GetMenuCount(), menus + 1);
    EXPECT_EQ(RouterTap::Log(), (std::vector<UINT>{32772}));

    // With recorders in the editors' slots: what reaches the router, and the
    // one editor the router hands it to.
    struct Row {
        UINT sent;
        std::vector<UINT> routed;
        int slot;  // the editor's slot that gets it; -1 none
    };
    const Row rows[] = {
        {CMainFrame::ID_NEW_MENU, {32772}, 4},
        {CMainFrame::ID_NEW_TRACK, {32774}, 5},
        {CMainFrame::ID_NEW_PLAYLIST, {32773}, 3},
        {34145, {34145}, 4},  // the menu editor's background, from a menu
        {34000, {34000}, 4},  // New button, from the menu's context menu
        {32920, {32920}, 5},  // a track editor's command
        {40000, {40000}, -1},
        {ID_FILE_NEW, {ID_FILE_NEW}, -1},
        {CMainFrame::ID_RESET_LAYOUT, {}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sent);
        SlotRecorder playList(3);
        SlotRecorder menu(4);
        SlotRecorder track(5);
        RouterTap::Log().clear();
        Frame()->SendMessage(WM_COMMAND, row.sent);
        EXPECT_EQ(RouterTap::Log(), row.routed);
        EXPECT_EQ(playList.commands, row.slot == 3 ? row.routed : std::vector<UINT>{});
        EXPECT_EQ(menu.commands, row.slot == 4 ? row.routed : std::vector<UINT>{});
        EXPECT_EQ(track.commands, row.slot == 5 ? row.routed : std::vector<UINT>{});
    }
    // Undo runs once: two changes, one command, one step back.
    CDvdProject& project = Doc()->GetProject();
    project.SetName(u"one");
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_RENAMED, 0);
    project.SetName(u"two");
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_RENAMED, 0);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    EXPECT_EQ(CString(project.GetName()), CString(u"one"));
}

TEST_F(CommandsFixture, EnablingFollowsTheTableTheRouterAndTheFocus)
{
    CMainFrame* frame = Frame();
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_NO_HANDLER), 0);
    EXPECT_EQ(Enabled(frame, 40000), 1);  // the router's rule for ids no editor claims
    // An editor's id follows its editor: the menu editor's new menu, then a
    // stand-in that turns one id off.
    EXPECT_EQ(Enabled(frame, 32772), 1);
    {
        SlotRecorder menu(4);
        menu.off = {34145};
        EXPECT_EQ(Enabled(frame, 34145), 0);
        EXPECT_EQ(Enabled(frame, 34146), 1);
    }
    EXPECT_EQ(Enabled(frame, ID_EDIT_UNDO), 0);
    EXPECT_EQ(Enabled(frame, ID_EDIT_UNDO + 1), 0);
    // No focused window of the program: the focus commands are off.
    for (UINT id : {57634u, 57635u, 57637u, 57642u})
        EXPECT_EQ(Enabled(frame, id), 0) << id;
    // No sibling program in its folder: its two commands are off.
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_SIBLING), 0);
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_SIBLING_BURN), 0);
    // Bars are checked while visible.
    Probe bar;
    bar.m_nID = CMainFrame::ID_JOBS_PANE;
    frame->OnCmdMsg(bar.m_nID, CN_UPDATE_COMMAND_UI, &bar, nullptr);
    EXPECT_EQ(bar.enabled, 1);
    EXPECT_EQ(bar.checked, 0);
    bar.m_nID = CMainFrame::ID_TREE_PANE;
    frame->OnCmdMsg(bar.m_nID, CN_UPDATE_COMMAND_UI, &bar, nullptr);
    EXPECT_EQ(bar.checked, 1);
}

TEST_F(CommandsFixture, TheToolsPopupGetsOneEntryPerToolAfterItsFourItems)
{
    for (const std::vector<const char16_t*>& names :
         {std::vector<const char16_t*>{}, {u"Burner"}, {u"One", u"Two", u"Three"}}) {
        SCOPED_TRACE(names.size());
        SetTools(names);
        CExtPopupMenuWnd popup;
        popup.CreatePopupMenu(Frame()->m_hWnd);
        for (UINT id : {32946u, 34067u, 33999u, 32981u})
            popup.ItemInsert(id, -1, u"item");
        Frame()->PrepareToolsMenu(&popup);
        if (names.empty()) {
            EXPECT_EQ(popup.ItemGetCount(), 4);
            continue;
        }
        ASSERT_EQ(popup.ItemGetCount(), int(4 + names.size() + 1));
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(popup.ItemGetCmdID(int(4 + i)), CMainFrame::ID_TOOL_FIRST + UINT(i));
            EXPECT_EQ(popup.ItemGetText(int(4 + i)), CString(names[i]));
        }
        EXPECT_EQ(popup.ItemGetCmdID(int(4 + names.size())), 0u);
    }
    // A popup without the user-tools command is left alone.
    CExtPopupMenuWnd other;
    other.CreatePopupMenu(Frame()->m_hWnd);
    other.ItemInsert(57600, -1, u"New");
    Frame()->PrepareToolsMenu(&other);
    EXPECT_EQ(other.ItemGetCount(), 1);
    SetTools({});
}

TEST_F(CommandsFixture, TheSiblingProgramGetsBurnAndTheProjectFolder)
{
    const QString folder = m_programFolder.path() + "/sibling/";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = m_programFolder.path() + "/sibling-args.txt";
    QFile stub(folder + "Quillowmarsh");
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out
                + "'\n")
                   .toUtf8());
    stub.close();
    stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CRegStore::Instance().SetString(u"Software\\Mirolan\\Quillowmarsh\\Settings", u"BaseDir", FromQString(folder));
    EXPECT_EQ(Enabled(Frame(), CMainFrame::ID_SIBLING_BURN), 1);
    Frame()->SendMessage(WM_COMMAND, CMainFrame::ID_SIBLING_BURN);
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(out) && timer.elapsed() < 10000)
        QThread::msleep(10);
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    CString projectFolder;
    ASSERT_TRUE(CGlobal::Instance().GetProjectFolder(0, projectFolder));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), "/burn\n" + ToQString(projectFolder) + "\n");
    CRegStore::Instance().DeleteKey(u"Software\\Mirolan\\Quillowmarsh", true);
}

TEST_F(CommandsFixture, BuildStopAndTheJobStateWithItsEnabling)
{
    CMainFrame* frame = Frame();
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_BUILD), 1);
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_STOP_BUILD), 0);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
    // The worker now waits for this thread to take its first report.
    ASSERT_EQ(frame->GetJobState(), 1);
    EXPECT_TRUE(frame->GetPane(CMainFrame::ID_JOBS_PANE).IsWindowVisible());
    for (UINT id : {UINT(CMainFrame::ID_BUILD), UINT(ID_FILE_NEW), UINT(ID_FILE_OPEN), 57616u})
        EXPECT_EQ(Enabled(frame, id), 0) << id;
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_STOP_BUILD), 1);
    // A second build while this one runs starts nothing and keeps the list.
    const int rows = frame->GetJobList().GetItemCount();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CLEAR_CACHE_BUILD);
    EXPECT_EQ(frame->GetJobList().GetItemCount(), rows);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_STOP_BUILD);
    EXPECT_EQ(frame->GetJobState(), -1);
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_STOP_BUILD), 0);
    WaitForIdleFrame();
    EXPECT_EQ(frame->GetJobState(), 0);
    EXPECT_TRUE(JobListSays(CLangModule::Get().LoadString(436)));  // cancelled
    EXPECT_EQ(Enabled(frame, CMainFrame::ID_BUILD), 1);
}

TEST_F(CommandsFixture, ABuildThatCannotStartLeavesTheFrameIdle)
{
    // Another run of the task holds it: Start refuses.
    CMainFrame* frame = Frame();
    ASSERT_TRUE(CBuildTask::Instance().Start(frame->GetJobList().m_hWnd));
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
    EXPECT_EQ(frame->GetJobState(), 0);
    CModalResponder::Get().Clear();
    CBuildTask::Instance().Stop(0);
    CBuildTask::Instance().WaitUntilIdle();
    Pump();
}

TEST_F(CommandsFixture, ChangesDuringABuildWarnOncePerBuild)
{
    CMainFrame* frame = Frame();
    CDvdProject& project = Doc()->GetProject();
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        // A change made just before the build (the edit the build command
        // commits) is in the build's copy: its notice, arriving once the
        // build runs, warns of nothing. (Notices are sent here as they
        // arrive; the build may end at any moment once messages are served.)
        project.SetName(u"before");
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_RENAMED, 0);
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
        ASSERT_EQ(frame->GetJobState(), 1);
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        frame->SendMessage(CGlobal::WM_PROJECT_CHANGED(), 1, 0);
        EXPECT_EQ(CModalResponder::Get().Pending(), 1u) << "a change made before the build warned";
        for (int change = 0; change < 3; ++change) {
            project.SetName(u"during");
            CGlobal::Instance().NotifyChange(nullptr, ChangeHint::PROJECT_RENAMED, 0);
            frame->SendMessage(CGlobal::WM_PROJECT_CHANGED(), 1, 0);
        }
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
        EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text,
                  CLangModule::Get().LoadString(226));
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_STOP_BUILD);
        WaitForIdleFrame();
    }
}

TEST_F(CommandsFixture, ClosingDuringABuildAsksAndWaitsForTheWorker)
{
    CMainFrame* frame = Frame();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
    ASSERT_EQ(frame->GetJobState(), 1);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
    frame->SendMessage(WM_CLOSE);
    ASSERT_TRUE(::IsWindow(frame->m_hWnd));
    EXPECT_EQ(frame->GetJobState(), 1);
    EXPECT_TRUE(CBuildTask::Instance().IsRunning());
    // Stopping (-1), then Yes: the window goes only once the worker has ended.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_STOP_BUILD);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(CBuildTask::Instance().IsRunning());
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    CString output;
    CGlobal::Instance().GetFolder(CGlobal::FOLDER_OUTPUT, output);
    EXPECT_TRUE(QDir(ToQString(output)).entryList({"*.part"}, QDir::Files).isEmpty());
}

TEST_F(CommandsFixture, ClosingWhileBuildingWithYesStopsAndWaits)
{
    CMainFrame* frame = Frame();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BUILD);
    ASSERT_EQ(frame->GetJobState(), 1);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(CBuildTask::Instance().IsRunning());
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

TEST_F(CommandsFixture, TheDialogCommandsRunTheirRegisteredActionOnce)
{
    const std::pair<UINT, AppCommand> rows[] = {{CMainFrame::ID_PREFERENCES, AppCommand::Preferences},
                                                {CMainFrame::ID_USER_TOOLS, AppCommand::UserTools},
                                                {CMainFrame::ID_FOLDERS, AppCommand::Folders},
                                                {CMainFrame::ID_CONVERSION_TOOL, AppCommand::ConversionTool},
                                                {CMainFrame::ID_WIZARD, AppCommand::Wizard}};
    for (const auto& [id, command] : rows) {
        SCOPED_TRACE(id);
        std::vector<CWnd*> owners;
        SetAppCommand(command, [&owners](CWnd* frame) { owners.push_back(frame); });
        RouterTap::Log().clear();
        Frame()->SendMessage(WM_COMMAND, id);
        EXPECT_EQ(owners, std::vector<CWnd*>{Frame()});
        EXPECT_TRUE(RouterTap::Log().empty());
        SetAppCommand(command, nullptr);
        Frame()->SendMessage(WM_COMMAND, id);  // nothing registered: nothing happens
        EXPECT_EQ(owners.size(), 1u);
    }
}
