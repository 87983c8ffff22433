/*
 * Checks how a start of the application ends: refused, with no visible frame, or running with a
 * fresh project whose state is then read back. Each test goes through the fixture's Start(). Where
 * a message box is expected, its answer is loaded into CModalResponder first, and the text it saw
 * is compared afterwards. A failure forced through a process-wide switch is taken back by the same
 * test.
 */
#include "AppTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/lang/CLangModule.h"

#include <QFile>

namespace {

CString LastBoxText()
{
    return CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text;
}

}  // namespace

TEST_F(AppFixture, ADisplayThatCannotBeDrivenEndsTheStartWithItsMessageAndNoWindow)
{
    struct Case {
        D3DTestCall call;
        UINT text;
    };
    for (const Case& c : {Case{D3DTestCall::Create, 594}, Case{D3DTestCall::DisplayMode, 596},
                          Case{D3DTestCall::CheckDeviceType, 595}}) {
        SCOPED_TRACE(c.text);
        // Armed before the start, because the failing call is made inside it.
        D3DTestFailNext(c.call, E_FAIL);
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        EXPECT_FALSE(Start());
        EXPECT_EQ(LastBoxText(), CLangModule::Get().LoadString(c.text));
        EXPECT_EQ(m_app->m_pMainWnd, nullptr);
        EXPECT_EQ(m_app->m_nInitExitCode, 1);
        // Clears the forced failure so the next case meets only its own: DisplayMode has to give
        // text 596, not the 594 of Create.
        D3DTestReset();
    }
}

TEST_F(AppFixture, FailingComponentServicesShowText16AndEndTheStart)
{
    CVellocastApp::TestFailOle(true);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    EXPECT_FALSE(Start());
    // The switch is static and would outlast this application object, so it goes off before the
    // results are looked at.
    CVellocastApp::TestFailOle(false);
    EXPECT_EQ(LastBoxText(), CLangModule::Get().LoadString(16));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

TEST_F(AppFixture, WithoutTheLanguageModuleTheFrameCannotBeMade)
{
    // The path is copied while the module is loaded; the last line needs it to bring the texts
    // back for the tests that follow.
    const std::string file = CLangModule::Get().GetFilePath();
    CLangModule::Get().Unload();
    CModalResponder::Get().SetTestMode(true);
    // Empty texts: the display check passes, the frame fails at menu 22.
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    m_app.reset();
    ASSERT_TRUE(CLangModule::Get().LoadFile(file));
}

TEST_F(AppFixture, AProjectArgumentThatCannotBeReadEndsTheProgramAfterTheMessage)
{
    const QString path = m_programFolder.path() + "/broken.tqp";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
    file.close();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    EXPECT_FALSE(Start({CString(reinterpret_cast<const char16_t*>(path.utf16()))}));
    // Only the file's name is looked for, so the wording around it may change.
    EXPECT_NE(LastBoxText().Find(u"broken.tqp"), -1);
    EXPECT_EQ(m_app->m_nInitExitCode, 1);
    // The frame was never shown.
    EXPECT_TRUE(!m_app->m_pMainWnd || !m_app->m_pMainWnd->IsWindowVisible());
}

TEST_F(AppFixture, NoArgumentShowsANewProjectWithOneMenuPlayedFirstAndOnKeys0And1)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    CDvdProject& project = Doc()->GetProject();
    ASSERT_EQ(project.GetMenuCount(), 1);
    CDvdMenu* menu = project.GetMenuAt(0);
    EXPECT_EQ(project.GetFirstPlay(), static_cast<CDvdTgtProjObj*>(menu));
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(0), static_cast<CDvdTgtProjObj*>(menu));
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(1), static_cast<CDvdTgtProjObj*>(menu));
    EXPECT_FALSE(Doc()->IsModified());
    // The new project counts as unmodified although its history already holds one entry.
    EXPECT_EQ(project.GetUndoHistory().GetUndoCount(), 1);
    EXPECT_EQ(CGlobal::Instance().GetMainWindow(), Frame()->m_hWnd);
}

TEST_F(AppFixture, TheProgramFolderIsStoredAsBaseDirOnlyWhenItIsKnown)
{
    CGlobal& global = CGlobal::Instance();
    global.SetSetting(CGlobal::SETTING_BASEDIR, u"/elsewhere/");
    global.SetProgramFolder(u"");
    // Setting an empty folder need not leave it empty, so this half runs only when the getter
    // confirms that the folder is unknown.
    if (global.GetProgramFolder().IsEmpty()) {
        ASSERT_TRUE(Start());
        EXPECT_EQ(global.GetSetting(CGlobal::SETTING_BASEDIR), CString(u"/elsewhere/"));
        m_app.reset();
    }
    const CString folder(reinterpret_cast<const char16_t*>((m_programFolder.path() + "/").utf16()));
    global.SetProgramFolder(folder);
    ASSERT_TRUE(Start());
    // Compared with the getter, not with the string passed in, so a folder stored in another form
    // still matches.
    EXPECT_EQ(global.GetSetting(CGlobal::SETTING_BASEDIR), global.GetProgramFolder());
}
