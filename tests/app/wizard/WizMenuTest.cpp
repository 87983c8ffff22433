// The wizard's menu page: the preview drawn once after a run of resizes, the
// page switched off, and the templates and files that make its style.

#include "tests/ui/shell/DropTestSupport.h"

#include "app/CWndWizMenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

class WizMenuTest : public droptest::DropTest {
protected:
    /// Serves messages and timers for ms milliseconds.
    static void Serve(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
    }
    CStyleMenu* AddTemplate(CWndWizMenu& page, const std::string& name, const std::string& colour)
    {
        Picture("-size 8x8 xc:white", "icon.png");
        Picture("-size 720x540 xc:" + colour, name + ".png");
        assettest::WriteText(Media(name + ".dmn"), "[MENUDEF]\nname=" + name +
                                                       "\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n"
                                                       "[BKGND]\nasset=" + name + ".png\n");
        const int row = page.GetTemplates().GetItemCount();
        EXPECT_EQ(page.GetTemplates().AddItem(Token(name + ".dmn"), row), 1);
        return reinterpret_cast<CStyleMenu*>(page.GetTemplates().GetItemData(row));
    }
};

TEST_F(WizMenuTest, ThePreviewIsDrawnOnceAfterARunOfResizes)
{
    CWndWizMenu page(CCtrlPalTemplateList::FLAG_MENUS);
    // The wizard makes its pages hidden and moves each into its page area:
    // that first layout draws the preview at once.
    ASSERT_TRUE(page.Create(&canvas, RECT{0, 0, 0, 0}, 4096));
    page.MoveWindow(10, 10, 500, 450, TRUE);
    Serve(50);
    const int first = page.GetPreviewCount();
    EXPECT_EQ(first, 1);
    for (int w : {480, 460, 440})
        page.MoveWindow(0, 0, w, 450, TRUE);
    // No message is served between the resizes, as when a user drags a
    // frame: each restarts the one wait.
    Serve(300);
    EXPECT_EQ(page.GetPreviewCount(), first + 1);
    page.DestroyWindow();
}

TEST_F(WizMenuTest, TemplatesAndFilesMakeThePageStyle)
{
    CWndWizMenu page(CCtrlPalTemplateList::FLAG_MENUS);
    ASSERT_TRUE(page.Create(&canvas, RECT{0, 0, 500, 450}, 4096));
    CStyleMenu* red = AddTemplate(page, "red", "red");
    CStyleMenu* blue = AddTemplate(page, "blue", "blue");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    page.SendMessage(WM_COMMAND, CWndWizMenu::ID_ENABLE, 0);
    // The page starts on the first template.
    EXPECT_EQ(page.GetStyle().GetBackgroundToken(), red->GetBackgroundToken());

    // A file of the page's own stays over a template chosen later.
    const CAssetToken own = Picture("-size 720x540 xc:green", "own.png");
    page.SetBackgroundFile(assettest::U(Media("own.png")));
    page.ChooseTemplate(1);
    EXPECT_EQ(page.GetChosenTemplate(), 1);
    EXPECT_EQ(page.GetStyle().GetBackgroundToken(), own);
    // Clearing the file gives the chosen template's background back.
    page.SendMessage(WM_COMMAND, CWndWizMenu::ID_CLEAR_BACKGROUND, 0);
    EXPECT_EQ(page.GetStyle().GetBackgroundToken(), blue->GetBackgroundToken());

    // Switched off: the list and the fields go grey and the preview is cleared.
    CButton* enable = static_cast<CButton*>(page.GetDlgItem(CWndWizMenu::ID_ENABLE));
    enable->SetCheck(0);
    const int drawn = page.GetPreviewCount();
    page.SendMessage(WM_COMMAND, CWndWizMenu::ID_ENABLE, 0);
    EXPECT_FALSE(page.IsPageEnabled());
    EXPECT_FALSE(page.GetTemplates().IsWindowEnabled());
    EXPECT_EQ(page.GetPreviewCount(), drawn + 1);
    page.DestroyWindow();
}

}  // namespace
