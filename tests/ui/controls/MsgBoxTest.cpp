// The application's message boxes: themed buttons, the system's result, the
// application title, and nothing caught after the box.

#include "ui/controls/CMsgBoxHook.h"

#include "model/styles/AppMessageBoxHook.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"

#include <gtest/gtest.h>

namespace {

// A message box is modal and waits for a press, so the answer is loaded into the responder before
// each call. The loop shows that the loaded button is the one returned, whichever of the three it
// is.
TEST(MsgBox, ThreeKitButtonsAndThePressedOneReturned)
{
    for (int pressed : {IDYES, IDNO, IDCANCEL}) {
        SCOPED_TRACE(pressed);
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, pressed);
        EXPECT_EQ(AppMessageBox(u"Remove the style?", MB_YESNOCANCEL | MB_ICONQUESTION), pressed);
        EXPECT_EQ(LastMessageBoxButtonCount(), 3);
    }
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    EXPECT_EQ(AppMessageBoxEx(nullptr, u"Done", u"Build", MB_OK), IDOK);
    EXPECT_EQ(LastMessageBoxButtonCount(), 1);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).caption, CString(u"Build"));
}

TEST(MsgBox, TextIdWithoutStringShowsAnEmptyBoxWithTheApplicationTitle)
{
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    // An ID without a string must still open the box and return the pressed button, only with
    // empty text.
    EXPECT_EQ(AppMessageBoxId(0xFFF0, MB_OK), IDOK);
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
    EXPECT_EQ(seen.text, CString());
    EXPECT_EQ(seen.caption, CString(u"Thornquaile"));
}

TEST(MsgBox, TheNextWindowIsNotCaught)
{
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    AppMessageBox(u"First", MB_OK);
    CWnd next;
    ASSERT_TRUE(next.CreateEx(0, nullptr, u"next", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    // FromHandle gives back this object only if the new handle was mapped to it, so a creation
    // hook left over from the box would show up here.
    EXPECT_EQ(CWnd::FromHandle(next.m_hWnd), &next);
}

TEST(MsgBox, TheModelAsksThroughTheRegisteredBox)
{
    RegisterAppMessageBox();
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
    EXPECT_EQ(AskAppMessageBox(u"Replace?", MB_YESNO, 0), AppMessageBoxAnswer::kYes);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CString(u"Replace?"));
    // The registered hook is shared state. Clearing it keeps the registration out of tests that
    // run later in the same process.
    SetAppMessageBoxHook({});
}

}  // namespace
