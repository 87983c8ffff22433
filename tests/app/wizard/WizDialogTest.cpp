// The wizard dialog as a user goes through it: the page list and the
// buttons, the tracks page's fields, the previews after a run of resizes,
// and Finish (staying open on a refusal, closing and asking the main window
// to build when told).

#include "tests/ui/shell/DropTestSupport.h"

#include "app/CDlgWizProj.h"
#include "core/text/CResString.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/win/CWinApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

using droptest::SuiteMedia;

// The main window as the wizard sees it: it records the commands it gets.
class RecordingFrame : public CWnd {
public:
    std::vector<UINT> commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class WizDialogTest : public droptest::DropTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fixtures::RunCommandsTogether(
            {SuiteMedia::VideoCommand(1, "a.mpg"), SuiteMedia::VideoCommand(1, "b.mpg"), SuiteMedia::VideoCommand(0, "c.mpg")}));
    }
    static void Serve(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
    }
    // Serves the queue until done() holds or the time is up (a slow build
    // or a loaded machine may take far longer than the page's delay).
    template <class Done>
    static bool ServeUntil(Done done, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return done();
    }
    static void Press(CWnd& wnd, UINT id) { wnd.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0); }
    static CString TextOf(CWnd* wnd)
    {
        CString text;
        wnd->GetWindowText(text);
        return text;
    }
    static CRect ClientRectIn(CWnd& parent, CWnd* child)
    {
        CRect r;
        child->GetWindowRect(&r);
        parent.ScreenToClient(&r);
        return r;
    }
    /// Runs the wizard with the driver; its result.
    static INT_PTR Run(std::function<void(CDlgWizProj&)> driver)
    {
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog,
                                          [driver](CWnd* d) { driver(*static_cast<CDlgWizProj*>(d)); });
        CDlgWizProj wizard(nullptr);
        return wizard.DoModal();
    }
    /// The Add button with these files chosen.
    static void AddFiles(CDlgWizProj& wizard, const std::vector<std::string>& names)
    {
        std::vector<CString> paths;
        for (const std::string& name : names)
            paths.push_back(assettest::U(SuiteMedia::Path(name)));
        CModalResponder::Get().LoadPaths(paths);
        Press(wizard.GetTracksPage(), CWizProjTracksPage::ID_ADD);
    }
};

TEST_F(WizDialogTest, PagesFollowTheListBackAndNext)
{
    const INT_PTR result = Run([&](CDlgWizProj& wizard) {
        CCtrlMenuListBox& list = wizard.GetPageList();
        const UINT texts[] = {551, 552, 561, 562, 553};
        ASSERT_EQ(list.GetCount(), 5);
        const CRect area = ClientRectIn(wizard, wizard.GetDlgItem(CDlgWizProj::ID_PAGE_AREA));
        for (int i = 0; i < 5; ++i) {
            ASSERT_NE(list.GetItem(i), nullptr);
            EXPECT_EQ(list.GetItem(i)->text, CResString(texts[i]));
            EXPECT_NE(list.GetItem(i)->icon, nullptr) << i;
            // Every page fills the page area.
            CWnd* page = CWnd::FromHandle(list.GetItem(i)->window);
            EXPECT_EQ(ClientRectIn(wizard, page), area) << i;
            CString name;
            page->GetWindowText(name);
            EXPECT_EQ(name, CString(u"CDlgWizProjPg"));
        }
        CWnd* next = wizard.GetDlgItem(CDlgWizProj::ID_NEXT);
        EXPECT_EQ(wizard.GetShownPage(), 0);
        EXPECT_EQ(list.GetCurSel(), 0);
        Press(wizard, CDlgWizProj::ID_BACK);  // nothing before the first
        EXPECT_EQ(wizard.GetShownPage(), 0);
        for (int i = 1; i < 5; ++i) {
            Press(wizard, CDlgWizProj::ID_NEXT);
            EXPECT_EQ(wizard.GetShownPage(), i);
            EXPECT_EQ(list.GetCurSel(), i);
            EXPECT_EQ(TextOf(next), CResString(i == 4 ? 599 : 598));
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(CWnd::FromHandle(list.GetItem(j)->window)->IsWindowVisible(), j == i) << i << j;
        }
        Press(wizard, CDlgWizProj::ID_BACK);
        EXPECT_EQ(wizard.GetShownPage(), 3);
        EXPECT_EQ(TextOf(next), CResString(598));
        // A click in the list shows its page.
        list.SetCurSel(1);
        wizard.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgWizProj::ID_PAGE_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list.m_hWnd));
        EXPECT_EQ(wizard.GetShownPage(), 1);
        Press(wizard, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(project.GetTrackCount(), 0);

    // Enter in a field (the dialog's OK) closes nothing: a modeless wizard
    // would hide if it did.
    CDlgWizProj wizard(nullptr);
    ASSERT_TRUE(wizard.Create(CDlgWizProj::kTemplate, nullptr));
    Press(wizard, IDOK);
    EXPECT_TRUE(wizard.IsWindowVisible());
}

TEST_F(WizDialogTest, TheTracksPageKeepsEachEntrysChapterRule)
{
    Run([&](CDlgWizProj& wizard) {
        CWizProjTracksPage& page = wizard.GetTracksPage();
        wizard.ShowPage(CDlgWizProj::PAGE_TRACKS);
        AddFiles(wizard, {"a.mpg", "b.mpg", "c.mpg"});
        WizProjSettings& settings = wizard.GetSettings();
        ASSERT_EQ(settings.tracks.size(), 3u);
        EXPECT_EQ(page.GetList().GetItemCount(), 3);
        EXPECT_EQ(TextOf(page.GetDlgItem(CWizProjTracksPage::ID_COUNT_LINE)), [] {
            CString line;
            line.Format(CResString(557), 3);
            return line;
        }());
        // The last file added is shown; a file without audio has no audio path.
        EXPECT_EQ(page.GetShownEntry(), settings.tracks[2].get());
        EXPECT_TRUE(settings.tracks[2]->audioPath.IsEmpty());
        EXPECT_EQ(settings.tracks[0]->audioPath, settings.tracks[0]->videoPath);

        auto* countMode = static_cast<CButton*>(page.GetDlgItem(CWizProjTracksPage::ID_COUNT_MODE));
        auto* intervalMode = static_cast<CButton*>(page.GetDlgItem(CWizProjTracksPage::ID_INTERVAL_MODE));
        const auto enter = [&page](CWnd& field) {
            page.SendMessage(CCtrlEdit::EditEnterMessage(), 13, LPARAM(field.GetDlgCtrlID()));
        };
        // Entry 0: interval mode with 0.2 seconds; entry 1: count mode, 5 marks.
        page.GetList().SelectItem(0);
        ASSERT_EQ(page.GetShownEntry(), settings.tracks[0].get());
        intervalMode->SetCheck(1);
        countMode->SetCheck(0);
        Press(page, CWizProjTracksPage::ID_INTERVAL_MODE);
        page.GetIntervalField().SetText(u"0.2");
        enter(page.GetIntervalField());
        EXPECT_DOUBLE_EQ(settings.tracks[0]->chapterInterval, 0.2);
        page.GetList().SelectItem(1);
        page.GetChapterField().SetText(u"0");
        enter(page.GetChapterField());  // out of range: 1
        EXPECT_EQ(page.GetChapterField().GetIntValue(), 1);
        page.GetChapterField().SetText(u"5");
        page.GetList().SelectItem(0);  // leaving the entry stores the field
        EXPECT_EQ(settings.tracks[1]->chapterCount, 5);
        EXPECT_DOUBLE_EQ(settings.tracks[1]->chapterInterval, 0.0);
        // Entry 0 shown again: the interval it kept.
        EXPECT_EQ(intervalMode->GetCheck(), 1);
        EXPECT_DOUBLE_EQ(page.GetIntervalField().GetValue(), 0.2);
        // Count mode stores 0; shown again, the field reads 300.
        intervalMode->SetCheck(0);
        countMode->SetCheck(1);
        Press(page, CWizProjTracksPage::ID_COUNT_MODE);
        EXPECT_DOUBLE_EQ(settings.tracks[0]->chapterInterval, 0.0);
        page.GetList().SelectItem(2);
        page.GetList().SelectItem(0);
        EXPECT_EQ(countMode->GetCheck(), 1);
        EXPECT_DOUBLE_EQ(page.GetIntervalField().GetValue(), 300.0);

        // Down, up and remove keep both lists in step.
        WizProjTrack* first = settings.tracks[0].get();
        Press(page, CWizProjTracksPage::ID_DOWN);
        EXPECT_EQ(settings.tracks[1].get(), first);
        EXPECT_EQ(page.GetList().GetItemText(1, 0), first->videoPath);
        EXPECT_EQ(page.GetShownEntry(), first);
        Press(page, CWizProjTracksPage::ID_UP);
        Press(page, CWizProjTracksPage::ID_UP);  // nothing above the first
        EXPECT_EQ(settings.tracks[0].get(), first);
        Press(page, CWizProjTracksPage::ID_REMOVE);
        ASSERT_EQ(settings.tracks.size(), 2u);
        EXPECT_EQ(page.GetList().GetItemCount(), 2);
        EXPECT_EQ(page.GetShownEntry(), settings.tracks[0].get());
        EXPECT_EQ(page.GetList().GetItemText(0, 0), settings.tracks[0]->videoPath);

        // Apply to all, after its question.
        page.GetChapterField().SetText(u"7");
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
        Press(page, CWizProjTracksPage::ID_APPLY_ALL);
        for (const auto& entry : settings.tracks) {
            EXPECT_EQ(entry->chapterCount, 7);
            EXPECT_DOUBLE_EQ(entry->chapterInterval, 0.0);
        }
        Press(wizard, IDCANCEL);
    });
}

TEST_F(WizDialogTest, ARunOfResizesRedrawsEachMenuPreviewOnce)
{
    Run([&](CDlgWizProj& wizard) {
        CWndWizMenu* menus[] = {&wizard.GetMainMenuPage().GetMenu(), &wizard.GetChapterMenuPage().GetMenu()};
        ServeUntil([&] { return menus[0]->GetPreviewCount() > 0 && menus[1]->GetPreviewCount() > 0; });
        Serve(300);
        const int before[] = {menus[0]->GetPreviewCount(), menus[1]->GetPreviewCount()};
        EXPECT_EQ(before[0], 1);
        EXPECT_EQ(before[1], 1);
        CRect window;
        wizard.GetWindowRect(&window);
        for (int grow : {10, 20, 30})
            wizard.MoveWindow(window.left, window.top, window.Width() + grow, window.Height() + grow, TRUE);
        ServeUntil([&] {
            return menus[0]->GetPreviewCount() > before[0] && menus[1]->GetPreviewCount() > before[1];
        });
        // Past the delay again: no second redraw follows.
        Serve(300);
        EXPECT_EQ(menus[0]->GetPreviewCount(), before[0] + 1);
        EXPECT_EQ(menus[1]->GetPreviewCount(), before[1] + 1);
        Press(wizard, IDCANCEL);
    });
}

TEST_F(WizDialogTest, FinishStaysOpenWithoutEntriesAndClosesAskingForTheBuild)
{
    CWinApp app;
    RecordingFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    app.m_pMainWnd = &frame;
    const INT_PTR result = Run([&](CDlgWizProj& wizard) {
        wizard.ShowPage(CDlgWizProj::PAGE_FINISH);
        ExpectBox();
        Press(wizard, CDlgWizProj::ID_NEXT);
        EXPECT_EQ(LastBoxText(), CResString(WizProjText::NO_ENTRIES));
        EXPECT_TRUE(::IsWindow(wizard.m_hWnd));
        EXPECT_EQ(wizard.GetShownPage(), CDlgWizProj::PAGE_FINISH);

        AddFiles(wizard, {"a.mpg"});
        for (CWizProjMenuPage* page : {&wizard.GetMainMenuPage(), &wizard.GetChapterMenuPage()}) {
            static_cast<CButton*>(page->GetMenu().GetDlgItem(CWndWizMenu::ID_ENABLE))->SetCheck(0);
            page->GetMenu().SendMessage(WM_COMMAND, CWndWizMenu::ID_ENABLE, 0);
        }
        CWizProjFinishPage& finish = wizard.GetFinishPage();
        static_cast<CButton*>(finish.GetDlgItem(CWizProjFinishPage::ID_FINISH_ONLY))->SetCheck(0);
        static_cast<CButton*>(finish.GetDlgItem(CWizProjFinishPage::ID_FINISH_BUILD))->SetCheck(1);
        Press(finish, CWizProjFinishPage::ID_FINISH_BUILD);
        Press(wizard, CDlgWizProj::ID_NEXT);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(project.GetTrackCount(), 1);
    ASSERT_EQ(project.GetPlayListCount(), 1);
    EXPECT_EQ(project.GetFirstPlay(), project.GetPlayListAt(0));
    // The build is asked for by a posted command, after the wizard has gone.
    EXPECT_TRUE(frame.commands.empty());
    Serve(20);
    EXPECT_EQ(frame.commands, std::vector<UINT>{CDlgWizProj::ID_BUILD});
    app.m_pMainWnd = nullptr;
    frame.DestroyWindow();
}

}  // namespace
