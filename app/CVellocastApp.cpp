#include "app/CVellocastApp.h"

#include "app/AppRoles.h"
#include "app/CDlgAbout.h"
#include "app/CMainFrame.h"
#include "app/CVellocastDoc.h"
#include "app/CVellocastView.h"
#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/state/CGlobal.h"
#include "core/state/ChangeHints.h"
#include "create/pipeline/CBuildTask.h"
#include "create/pipeline/CMediaFilesReadAgain.h"
#include "model/objects/ModelClasses.h"
#include "platform/d3d8/D3D8.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CDialog.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinKeys.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/CDlgProgress.h"
#include "ui/shell/DropHandlers.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>

namespace {

std::atomic<bool> g_failOle{false};

// The theme's pane background and the colour beside it.
constexpr COLORREF kThemeBackground = RGB(246, 246, 246);
constexpr COLORREF kThemeBeside = RGB(221, 221, 221);

// The desktop entry's comment and the program's own icon.
constexpr UINT kDesktopCommentText = 660;
constexpr UINT kProgramIcon = 22;

}  // namespace

BEGIN_MESSAGE_MAP(CVellocastApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CVellocastApp::CVellocastApp() = default;

void CVellocastApp::TestFailOle(bool fail)
{
    g_failOle = fail;
}

BOOL CheckDirect3D()
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) {
        AppMessageBoxId(CVellocastApp::kNoDirect3DText, MB_OK);
        return FALSE;
    }
    BOOL ok = TRUE;
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        AppMessageBoxId(CVellocastApp::kNoDisplayModeText, MB_OK);
        ok = FALSE;
    } else if (FAILED(d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, mode.Format, TRUE))) {
        AppMessageBoxId(CVellocastApp::kNoHalDeviceText, MB_OK);
        ok = FALSE;
    }
    d3d->Release();
    return ok;
}

void PrepareApplicationServices()
{
    RegisterModelClasses();
    CAssetManager::Instance();
    RegisterAppMessageBox();
    RegisterDropHandlers();
    RegisterShellJobRunners();
    CGlobal::Instance().SetThemeColors(kThemeBackground, kThemeBeside);
    CBuildTask::Instance();
    RegisterAppRoles();
    // Typing in any field tells the windows above it, from its first key.
    SetEditTypingHook(&CGlobal::NoteTyping);
}

BOOL CVellocastApp::InitInstance()
{
    // A save that meets the file-size limit fails and is reported; it must
    // not end the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // The library's start: the language module first, so every text by id
    // comes from it; then the title that names captions and settings.
    if (!CLangModule::Get().IsLoaded())
        CLangModule::Get().Load();
    const CString title = CLangModule::Get().LoadString(0xE000);
    if (!title.IsEmpty()) {
        m_strAppName = title;
        AfxSetAppName(title);
        CGlobal::Instance().SetApplicationTitle(title);
    }

    if (g_failOle) {
        AfxMessageBox(CLangModule::Get().LoadString(kOleFailedText), MB_OK);
        return FALSE;
    }

    SetRegistryKey(u"Mirolan");
    LoadStdProfileSettings(4);

    CGlobal& global = CGlobal::Instance();
    if (const CString folder = global.GetProgramFolder(); !folder.IsEmpty())
        global.SetSetting(CGlobal::SETTING_BASEDIR, folder);

    if (!CheckDirect3D())
        return FALSE;

    PrepareApplicationServices();
    AddDocTemplate(new CSingleDocTemplate(kTemplateId, RUNTIME_CLASS(CVellocastDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CVellocastView)));

    CCommandLineInfo commandLine;
    if (m_ownArguments) {
        for (std::size_t i = 0; i < m_arguments.size(); ++i) {
            const bool flag = m_arguments[i].GetLength() > 0 && m_arguments[i][0] == u'-';
            commandLine.ParseParam(flag ? m_arguments[i].Mid(1) : m_arguments[i], flag, i + 1 == m_arguments.size());
        }
    } else {
        ParseCommandLine(commandLine);
    }
    CString path;
    if (commandLine.m_nShellCommand == CCommandLineInfo::FileOpen)
        path = FromQString(QFileInfo(ToQString(commandLine.m_strFileName)).absoluteFilePath());
    // A running copy is asked first and takes the file; only when nobody
    // answers does this start become the one that listens.
    if (!path.IsEmpty()) {
        switch (AfxHandOverToRunningInstanceEx(ShellOpenServerName(), MakeShellOpenCommand(path))) {
        case 1:
            m_nInitExitCode = 0;
            return FALSE;
        case 0:
            return FALSE;
        default:
            break;
        }
    }
    EnableShellOpen();
    m_strDesktopComment = CLangModule::Get().LoadString(kDesktopCommentText);
    m_strDesktopCategories = u"AudioVideo;Video;DiscBurning;";
    m_nDesktopIconId = kProgramIcon;
    RegisterShellFileTypes(TRUE);

    if (path.IsEmpty()) {
        OnFileNew();
        if (!m_pMainWnd)
            return FALSE;
    } else if (!OpenDocumentFile(path)) {
        // The library's message has been shown; the program ends rather
        // than show an empty project in place of the one asked for.
        return FALSE;
    }
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame)
        return FALSE;
    frame->ActivateFrame(SW_SHOW);
    return TRUE;
}

int CVellocastApp::ExitInstance()
{
    CGlobal::Instance().ReleaseToolList();
    return CWinApp::ExitInstance();
}

namespace {

// A decoder nobody used for this long is closed: its file is let go (a
// removable disk can be taken out) and its threads and pictures freed.
constexpr auto kDecoderIdle = std::chrono::seconds(5);
// How often the idle pass looks for media changed on disk: a status read of
// each file the program has read.
constexpr auto kMediaLook = std::chrono::seconds(1);
// How long a changed file must stay as it is between looks before it is read
// again: another program writing a large video over one of the project's
// would otherwise have it indexed from the start at every look.
constexpr auto kMediaSettle = std::chrono::seconds(2);

// Whether the user is in the middle of something the project must hold
// still for: a build (or its stop) under way, or a mouse button held (a drag
// in an editor, a button pressed).
bool BuildOrDragUnderWay()
{
    if (CBuildTask::Instance().IsRunning())
        return true;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()); frame && frame->GetJobState() != 0)
        return true;
    return ::GetCapture() != nullptr || ::GetKeyState(VK_LBUTTON) < 0 || ::GetKeyState(VK_RBUTTON) < 0;
}

}  // namespace

bool CVellocastApp::MayOpenHandedDocument() const
{
    return CWinApp::MayOpenHandedDocument() && !BuildOrDragUnderWay();
}

BOOL CVellocastApp::OnIdle(LONG count)
{
    const BOOL more = CWinApp::OnIdle(count);
    // Decoders a still picture or a stopped preview left open.
    if (count == 0) {
        CAssetMpeg::CloseIdleDecoders(kDecoderIdle, std::chrono::steady_clock::now());
        ArmDecoderTimer();
        ReadChangedMedia();
    }
    return more;
}

void CVellocastApp::ReadChangedMedia()
{
    // A file another program wrote while this one was open is read again at
    // the first pause after the user comes back once it has stayed as it is
    // for a moment, so an editor, a page or the preview shows it as it is
    // now; while it is still being written they show what was read before.
    // A running build reads the files it took at its start; the look waits
    // for its end. A drag (a button held)
    // goes on with what it began with; the look waits for its end too.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_mediaLook < kMediaLook || BuildOrDragUnderWay())
        return;
    m_mediaLook = now;
    CAssetManager& assets = CAssetManager::Instance();
    // The field the user is in keeps its caret and what is chosen in it,
    // whatever the windows refilled around it.
    const CKeepFocusedEditPlace place;
    std::vector<CAsset*> readAgain;
    std::vector<CAsset*> gone;
    const int changed = assets.ReadChangedAssets(&readAgain, &gone, kMediaSettle, now);
    // A file that comes back is drawn and measured again, as a fresh start
    // would: the files gone (and the menu pictures missing since the project
    // was read) are remembered, and one that is there again at a later look
    // is shown anew. A file that is there but does not load is not tried
    // again until it has gone and come back.
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    const auto remember = [this](const CAssetToken& token) {
        if (!token.IsEmpty() && std::find(m_absentMedia.begin(), m_absentMedia.end(), token) == m_absentMedia.end())
            m_absentMedia.push_back(token);
    };
    std::vector<CAssetToken> returned;
    for (auto it = m_absentMedia.begin(); it != m_absentMedia.end();) {
        if (CPathString(assets.ExpectedPath(*it)).FileExists()) {
            returned.push_back(*it);
            it = m_absentMedia.erase(it);
        } else {
            ++it;
        }
    }
    // Those this look let go, and those a build's start or a dialog let go
    // since the last look: the views were told of each, so each is watched.
    for (const CAssetToken& token : assets.TakeGoneTokens())
        remember(token);
    if (project)
        for (const CAssetToken& token : CMediaFilesReadAgain::GoneSourceFiles(*project))
            if (!CPathString(assets.ExpectedPath(token)).FileExists())
                remember(token);
    if (changed == 0 && returned.empty())
        return;
    // Only what is made from those files is shown anew (a gone one as a
    // fresh start shows it); the project, the selection and typing not yet
    // committed stay as they are.
    const CMediaFilesReadAgain files(readAgain, gone, returned);
    if (project) {
        files.ForgetGoneSources(*project);
        files.ReviveReturnedSources(*project);
    }
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MEDIA_READ_AGAIN, files.AsParameter());
}

void CVellocastApp::ArmDecoderTimer()
{
    // No input need come for a decoder left open to close: a timer wakes the
    // program when the first one falls due. One timer at a time; a decoder
    // used meanwhile is simply looked at again when it fires.
    std::chrono::steady_clock::time_point due;
    if (m_decoderTimer || !CAssetMpeg::NextIdleClose(kDecoderIdle, due))
        return;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    // A little after the due time, so the close never finds the decoder a
    // hair short of idle.
    const UINT wait_ms = UINT(std::clamp<long long>(wait.count(), 0, kDecoderIdle / std::chrono::milliseconds(1))) + 50;
    m_decoderTimer = ::SetTimer(nullptr, 0, wait_ms, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        auto* app = dynamic_cast<CVellocastApp*>(AfxGetApp());
        if (app && app->m_decoderTimer == id)
            app->m_decoderTimer = 0;
        // The idle pass that follows this wake-up arms the timer again while
        // decoders stay open.
        CAssetMpeg::CloseIdleDecoders(kDecoderIdle, std::chrono::steady_clock::now());
    });
}

BOOL CVellocastApp::OnShellCommand(const CString& command)
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    // Handed over as the program ends: it waits, and goes to the next start.
    if ((!frame || !::IsWindow(frame->m_hWnd)) && IsEnding())
        return IsShellCommandAccepted(command) && CWinApp::OnShellCommand(command);
    if (!frame || !::IsWindow(frame->m_hWnd))
        return FALSE;
    return frame->OnDdeExecute(command);
}

void CVellocastApp::OnAppAbout()
{
    CDlgAbout about(377, nullptr, nullptr);
    about.DoModal();
}
