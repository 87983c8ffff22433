/*
 * Checks the tip dialog, the panel that wraps its text, and the about window. The tip tests write
 * Tips.txt with a chosen file time; a dialog has its tip once constructed, and a later one goes on
 * from the stored place unless the file's time has changed. What a shown dialog holds is read by a
 * driver loaded before DoModal, and that driver also has to close the dialog, or the modal call
 * would not return.
 */
#include "AppTestSupport.h"

#include "app/CDlgAbout.h"
#include "app/CDlgTipOfDay.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"

#include <QFile>
#include <QImage>
#include <QWidget>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Starts each test from place 0, no known file time and tips at start-up on. CGlobal is shared, so
// a place left by an earlier dialog would otherwise decide the first tip.
class TipFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        CGlobal& global = CGlobal::Instance();
        global.SetSetting(CGlobal::SETTING_TIP_FILEPOS, u"0");
        global.SetSetting(CGlobal::SETTING_TIP_TIMESTAMP, u"");
        global.SetSetting(CGlobal::SETTING_TIP_STARTUP, u"1");
    }
    QString TipsPath() const { return m_programFolder.path() + "/Tips.txt"; }
    // Gives the file an explicit time in seconds, so two writes within the same second still
    // differ. A failed assertion in here leaves only this helper, not the calling test.
    void WriteTips(const QByteArray& text, long stamp)
    {
        QFile file(TipsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // Set after the close, since writing would move the file's time again.
        utimbuf times{stamp, stamp};
        ASSERT_EQ(utime(TipsPath().toLocal8Bit().constData(), &times), 0);
    }
};

}  // namespace

TEST_F(TipFixture, TipsFollowTheFileAndComeRoundAgain)
{
    WriteTips("first\nsecond\r\nthird\n", 1000);
    {
        CDlgTipOfDay dialog(nullptr);
        EXPECT_EQ(dialog.GetTip(), CString(u"first"));
        CString tip;
        dialog.NextTip(tip);
        EXPECT_EQ(tip, CString(u"second"));
    }
    // The place is kept: the next run starts at the third line, then wraps.
    {
        CDlgTipOfDay dialog(nullptr);
        EXPECT_EQ(dialog.GetTip(), CString(u"third"));
        CString tip;
        dialog.NextTip(tip);
        EXPECT_EQ(tip, CString(u"first"));
    }
    // A changed file starts again at its first line.
    WriteTips("new first\nnew second\n", 2000);
    // The kept place stands past the old first line, so getting line one shows that the new time,
    // 2000 against 1000, made the dialog drop it.
    CDlgTipOfDay dialog(nullptr);
    EXPECT_EQ(dialog.GetTip(), CString(u"new first"));
}

TEST_F(TipFixture, MissingEmptyAndUnreachableFiles)
{
    {
        CDlgTipOfDay dialog(nullptr);  // no Tips.txt
        EXPECT_FALSE(dialog.IsFileOpen());
        EXPECT_EQ(dialog.GetTip(), CLangModule::Get().LoadString(482));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // shown not at all: no answer was loaded
    }
    WriteTips("", 3000);
    {
        CDlgTipOfDay dialog(nullptr);
        EXPECT_FALSE(dialog.IsFileOpen());
        // An empty file gives the same text as a missing one, not the 481 of a place that cannot
        // be reached.
        EXPECT_EQ(dialog.GetTip(), CLangModule::Get().LoadString(482));
    }
    WriteTips("only\n", 4000);
    // The stored time equals the file's, so the place is kept instead of starting over; 500 lies
    // far beyond the five bytes of the file, and the read there finds nothing.
    CGlobal::Instance().SetSetting(CGlobal::SETTING_TIP_TIMESTAMP, u"4000");
    CGlobal::Instance().SetSetting(CGlobal::SETTING_TIP_FILEPOS, u"500");
    CDlgTipOfDay dialog(nullptr);
    EXPECT_EQ(dialog.GetTip(), CLangModule::Get().LoadString(481));
    EXPECT_FALSE(dialog.IsFileOpen());
    // It is said in the dialog, with Next disabled.
    bool shown = false, nextEnabled = true;
    CString line;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* wnd) {
        auto* tip = static_cast<CDlgTipOfDay*>(wnd);
        shown = true;
        nextEnabled = tip->GetNextButton().IsWindowEnabled();
        line = tip->GetPanel().GetLine(0);
        tip->SendMessage(WM_COMMAND, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(nextEnabled);
    // Only the first ten characters are compared, because the panel breaks the message into lines.
    EXPECT_EQ(line.Left(10), CLangModule::Get().LoadString(481).Left(10));
}

TEST_F(TipFixture, TheDialogShowsTheTipDisablesNextWhenClosedAndStoresTheChoice)
{
    WriteTips("a tip\nanother\n", 5000);
    CDlgTipOfDay dialog(nullptr);
    // Starts as false, so a driver that never ran fails the check below.
    bool nextEnabled = false;
    CString panelLine;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* wnd) {
        auto* tip = static_cast<CDlgTipOfDay*>(wnd);
        nextEnabled = tip->GetNextButton().IsWindowEnabled();
        // The button's state is read before this and the panel after it, because Next replaces the
        // text.
        tip->SendMessage(WM_COMMAND, CDlgTipOfDay::ID_NEXT);
        panelLine = tip->GetPanel().GetLine(0);
        tip->GetStartUpChoice().SetCurSel(1);
        tip->SendMessage(WM_COMMAND, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(nextEnabled);
    // The panel puts a space after each word, the last one included.
    EXPECT_EQ(panelLine, CString(u"another "));
    // Entry 1 of the choice means no tips at start-up and is stored as 0.
    EXPECT_EQ(CGlobal::Instance().GetSetting(CGlobal::SETTING_TIP_STARTUP), CString(u"0"));
    EXPECT_FALSE(dialog.GetShowAtStartUp());
}

TEST_F(TipFixture, HelpShowsTheTipEvenWithTipsAtStartUpOffAndTheMainWindowTakesNoInputMeanwhile)
{
    WriteTips("a tip\n", 6000);
    ASSERT_TRUE(Start());
    CGlobal::Instance().SetSetting(CGlobal::SETTING_TIP_STARTUP, u"0");
    bool shown = false;
    BOOL frameEnabled = TRUE;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* wnd) {
        shown = true;
        frameEnabled = Frame()->IsWindowEnabled();
        wnd->SendMessage(WM_COMMAND, IDCANCEL);
    });
    // Returns only after the dialog has closed, so the last check sees the frame enabled again.
    Frame()->SendMessage(WM_COMMAND, CMainFrame::ID_TIP_OF_DAY);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
}

TEST(TipTextTest, WordsFillTenLinesOfFiftyAndLongWordsAreCut)
{
    CWndTipText panel;
    panel.SetText(u"  one   two\tthree ");
    ASSERT_EQ(panel.GetLineCount(), 1);
    // Blanks at the front vanish, and a run of blanks or a tab becomes one space.
    EXPECT_EQ(panel.GetLine(0), CString(u"one two three "));
    panel.SetText(u"");
    EXPECT_EQ(panel.GetLineCount(), 0);

    // Words of nine characters: five fit a line (5 x 10 = 50 starts the next).
    CString text;
    for (int i = 0; i < 60; ++i)
        text += u"abcdefgh" + CString(char16_t(u'A' + i % 26)) + u" ";
    panel.SetText(text);
    // At four words a line, sixty words would need fifteen lines; the panel stops at ten and drops
    // the rest.
    EXPECT_EQ(panel.GetLineCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_LE(panel.GetLine(i).GetLength(), 50) << i;
    EXPECT_EQ(panel.GetLine(0).GetLength(), 40);  // the fifth word opens line 2

    // A word of 150 characters becomes words of 99 and 51.
    CString word;
    for (int i = 0; i < 150; ++i)
        word += CString(char16_t(u'a' + i % 26));
    panel.SetText(word);
    ASSERT_EQ(panel.GetLineCount(), 3);
    EXPECT_EQ(panel.GetLine(1), word.Left(99) + u" ");
    EXPECT_EQ(panel.GetLine(2), word.Mid(99) + u" ");
}

TEST_F(AppFixture, TheAboutWindowShowsItsPictureAtTheTopAndTheVersionBelow)
{
    EXPECT_EQ(CDlgAbout::VersionText(), CString(u"Version: ") + CString(TQ_VERSION));
    CDlgAbout about(377, nullptr, nullptr);
    const SIZE picture = about.PictureSize();
    ASSERT_GT(picture.cx, 0);
    ASSERT_GT(picture.cy, 0);
    RECT client{};
    QImage shown;
    CString version;
    // The size, the text and the picture are all taken while the window is up.
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* wnd) {
        wnd->GetClientRect(&client);
        about.GetVersion().GetWindowText(version);
        shown = WinHost::FromWnd(wnd)->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        static_cast<CDialog*>(wnd)->EndDialog(IDOK);
    });
    about.DoModal();
    EXPECT_EQ(client.right, picture.cx);
    // A strip 55 pixels high stays below the picture for the version.
    EXPECT_EQ(client.bottom, picture.cy + 55);
    EXPECT_EQ(version, CDlgAbout::VersionText());
    const QImage source(QString::fromStdString(CLangModule::Get().GetBitmapPath(377)));
    ASSERT_FALSE(source.isNull());
    // Points near two opposite corners and in the middle would show a shifted or scaled picture.
    // The mask drops the alpha byte, which may differ between the two images.
    for (QPoint p : {QPoint(1, 1), QPoint(picture.cx / 2, picture.cy / 2), QPoint(picture.cx - 2, picture.cy - 2)})
        EXPECT_EQ(shown.pixel(p) & 0xFFFFFF, source.pixel(p) & 0xFFFFFF) << p.x() << "," << p.y();
    // Below the picture: white.
    EXPECT_EQ(shown.pixel(2, picture.cy + 2) & 0xFFFFFF, 0xFFFFFFu);
}
