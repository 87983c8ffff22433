// The main frame's commands: its own table with the enabling rules, the
// routing of every other command to the command router, the build control,
// the user tools, closing during a build and commands from later starts.

#include "app/CMainFrame.h"

#include "app/CDlgTipOfDay.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "core/text/CResString.h"
#include "create/pipeline/CBuildTask.h"
#include "model/objects/CDvdProject.h"
#include "model/tools/CTool.h"
#include "platform/kit/CExtCmdManager.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CObList.h"
#include "platform/process/ProcessStart.h"
#include "platform/win/CDialog.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

constexpr UINT kEditorNewMenu = 32772, kEditorNewPlaylist = 32773, kEditorNewTrack = 32774;
constexpr UINT kWarnChangeText = 226, kCloseBuildText = 227, kBuildCaption = 228, kCacheCaption = 380;
constexpr UINT kMixedSystemsText = 884;
constexpr UINT kUndoNamedText = 900, kRedoNamedText = 901;
// The first recent file and the last of the sixteen.
constexpr UINT kRecentFirst = 57616, kRecentLast = 57631;
constexpr UINT kFocusCommands[] = {57634, 57635, 57637, 57642};

bool IsFocusCommand(UINT id)
{
    return id == CMainFrame::ID_FOCUS_EDIT || std::find(std::begin(kFocusCommands), std::end(kFocusCommands), id)
                                                  != std::end(kFocusCommands);
}

// Text being typed keeps cut, copy, paste and select all (menu items and
// keys) for itself: a field, or an editor a window holds inside it (the
// project tree's name editor), where the window would otherwise act on its
// objects.
bool TypingHasFocus()
{
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
           || qobject_cast<QAbstractSpinBox*>(focus);
}

bool IsBarCommand(UINT id)
{
    return id == CMainFrame::ID_MENUBAR || id == CMainFrame::ID_TOOLBAR || id == CMainFrame::ID_TREE_PANE
           || id == CMainFrame::ID_TABS_PANE || id == CMainFrame::ID_JOBS_PANE || id == CMainFrame::ID_PROPERTIES_PANE;
}

// Commands that read or replace the whole project. An edit in progress (a
// name typed without Enter, a text being typed, a drag not ended) is
// committed as an undo step of its own before them; closing, new and open
// commit through the document's save question.
bool ReadsWholeProject(UINT id)
{
    switch (id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_UNDO + 1:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case CMainFrame::ID_BUILD:
    case CMainFrame::ID_CLEAR_CACHE_BUILD:
        return true;
    default:
        return false;
    }
}

CUndoHistory* History()
{
    CGlobalProject* project = CGlobal::Instance().GetProject();
    return project ? &project->GetUndoHistory() : nullptr;
}

}  // namespace

bool CMainFrame::UpdateFromTable(CCmdUI* state)
{
    const UINT id = state->m_nID;
    const bool idle = m_jobState == 0;
    if (id == ID_BUILD || id == ID_FILE_NEW || id == ID_FILE_OPEN || (id >= kRecentFirst && id <= kRecentLast)) {
        state->Enable(idle);
        return true;
    }
    if (id == ID_STOP_BUILD) {
        state->Enable(m_jobState == 1);
        return true;
    }
    if (IsBarCommand(id)) {
        CWnd* bar = id == ID_MENUBAR ? static_cast<CWnd*>(&m_menuBar)
                    : id == ID_TOOLBAR ? static_cast<CWnd*>(&m_toolBar)
                                       : static_cast<CWnd*>(&GetPane(id));
        state->Enable(TRUE);
        state->SetCheck(::IsWindow(bar->m_hWnd) && bar->IsWindowVisible() ? 1 : 0);
        return true;
    }
    if (id == ID_NO_HANDLER) {
        state->Enable(FALSE);
        return true;
    }
    if (id == ID_SIBLING || id == ID_SIBLING_BURN) {
        state->Enable(CGlobal::Instance().FindSiblingProgram(nullptr));
        return true;
    }
    if (IsFocusCommand(id) && id != ID_FOCUS_EDIT) {
        CWnd* focus = CWnd::GetFocus();
        state->m_bEnableChanged = FALSE;
        if (!focus || TypingHasFocus() || !focus->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, state, nullptr)
            || !state->m_bEnableChanged)
            state->Enable(FALSE);
        return true;
    }
    if (id == ID_EDIT_UNDO) {
        CUndoHistory* history = History();
        // Typing not yet taken is a change already: Undo commits it as a
        // step and takes it back, as it does after any earlier change.
        const bool typing = CGlobal::Instance().HasEditInProgress();
        state->Enable(history && (history->CanUndo() || history->HasOwedStep() || typing));
        NameStepItem(state, history && !typing ? history->GetUndoName() : CString());
        return true;
    }
    if (id == ID_EDIT_UNDO + 1) {
        CUndoHistory* history = History();
        state->Enable(history && history->CanRedo());
        NameStepItem(state, history ? history->GetRedoName() : CString());
        return true;
    }
    return false;
}

void CMainFrame::NameStepItem(CCmdUI* state, const CString& name)
{
    if (!state->m_pMenu)
        return;  // a tool bar button keeps its picture
    const bool undo = state->m_nID == ID_EDIT_UNDO;
    CString& plain = m_stepItemTexts[undo ? 0 : 1];
    if (plain.IsEmpty())
        state->m_pMenu->GetMenuString(state->m_nIndex, plain, MF_BYPOSITION);
    if (name.IsEmpty()) {
        state->SetText(plain);
        return;
    }
    CString text;
    text.Format(CResString(undo ? kUndoNamedText : kRedoNamedText), name.GetString());
    // The key shown after the tab stays as the menu gives it.
    if (const int tab = plain.Find(u'\t'); tab >= 0)
        text += plain.Mid(tab);
    state->SetText(text);
}

bool CMainFrame::RunTableCommand(UINT id)
{
    CWnd* router = GetRouter();
    switch (id) {
    case ID_BUILD:
        OnBuild();
        return true;
    case ID_STOP_BUILD:
        OnStopBuild();
        return true;
    case ID_NEW_MENU:
    case ID_NEW_TRACK:
    case ID_NEW_PLAYLIST:
        if (router)
            router->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id == ID_NEW_MENU    ? kEditorNewMenu
                                                             : id == ID_NEW_TRACK ? kEditorNewTrack
                                                                                  : kEditorNewPlaylist),
                                                       0),
                                0);
        return true;
    case ID_HELP_FILE:
        OnHelp();
        return true;
    case ID_RESET_LAYOUT:
        OnResetLayout();
        return true;
    case ID_TIP_OF_DAY:
        OnTipOfDay();
        return true;
    case ID_CLEAR_CACHE_BUILD:
        OnClearCacheAndBuild();
        return true;
    case ID_CLEAR_CACHE:
        OnClearCache();
        return true;
    case ID_SIBLING_BURN:
        OnRunSiblingBurn();
        return true;
    case ID_SIBLING:
        OnRunSibling();
        return true;
    case ID_EDIT_UNDO:
        OnUndo();
        return true;
    case ID_EDIT_UNDO + 1:
        OnRedo();
        return true;
    case ID_PREFERENCES:
        RunAppCommand(AppCommand::Preferences, this);
        return true;
    case ID_USER_TOOLS:
        RunAppCommand(AppCommand::UserTools, this);
        return true;
    case ID_FOLDERS:
        RunAppCommand(AppCommand::Folders, this);
        return true;
    case ID_CONVERSION_TOOL:
        RunAppCommand(AppCommand::ConversionTool, this);
        return true;
    case ID_WIZARD:
        RunAppCommand(AppCommand::Wizard, this);
        return true;
    default:
        break;
    }
    if (IsBarCommand(id)) {
        if (id == ID_MENUBAR || id == ID_TOOLBAR) {
            CWnd& bar = id == ID_MENUBAR ? static_cast<CWnd&>(m_menuBar) : static_cast<CWnd&>(m_toolBar);
            bar.ShowWindow(bar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
            RecalcLayout();
        } else {
            CExtControlBar::ShowControlBar(this, id, !GetPane(id).IsWindowVisible());
        }
        return true;
    }
    if (IsFocusCommand(id)) {
        PostToFocus(id);
        return true;
    }
    return false;
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (!state)
            return FALSE;
        if (!UpdateFromTable(state)) {
            if (m_router.updateCommand)
                m_router.updateCommand(state);
            else
                state->Enable(TRUE);
        }
        return TRUE;
    }
    if (code != CN_COMMAND)
        return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
    if (handlerInfo)
        return TRUE;  // every command has a way to go: the frame, the router or the library
    if (ReadsWholeProject(id))
        CGlobal::Instance().CommitPendingEdit();
    if (id >= ID_TOOL_FIRST && id <= ID_TOOL_LAST)
        OnRunTool(id);
    else if (!RunTableCommand(id)) {
        if (CWnd* router = GetRouter(); router && ::IsWindow(router->m_hWnd))
            router->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    }
    // The library's own maps (view, document, application) come next.
    CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
    return TRUE;
}

void CMainFrame::PostToFocus(UINT id)
{
    if (CWnd* focus = CWnd::GetFocus())
        focus->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

// ---- Undo and redo ------------------------------------------------------------

void CMainFrame::OnUndo()
{
    CUndoHistory* history = History();
    StepTaken(history && history->Undo());
}

void CMainFrame::OnRedo()
{
    CUndoHistory* history = History();
    StepTaken(history && history->Redo());
}

void CMainFrame::StepTaken(bool replaced)
{
    CGlobal& global = CGlobal::Instance();
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    // The project now differs from the saved file and from the copy a
    // running build writes: closing asks to save it, and the build's box
    // says the disc leaves it out. No step of its own is taken.
    if (replaced)
        global.SetModified(true, false);
}

// ---- Build control ------------------------------------------------------------

void CMainFrame::ShowJobPane()
{
    if (m_jobsPane.AutoHideModeGet())
        m_jobsPane.AutoHideModeSet(false);
    else
        CExtControlBar::ShowControlBar(this, ID_JOBS_PANE, true);
}

void CMainFrame::OnBuild()
{
    // A build may also arrive posted (the wizard's finish and build): only
    // an idle frame starts one, so a running build's list is never cleared.
    if (m_jobState != 0 || !ConfirmVideoSystems())
        return;
    StartBuild();
}

bool CMainFrame::ConfirmVideoSystems()
{
    // Every other warning of the check is only listed: this one decides
    // whether the disc plays at all on most players.
    const auto* project = dynamic_cast<const CDvdProject*>(CGlobal::Instance().GetProject());
    const CString mix = project ? project->DescribeMixedSystems() : CString();
    if (mix.IsEmpty())
        return true;
    CString text;
    text.Format(CResString(kMixedSystemsText), mix.GetString());
    return AppMessageBoxEx(this, text, CLangModule::Get().LoadString(kBuildCaption),
                           MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void CMainFrame::StartBuild()
{
    m_jobState = 1;
    m_buildWarning = true;
    ShowJobPane();
    m_jobList.Clear();
    CBuildTask& task = CBuildTask::Instance();
    if (task.Start(m_jobList.m_hWnd)) {
        // The copy is taken: changes from here on are not on the disc.
        m_noticesAtBuild = CGlobal::Instance().GetChangeNoticeCount();
    } else {
        // Nothing started, so no end will come to return the state.
        m_jobState = 0;
        m_buildWarning = false;
        const CString message = task.GetMessageText();
        if (!message.IsEmpty())
            AppMessageBoxEx(this, message, CLangModule::Get().LoadString(kBuildCaption), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CMainFrame::OnStopBuild()
{
    if (m_jobState != 1)
        return;
    m_jobState = -1;
    CBuildTask::Instance().Stop(0);
}

void CMainFrame::OnClearCache()
{
    CBuildTask& task = CBuildTask::Instance();
    if (!task.ClearCache())
        AppMessageBoxEx(this, task.GetMessageText(), CLangModule::Get().LoadString(kCacheCaption),
                        MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnClearCacheAndBuild()
{
    if (m_jobState != 0 || !ConfirmVideoSystems())
        return;
    CBuildTask& task = CBuildTask::Instance();
    if (task.ClearCache())
        StartBuild();
    else
        AppMessageBoxEx(this, task.GetMessageText(), CLangModule::Get().LoadString(kCacheCaption),
                        MB_OK | MB_ICONEXCLAMATION);
}

LRESULT CMainFrame::OnJobFinished(WPARAM, LPARAM)
{
    m_jobState = 0;
    return 0;
}

LRESULT CMainFrame::OnProjectChanged(WPARAM modified, LPARAM)
{
    // Choosing, viewing or playing an object posts a notice too, but leaves
    // the project as the build copied it.
    if (modified && m_jobState == 1 && m_buildWarning
        && CGlobal::Instance().GetChangeNoticeCount() != m_noticesAtBuild) {
        // Cleared first: the box's own loop may deliver the next change.
        m_buildWarning = false;
        AppMessageBoxEx(this, CLangModule::Get().LoadString(kWarnChangeText),
                        CLangModule::Get().LoadString(kBuildCaption), MB_OK | MB_ICONEXCLAMATION);
    }
    UpdateGaugeFromProject();
    return 0;
}

void CMainFrame::OnClose()
{
    if (m_jobState != 0) {
        if (AppMessageBoxEx(this, CLangModule::Get().LoadString(kCloseBuildText),
                            CLangModule::Get().LoadString(kBuildCaption), MB_YESNO | MB_ICONEXCLAMATION)
            != IDYES)
            return;
        // The worker writes to the job list and the output folder: it is
        // stopped and waited for, whatever the state, before anything goes.
        CBuildTask& task = CBuildTask::Instance();
        task.Stop(0);
        task.WaitUntilIdle();
        m_jobState = 0;
    }
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->SaveModified())
        return;
    DestroyWindow();
}

// ---- Help, tools and the other program ----------------------------------------

void CMainFrame::OnHelp()
{
    CString path;
    if (CGlobal::Instance().GetFilePath(CGlobal::FILE_HELP, path))
        ShellExecuteW(path, {}, nullptr);  // a missing help file is not reported
}

void CMainFrame::OnTipOfDay()
{
    // Asked for, the tip shows whatever the start-up choice says; the view
    // offers it at start-up only while that choice is on.
    CDlgTipOfDay dialog(nullptr);
    dialog.DoModal();
}

void CMainFrame::OnRunTool(UINT id)
{
    CObList* tools = CGlobal::Instance().GetToolList();
    if (!tools)
        return;
    const INT_PTR index = INT_PTR(id - ID_TOOL_FIRST);
    if (index < 0 || index >= tools->GetCount())
        return;
    POSITION pos = tools->FindIndex(index);
    if (auto* tool = dynamic_cast<CTool*>(pos ? tools->GetAt(pos) : nullptr))
        tool->Run();
}

void CMainFrame::OnRunSiblingBurn()
{
    CString program;
    if (!CGlobal::Instance().FindSiblingProgram(&program))
        return;
    CTool tool;
    tool.SetCommand(program);
    tool.SetArguments(u"/burn $PROJDIR");
    tool.Run();
}

void CMainFrame::OnRunSibling()
{
    CString program;
    if (!CGlobal::Instance().FindSiblingProgram(&program))
        return;
    CTool tool;
    tool.SetCommand(program);
    tool.Run();
}

LRESULT CMainFrame::OnPrepareMenu(WPARAM wParam, LPARAM)
{
    auto* popup = reinterpret_cast<CExtPopupMenuWnd*>(wParam);
    PrepareRecentFiles(popup);
    PrepareToolsMenu(popup);
    return 0;
}

void CMainFrame::PrepareRecentFiles(CExtPopupMenuWnd* popup)
{
    CWinApp* app = AfxGetApp();
    if (!popup || !app || app->GetRecentFiles().empty())
        return;
    int exit = -1;
    bool isFile = false;
    for (int i = 0; i < popup->ItemGetCount(); ++i) {
        isFile = isFile || popup->ItemGetCmdID(i) == ID_FILE_NEW;
        if (popup->ItemGetCmdID(i) == ID_APP_EXIT)
            exit = i;
    }
    if (!isFile)
        return;
    int at = exit < 0 ? popup->ItemGetCount() : exit;
    const std::vector<CString>& recent = app->GetRecentFiles();
    for (std::size_t i = 0; i < recent.size() && i < 16; ++i) {
        CString text;
        text.Format(u"&%d %s", int(i + 1), static_cast<LPCTSTR>(recent[i]));
        popup->ItemInsert(kRecentFirst + UINT(i), at, text);
        popup->ItemSetEnabled(at, m_jobState == 0);
        ++at;
    }
    popup->ItemInsert(0, at);
}

void CMainFrame::PrepareToolsMenu(CExtPopupMenuWnd* popup)
{
    if (!popup)
        return;
    bool holdsTools = false;
    for (int i = 0; i < popup->ItemGetCount(); ++i)
        holdsTools = holdsTools || popup->ItemGetCmdID(i) == ID_USER_TOOLS;
    if (!holdsTools)
        return;
    CObList* tools = CGlobal::Instance().GetToolList();
    if (!tools || tools->IsEmpty())
        return;
    const CString profile = AfxGetApp() ? AfxGetApp()->m_strAppName : CString();
    UINT id = ID_TOOL_FIRST;
    for (POSITION pos = tools->GetHeadPosition(); pos && id <= ID_TOOL_LAST; ++id) {
        auto* tool = dynamic_cast<CTool*>(tools->GetNext(pos));
        const CString name = tool ? tool->GetName() : CString();
        if (CExtCmdItem* item = g_CmdManager->CmdAllocPtr(profile, id))
            item->m_sMenuText = name;
        popup->ItemInsert(id, int(id - ID_FOCUS_EDIT), name);
    }
    popup->ItemInsert(0, int(id - ID_TOOL_FIRST) + 4);
}

// ---- Commands from later starts -----------------------------------------------

BOOL CMainFrame::OnDdeExecute(const CString& command)
{
    if (!IsShellCommandAccepted(command))
        return FALSE;
    // Acknowledged at once; the open follows, so a save question never
    // keeps the later start waiting. While a modal window is open (file
    // dialogs leave the frame enabled), a build runs or a drag is under way
    // the document waits for it to end (CWinApp::OnDDECommand): the project
    // is not replaced under what the user is doing.
    PostMessage(WM_SHELL_OPEN, 0, reinterpret_cast<LPARAM>(new CString(command)));
    return TRUE;
}

LRESULT CMainFrame::OnShellOpen(WPARAM, LPARAM lParam)
{
    std::unique_ptr<CString> command(reinterpret_cast<CString*>(lParam));
    if (!command)
        return 0;
    // Coming inside a modal loop (a box the open of an earlier handed
    // document shows, a dialog opened since), the document waits there.
    if (CWinApp* app = AfxGetApp()) {
        std::u16string text(static_cast<LPCTSTR>(*command));
        app->OnDDECommand(text.data());
    }
    return 0;
}
