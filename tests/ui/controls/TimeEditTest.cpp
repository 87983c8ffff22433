// The time-code edit: the valid-text rules, formats, per-position typing,
// the arrow keys in both forms, Delete and Backspace, Enter and focus loss.

#include "ControlsTestSupport.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CCtrlEditTime.h"

#include <QLocale>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Drives the time edit with sent messages and reads back its text, caret and time parts. The edit
// takes its 12- or 24-hour form from the default locale when it is constructed, so the fixture
// sets US English first and tests that want the other form switch it on. Type sends characters
// alone, while Key places the caret first, because the caret's position picks the field a key acts
// on. Some steps of the caret are posted, so tests process events before they read it. The parent
// collects the edit's notices in the order they arrive.
struct TimeFixture : ::testing::Test {
    TestParent parent;
    std::vector<WPARAM> notices;
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(parent.Make());
        // Keeps the wParam of the edit's notices and returns false for every message, so that
        // recording does not count as an answer.
        parent.answer = [this](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
            if (message == CCtrlEdit::EditEnterMessage())
                notices.push_back(wParam);
            return false;
        };
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    void Create(CCtrlEditTime& edit)
    {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 160, 34}, &parent, 50));
        QApplication::processEvents();
    }
    static void Type(CCtrlEdit& edit, std::u16string_view keys)
    {
        for (char16_t ch : keys)
            edit.SendMessage(WM_CHAR, WPARAM(ch), 1);
    }
    static void Key(CCtrlEdit& edit, UINT key, int caret)
    {
        edit.SetSel(caret, caret);
        edit.SendMessage(WM_KEYDOWN, key, 1);
    }
    // Returns the start of the selection, which is the caret when nothing is selected.
    static int Caret(CCtrlEdit& edit)
    {
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        return start;
    }
};

// The form is read at construction: the second edit, made after the locale changed, has the
// 24-hour flag, while the first was made without it. Neither needs a window for this.
TEST_F(TimeFixture, LocaleGivesTheTwelveHourForm)
{
    CCtrlEditTime edit;
    EXPECT_EQ(edit.GetFlags() & CCtrlEditTime::HOUR24, 0u);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CCtrlEditTime german;
    EXPECT_EQ(german.GetFlags() & CCtrlEditTime::HOUR24, UINT(CCtrlEditTime::HOUR24));
}

TEST_F(TimeFixture, UnreadableTextShowsTheTimeOfDayAndHoursGetMinutes)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.Set24HourFormat(true);
    // The clock is read on both sides of SetText, since the minute may turn in between; either
    // reading is accepted.
    const QTime before = QTime::currentTime();
    edit.SetText(u"5");
    const QTime after = QTime::currentTime();
    const CString shown = edit.GetText();
    const auto format = [](const QTime& t) { return CString(t.toString(QStringLiteral("hh:mm")).toStdU16String()); };
    EXPECT_TRUE(shown == format(before) || shown == format(after));
    edit.SetText(u"12");
    EXPECT_EQ(edit.GetText(), CString(u"12:00"));
    edit.ShowSeconds(true);
    EXPECT_EQ(edit.GetText(), CString(u"12:00:00"));  // a flag change reformats at once
    edit.SetTime(7, 5, 3, 0);
    EXPECT_EQ(edit.GetText(), CString(u"07:05:03"));
    EXPECT_EQ(edit.GetHour(), 7);
    EXPECT_EQ(edit.GetMinute(), 5);
    EXPECT_EQ(edit.GetSecond(), 3);
    // The text shows no frames, so the answer is -1 even though SetTime was given a frame of 0.
    EXPECT_EQ(edit.GetFrame(), -1);
}

TEST_F(TimeFixture, TypingFillsTheFieldsPositionByPosition)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.Set24HourFormat(true);
    // The colon is not typed: after the two hour digits the next digit lands in the minutes.
    Type(edit, u"1345");
    EXPECT_EQ(edit.GetText(), CString(u"13:45"));
    edit.SetSel(0, 0);
    Type(edit, u"2");  // 23 stays in range
    EXPECT_EQ(edit.GetText(), CString(u"23:45"));
    edit.SetText(u"19:45");
    edit.SetSel(0, 0);
    Type(edit, u"2");  // 29 would be out of range: the second digit drops to 0
    EXPECT_EQ(edit.GetText(), CString(u"20:45"));
    edit.SetSel(3, 3);
    Type(edit, u"7");  // minutes start with 0-5
    EXPECT_EQ(edit.GetText(), CString(u"20:45"));
}

TEST_F(TimeFixture, FramesStayUntilTheRestIsInvalidAndArrowsStopBelowTheRate)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.Set24HourFormat(true);
    edit.SetFrameRate(25);
    edit.SetTime(1, 2, 3, 0);
    EXPECT_EQ(edit.GetText(), CString(u"01:02:03:00"));
    edit.SetSel(9, 9);
    // At this place a tens digit of 3 is refused and the text stays as it was. Typing 29 goes
    // through below, although the rate is 25.
    Type(edit, u"3");
    EXPECT_EQ(edit.GetText(), CString(u"01:02:03:00"));
    edit.SetSel(9, 9);
    Type(edit, u"29");
    EXPECT_EQ(edit.GetText(), CString(u"01:02:03:29"));
    EXPECT_EQ(edit.GetFrame(), 29);
    // Up does nothing at 29, which is already past the last frame of a 25 rate. From 23 the first
    // Up gives 24 = 25 - 1 and the second stays there.
    Key(edit, VK_UP, 10);
    EXPECT_EQ(edit.GetFrame(), 29);
    edit.SetFrame(23);
    Key(edit, VK_UP, 10);
    Key(edit, VK_UP, 10);
    EXPECT_EQ(edit.GetFrame(), 24);
    Key(edit, VK_DOWN, 10);
    EXPECT_EQ(edit.GetFrame(), 23);
}

TEST_F(TimeFixture, TwelveHourFormAndTheNoonAndMidnightSteps)
{
    CCtrlEditTime edit;
    Create(edit);
    // Hour 0 is shown as 12 AM and hour 13 as 01 PM, while GetTime still answers in 24-hour terms.
    edit.SetTime(0, 30);
    EXPECT_EQ(edit.GetText(), CString(u"12:30 AM"));
    edit.SetTime(13, 5);
    EXPECT_EQ(edit.GetText(), CString(u"01:05 PM"));
    EXPECT_EQ(edit.GetTime().hour, 13);

    // One arrow press on the hour, with the text before and after. The name goes into the trace,
    // so a failure tells which row it was.
    struct Row {
        const char* name;
        const char16_t* from;
        UINT key;
        const char16_t* to;
    };
    // Passing noon switches between AM and PM, but the day has ends: Up stays at 11 PM and Down
    // stays at 12 AM instead of wrapping round.
    const Row rows[] = {
        {"up from 11 AM", u"11:00 AM", VK_UP, u"12:00 PM"},
        {"up from 12 PM", u"12:00 PM", VK_UP, u"01:00 PM"},
        {"up from 11 PM", u"11:00 PM", VK_UP, u"11:00 PM"},
        {"down from 12 PM", u"12:00 PM", VK_DOWN, u"11:00 AM"},
        {"down from 1 AM", u"01:00 AM", VK_DOWN, u"12:00 AM"},
        {"down from 12 AM", u"12:00 AM", VK_DOWN, u"12:00 AM"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        edit.SetText(row.from);
        Key(edit, row.key, 1);
        EXPECT_EQ(edit.GetText(), CString(row.to));
    }
    edit.SetText(u"04:10 AM");
    // Position 7 is inside the AM/PM letters, so the arrows swap the half of the day and leave
    // 04:10 alone.
    Key(edit, VK_UP, 7);
    EXPECT_EQ(edit.GetText(), CString(u"04:10 PM"));
    Key(edit, VK_DOWN, 7);
    EXPECT_EQ(edit.GetText(), CString(u"04:10 AM"));
    edit.SetSel(6, 6);
    Type(edit, u"p");
    EXPECT_EQ(edit.GetText(), CString(u"04:10 PM"));
    QApplication::processEvents();  // the posted right arrow steps past the first letter
    EXPECT_EQ(Caret(edit), 7);
    // Position 5 is the space before the letters. A typed there still sets the half of the day, as
    // if the caret had stood on the first letter.
    edit.SetSel(5, 5);
    Type(edit, u"a");
    QApplication::processEvents();
    EXPECT_EQ(edit.GetText(), CString(u"04:10 AM"));
    EXPECT_EQ(Caret(edit), 7);  // two steps from the space
    Type(edit, u"m");
    QApplication::processEvents();
    EXPECT_EQ(Caret(edit), 8);  // typing the shown letter walks over it
    EXPECT_EQ(edit.GetText(), CString(u"04:10 AM"));
}

TEST_F(TimeFixture, MinutesDoNotCarryAndDeleteOnlyTakesTheEnd)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.Set24HourFormat(true);
    edit.SetText(u"10:59");
    // Up at 59 neither wraps the minutes nor raises the hour.
    Key(edit, VK_UP, 4);
    EXPECT_EQ(edit.GetText(), CString(u"10:59"));
    Key(edit, VK_DOWN, 4);
    EXPECT_EQ(edit.GetText(), CString(u"10:58"));
    // Delete at position 1 would leave a gap in the middle of the text, so it is ignored. At
    // position 4 it removes the last character, which leaves 10:5.
    Key(edit, VK_DELETE, 1);
    EXPECT_EQ(edit.GetText(), CString(u"10:58"));
    Key(edit, VK_DELETE, 4);
    EXPECT_EQ(edit.GetText(), CString(u"10:5"));
}

TEST_F(TimeFixture, BackspaceInsideOnlyMovesTheCaret)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.Set24HourFormat(true);
    edit.SetText(u"10:45");
    edit.SetSel(3, 3);
    // Character 8 is Backspace. From 3 the caret steps back to 2 over the colon and the text stays
    // whole; at the end, position 5, the last digit really goes.
    edit.SendMessage(WM_CHAR, 8, 1);
    EXPECT_EQ(edit.GetText(), CString(u"10:45"));
    EXPECT_EQ(Caret(edit), 2);
    edit.SetSel(5, 5);
    edit.SendMessage(WM_CHAR, 8, 1);
    EXPECT_EQ(edit.GetText(), CString(u"10:4"));
}

TEST_F(TimeFixture, EnterNotifiesKeyThenFocusLossThenCharacter)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.SetFocus();
    // Drops whatever arrived while the edit was created and focused, so that the list holds just
    // what Enter causes.
    notices.clear();
    // A real key click runs the full path of key press and character. The key gives 13, the focus
    // loss it brings gives 0, and the character gives 13 again.
    QTest::keyClick(WinHost::FromWnd(&edit)->Widget(), Qt::Key_Return);
    EXPECT_EQ(notices, (std::vector<WPARAM>{13, 0, 13}));
}

TEST_F(TimeFixture, FocusLossPutsAnIncompleteTimeRightAndShowsTheMessage)
{
    CCtrlEditTime edit;
    Create(edit);
    edit.Set24HourFormat(true);
    edit.ShowSeconds(true);
    edit.ModifyFlags(0x0050 | 0x0004, 0);
    edit.SetText(u"");
    Type(edit, u"134");
    ASSERT_EQ(edit.GetText(), CString(u"13:4"));
    // The answer is loaded beforehand, because the message box opens inside the SendMessage call
    // below.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    edit.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text,
              CString(u"Please specify a time between 00:00:00 and 23:59:59."));
    EXPECT_EQ(edit.GetText(), CString(u"13:00:00"));  // the short minutes cannot be read
}

}  // namespace
