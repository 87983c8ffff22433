// The wizard from the main frame's command, and the menu-style dialog as the
// chapter-menu command's dialog, both registered at start-up.

#include "app/CDlgMenuStyle.h"
#include "app/CDlgWizProj.h"
#include "model/objects/CDvdProject.h"
#include "tests/app/AppTestSupport.h"
#include "ui/shell/FileCommands.h"

using WizardCommandTest = AppFixture;

TEST_F(WizardCommandTest, TheFrameOpensTheWizardAndTheChapterMenuCommandItsStyleDialog)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(Frame(), nullptr);
    bool wizard = false;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&wizard](CWnd* dialog) {
        // The driver takes whatever dialog comes up, so its type is recorded here and checked
        // after the command returns.
        wizard = dynamic_cast<CDlgWizProj*>(dialog) != nullptr;
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Frame()->SendMessage(WM_COMMAND, CMainFrame::ID_WIZARD);
    EXPECT_TRUE(wizard);
    // The first driver has been used up; one left over could answer the style dialog in place of
    // the next.
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);

    // Fetched only after the start, which registers the runner.
    CChapterMenuRunner* runner = GetChapterMenuRunner();
    ASSERT_NE(runner, nullptr);
    bool style = false;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&style](CWnd* dialog) {
        style = dynamic_cast<CDlgMenuStyle*>(dialog) != nullptr;
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    ASSERT_NE(project, nullptr);
    // The runner takes a track by reference, so the project is given one first.
    CDvdTrack* track = project->AddTrack(-1, nullptr);
    ASSERT_NE(track, nullptr);
    ChapterMenuChoice choice;
    // Cancel has to come back as false, while the flag proves that the dialog was really shown.
    EXPECT_FALSE(runner->RunMenuStyleDialog(*track, choice));
    EXPECT_TRUE(style);
}
