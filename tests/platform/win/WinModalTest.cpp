// The modal responder: scripted answers return, missing ones fail and
// cancel at once, modal loops serve other threads' sends, and dialogs take
// Enter, Esc and Tab.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/d3d8/D3DX8.h"
#include "platform/win/CDialog.h"
#include "platform/win/CFileDialog.h"
#include "platform/win/CMenu.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinClipboard.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// What a worker sends the job list, as a build's progress report would.
constexpr UINT kWorkerMessage = WM_USER + 300;

struct ModalFixture : ::testing::Test {
    std::vector<std::string> failures;
    void SetUp() override
    {
        CModalResponder::Get().SetTestMode(true);
        CModalResponder::Get().SetFailureHook([this](const std::string& what) { failures.push_back(what); });
    }
    void TearDown() override
    {
        EXPECT_EQ(CModalResponder::Get().Clear(), 0u) << "every loaded answer was used";
        CModalResponder::Get().SetFailureHook(nullptr);
    }
};

// Collects the "Button" children of the next window created, as a
// restyling hook does on WM_INITDIALOG.
class ButtonCollector : public CWnd {
public:
    std::vector<int> ids;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (message == WM_INITDIALOG) {
            for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                TCHAR name[10];
                child->GetClassName(name, 10);
                if (CString(name).CompareNoCase(u"Button") == 0)
                    ids.push_back(child->GetDlgCtrlID());
            }
        }
        return result;
    }
};

TEST_F(ModalFixture, ScriptedMessageBoxAnswersWithItsButtonsSeenByTheCreateHook)
{
    ButtonCollector hook;
    CWnd::HookWindowCreate(&hook);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
    EXPECT_EQ(MessageBox(nullptr, u"Save changes?", u"Title", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(hook.ids, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
    EXPECT_EQ(seen.text, CString(u"Save changes?"));
    EXPECT_EQ(seen.caption, CString(u"Title"));
    EXPECT_TRUE(failures.empty());
    // The next window is not caught.
    CWnd after;
    ASSERT_TRUE(after.CreateEx(0, nullptr, u"after", WS_POPUP, RECT{0, 0, 5, 5}, nullptr, 0));
    EXPECT_EQ(CWnd::FromHandle(after.m_hWnd), &after);
}

TEST_F(ModalFixture, MissingAnswerFailsAndCancelsAtOnce)
{
    EXPECT_EQ(AfxMessageBox(u"No answer", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("No answer"), std::string::npos);
    CDialog dialog(11);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(failures.size(), 2u);
    // An answer of another kind is not taken for this call.
    CModalResponder::Get().LoadFolder(u"/tmp");
    EXPECT_EQ(AfxMessageBox(u"Wrong kind"), IDOK) << "a box without Cancel answers OK";
    EXPECT_EQ(failures.size(), 3u);
    CModalResponder::Get().Clear();
}

// A dialog whose OK button counts, and a window a worker sends to.
class CountingDialog : public CDialog {
public:
    CountingDialog() : CDialog(377) {}
    int oks = 0;
    CButton ok, cancel;
    CEdit edit;

protected:
    void CreateControls() override
    {
        edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{5, 5, 100, 25}, this, 100);
        ok.Create(u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{5, 40, 60, 60}, this, IDOK);
        cancel.Create(u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{70, 40, 130, 60}, this, IDCANCEL);
    }
    void OnOK() override
    {
        ++oks;
        CDialog::OnOK();
    }
};

TEST_F(ModalFixture, WorkerSendIsServedDuringAScriptedDialog)
{
    LoggingWnd target;
    std::vector<LoggedMessage> log;
    target.log = &log;
    target.handler = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != kWorkerMessage)
            return false;
        *result = 42;
        return true;
    };
    ASSERT_TRUE(target.CreateEx(0, nullptr, u"job list", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    std::thread worker;
    LRESULT answer = 0;
    CountingDialog dialog;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* shown) {
        const HWND dialogWindow = shown->m_hWnd;
        const HWND targetWindow = target.m_hWnd;
        worker = std::thread([&answer, dialogWindow, targetWindow] {
            answer = ::SendMessage(targetWindow, kWorkerMessage, 0, 0);
            ::PostMessage(dialogWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(dialog.oks, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(ModalFixture, DialogKeysEnterEscapeAndTab)
{
    struct Row {
        const char* name;
        Qt::Key key;
        INT_PTR result;
        int oks;
    };
    const Row rows[] = {{"enter runs the default button", Qt::Key_Return, IDOK, 1},
                        {"escape cancels", Qt::Key_Escape, IDCANCEL, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountingDialog dialog;
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd*) {
            QWidget* edit = WinHost::FromWnd(&dialog.edit)->Widget();
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(CWnd::GetFocus(), &dialog.ok) << "Tab goes to the next tab stop";
            QTest::keyClick(edit, row.key);
        });
        EXPECT_EQ(dialog.DoModal(), row.result);
        EXPECT_EQ(dialog.oks, row.oks);
    }
}

// A message box takes the underlined letter of a button without Alt, as
// users of the platform's boxes type Y or N; other letters press nothing.
TEST_F(ModalFixture, MessageBoxButtonsAnswerTheirLetterAlone)
{
    struct Row {
        UINT type;
        std::vector<Qt::Key> keys;
        int result;
    };
    const Row rows[] = {{MB_YESNO, {Qt::Key_Y}, IDYES},
                        {MB_YESNO, {Qt::Key_N}, IDNO},
                        {MB_YESNOCANCEL | MB_DEFBUTTON3, {Qt::Key_N}, IDNO},
                        {MB_RETRYCANCEL, {Qt::Key_R}, IDRETRY},
                        {MB_YESNO, {Qt::Key_Q, Qt::Key_5, Qt::Key_N}, IDNO},
                        {MB_YESNOCANCEL, {Qt::Key_C, Qt::Key_Escape}, IDCANCEL},
                        {MB_YESNO | MB_DEFBUTTON1, {Qt::Key_Escape}, IDNO}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        SCOPED_TRACE(row.keys.front());
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::MessageBox, [&](CWnd*) {
            for (Qt::Key key : row.keys) {
                CWnd* focus = CWnd::GetFocus();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(WinHost::FromWnd(focus)->Widget(), key);
            }
        });
        EXPECT_EQ(MessageBox(nullptr, u"Go on?", u"Title", row.type), row.result);
    }
}

// A message box is a dialog without minimise and maximise buttons; its title
// bar has a close box only where closing has an answer (Cancel, else No, else
// the one OK). In a box without one, Esc and the window manager's close do
// nothing.
TEST_F(ModalFixture, AMessageBoxClosesOnlyWhereClosingHasAnAnswer)
{
    const struct {
        UINT type;
        bool closes;
        int result;  // closed, or else its last button pressed
    } rows[] = {{MB_OK, true, IDOK},
                {MB_OKCANCEL, true, IDCANCEL},
                {MB_YESNOCANCEL, true, IDCANCEL},
                {MB_YESNO, true, IDNO},
                {MB_ABORTRETRYIGNORE, false, IDIGNORE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::MessageBox, [&](CWnd* box) {
            const QWidget* widget = WinHost::FromWnd(box)->Widget();
            EXPECT_EQ(widget->windowType(), Qt::Dialog);
            EXPECT_EQ(bool(widget->windowFlags() & Qt::WindowCloseButtonHint), row.closes);
            EXPECT_FALSE(widget->windowFlags() & Qt::WindowMinMaxButtonsHint);
            box->SendMessage(WM_CLOSE, 0, 0);
            if (row.closes)
                return;
            QTest::keyClick(WinHost::FromWnd(CWnd::GetFocus())->Widget(), Qt::Key_Escape);
            ASSERT_TRUE(::IsWindowVisible(box->m_hWnd)) << "the box stays";
            box->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(row.result), BN_CLICKED), 0);
        });
        EXPECT_EQ(MessageBox(nullptr, u"Go on?", u"Title", row.type), row.result);
    }
}

// A box opened without an owner while a dialog is open belongs to the dialog,
// which takes no input until the box is answered. Keys typed in the box are
// the box's, also when a create hook has subclassed it as the application's
// restyling hook does: Esc answers No and leaves the dialog open.
TEST_F(ModalFixture, ABoxOpenedFromADialogBelongsToItAndTakesItsOwnKeys)
{
    CountingDialog dialog;
    int answer = 0;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* shown) {
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::MessageBox, [&](CWnd* box) {
            EXPECT_EQ(box->GetParent(), shown);
            EXPECT_FALSE(shown->IsWindowEnabled()) << "the dialog under the box";
            QTest::keyClick(WinHost::FromWnd(CWnd::GetFocus())->Widget(), Qt::Key_Escape);
        });
        ButtonCollector hook;
        CWnd::HookWindowCreate(&hook);
        answer = MessageBox(nullptr, u"Go on?", u"Title", MB_YESNO | MB_ICONQUESTION);
        EXPECT_TRUE(shown->IsWindowEnabled()) << "the dialog once the box is answered";
        shown->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << "the dialog stayed open under the box";
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(dialog.oks, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(ModalFixture, TraceBoxShowsAMessageBoxOnTheInterfaceThread)
{
    WinHost::InstallRenderingHooks();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    DXTraceW("view.cpp", 12, -1, u"Present failed", TRUE);
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
    EXPECT_NE(seen.text.Find(u"Present failed"), -1);
    EXPECT_TRUE(failures.empty());
}

// Each kind of modal call runs as a modal loop, the nested box of a driven
// dialog as a second one; in test mode the failure of an unanswered call is
// seen inside it.
TEST_F(ModalFixture, EveryModalCallIsAModalLoopWhileItRuns)
{
    std::vector<int> depths;
    CModalResponder::Get().SetFailureHook([&](const std::string&) { depths.push_back(CModalLoop::Depth()); });
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, RECT{0, 0, 5, 5}, nullptr, 0));
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"message box", [] { AfxMessageBox(u"Go on?", MB_OKCANCEL); }},
        {"dialog", [] { CDialog(11).DoModal(); }},
        {"save dialog", [] { CFileDialog(FALSE).DoModal(); }},
        {"folder dialog",
         [] {
             BROWSEINFO info{};
             SHBrowseForFolder(&info);
         }},
        {"page setup", [] { CPageSetupDialog().DoModal(); }},
        {"popup menu",
         [&owner] {
             CMenu menu;
             menu.CreatePopupMenu();
             menu.AppendMenu(MF_STRING, 100, u"Item");
             menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner);
         }},
        {"drag loop", [] { COleDataSource().DoDragDrop(); }},
    };
    for (const auto& [name, call] : calls) {
        depths.clear();
        call();
        EXPECT_EQ(depths, std::vector<int>{1}) << name;
        EXPECT_EQ(CModalLoop::Depth(), 0) << name << " ended";
    }
    depths.clear();
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* shown) {
        depths.push_back(CModalLoop::Depth());
        AfxMessageBox(u"Inside", MB_OKCANCEL);
        shown->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    CDialog(11).DoModal();
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_EQ(CModalLoop::Depth(), 0);
}

}  // namespace
