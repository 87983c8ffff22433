// The edit base, the alphanumeric field and the numeric and integer fields:
// the Enter notification, the text filters, colours, flags, typing rules,
// focus-loss options, error texts and the locale's signs.

#include "ControlsTestSupport.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/controls/CCtrlEditNumeric.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Messages of the parent and of the edit, in one order.
std::vector<std::pair<char, Received>>* g_trace = nullptr;

// Puts a recorder around any edit class. Each message is noted before the base handles it, so
// messages sent during the handling come later in the trace than the one that caused them. Redraws
// are counted and still carried out.
template <class Base>
class Traced : public Base {
public:
    using Base::Base;
    int redraws = 0;
    void Redraw() override
    {
        ++redraws;
        Base::Redraw();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (g_trace)
            g_trace->push_back({'e', Received{message, wParam, lParam}});
        return Base::WindowProc(message, wParam, lParam);
    }
};

// Gives each test a parent window and one trace that both sides write to: 'p' for the parent's
// Enter notifications, 'e' for messages of a Traced edit. Sharing one vector is what lets a test
// compare the order of events across the two windows.
struct EditFixture : ::testing::Test {
    TestParent parent;
    std::vector<std::pair<char, Received>> trace;
    void SetUp() override
    {
        // The numeric fields take their signs from the default locale, so it is fixed here;
        // otherwise "12.5" would depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(parent.Make());
        parent.answer = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
            if (message == CCtrlEdit::EditEnterMessage())
                trace.push_back({'p', Received{message, wParam, lParam}});
            // False leaves the message unanswered: the parent only listens.
            return false;
        };
        // Traced edits reach the trace through this global, since they have no link to the
        // fixture. It is cleared in TearDown, before the vector it points to is destroyed.
        g_trace = &trace;
    }
    void TearDown() override
    {
        g_trace = nullptr;
        QLocale::setDefault(QLocale::c());
    }
    void Create(CCtrlEdit& edit, UINT id = 40)
    {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 160, 34}, &parent, id));
        QApplication::processEvents();
    }
    static void Type(CCtrlEdit& edit, std::u16string_view keys)
    {
        // Sends the characters straight to the edit as WM_CHAR, without key-down messages and
        // without needing the focus. "\b" therefore works as Backspace.
        for (char16_t ch : keys)
            edit.SendMessage(WM_CHAR, WPARAM(ch), 1);
    }
    static int Caret(CCtrlEdit& edit)
    {
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        // The start of the selection, which is the caret only while nothing is selected.
        return start;
    }
    std::vector<WPARAM> Notices() const
    {
        std::vector<WPARAM> codes;
        for (const auto& [who, r] : trace)
            if (who == 'p')
                codes.push_back(r.wParam);
        return codes;
    }
};

// The edit base and the alphanumeric field.

TEST_F(EditFixture, EnterNotifiesBeforeTheKeyReachesTheEdit)
{
    Traced<CCtrlEdit> edit;
    Create(edit, 41);
    // Creating the window has already filled the trace; without this the first entry would not
    // belong to the key.
    trace.clear();
    // The key goes in through the Qt widget rather than SendMessage, so the way from the Qt event
    // to the window message is covered as well.
    QTest::keyClick(WinHost::FromWnd(&edit)->Widget(), Qt::Key_Return);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front().first, 'p');
    // The notification carries the key, 13 for Return, and in lParam the control's id. A focus
    // loss sends the same message with 0 as the key.
    EXPECT_EQ(trace.front().second.wParam, WPARAM(13));
    EXPECT_EQ(trace.front().second.lParam, 41);
    bool keySeen = false;
    for (const auto& [who, r] : trace)
        keySeen = keySeen || (who == 'e' && r.message == WM_KEYDOWN && r.wParam == VK_RETURN);
    EXPECT_TRUE(keySeen);  // not consumed
}

TEST_F(EditFixture, RejectedTextReadsBackValidAtOnce)
{
    CCtrlEditAlphanumeric edit(3, u"x");
    Create(edit);
    // Cut to the maximum first, then the invalid characters go.
    edit.SetText(u"axbcd");
    // The order shows in the result: "axbcd" is cut to "axb" and then loses the x. Filtering first
    // would have left "abc".
    EXPECT_EQ(edit.GetText(), CString(u"ab"));
    // A new set of invalid characters also applies to the text already in the field.
    edit.SetInvalidCharacters(u"b");
    EXPECT_EQ(edit.GetText(), CString(u"a"));
}

TEST_F(EditFixture, CutNeedsASelectionAndClearDeletesIt)
{
    CCtrlEdit edit;
    Create(edit);
    edit.SetText(u"abcd");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // With an empty selection WM_CUT must leave both the text and the clipboard as they were.
    edit.SetSel(1, 1);
    edit.SendMessage(WM_CUT);
    EXPECT_EQ(edit.GetText(), CString(u"abcd"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    edit.SetSel(1, 3);
    edit.SendMessage(WM_CUT);
    EXPECT_EQ(edit.GetText(), CString(u"ad"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
    edit.SetSel(0, 1);
    edit.SendMessage(WM_CLEAR);
    EXPECT_EQ(edit.GetText(), CString(u"d"));
}

TEST_F(EditFixture, ModifyFlagsRedrawsOnlyOnAChange)
{
    Traced<CCtrlEditNumeric> edit(3, 2);
    Create(edit);
    // The first argument adds flags and the second removes them. The result says whether the value
    // changed, so adding a flag twice or removing one that is not set returns false and costs no
    // redraw.
    EXPECT_TRUE(edit.ModifyFlags(0x0004, 0));
    EXPECT_EQ(edit.redraws, 1);
    EXPECT_FALSE(edit.ModifyFlags(0x0004, 0));
    EXPECT_FALSE(edit.ModifyFlags(0, 0x0100));
    EXPECT_EQ(edit.redraws, 1);
    EXPECT_EQ(edit.GetFlags(), 0x0004u);
}

TEST_F(EditFixture, FullAlphanumericFieldOverwritesAndDropsAtTheEnd)
{
    CCtrlEditAlphanumeric edit(3, u"#");
    Create(edit);
    edit.SetText(u"abc");
    edit.SetSel(1, 1);
    // At three of three characters there is no room to insert, so the typed one replaces the
    // character after the caret: "abc" with the caret at 1 becomes "adc". At the end there is
    // nothing to replace and the key is lost.
    Type(edit, u"d");
    EXPECT_EQ(edit.GetText(), CString(u"adc"));
    edit.SetSel(3, 3);
    Type(edit, u"e");
    EXPECT_EQ(edit.GetText(), CString(u"adc"));
    const int beeps = MessageBeepCount();
    edit.SetText(u"a");
    edit.SetSel(1, 1);
    // The refused '#' gives the one beep expected below; the 'b' after it is still taken.
    Type(edit, u"#b");
    EXPECT_EQ(edit.GetText(), CString(u"ab"));
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
}

TEST_F(EditFixture, BackColorShows)
{
    CCtrlEdit edit;
    Create(edit);
    edit.SetBackColor(RGB(255, 255, 0));
    QApplication::processEvents();
    Grab(&edit);  // the first paint asks for the colour
    const QImage image = Grab(&edit);
    // Sampled near the right end at half height, inside the border and away from where text would
    // start.
    EXPECT_EQ(PixelAt(image, image.width() - 20, image.height() / 2), RGB(255, 255, 0));
}

// Numeric and integer fields.

TEST_F(EditFixture, DigitsStopAtTheWholePartOrMoveOnToTheDecimals)
{
    CCtrlEditNumeric plain(3, 2);
    Create(plain);
    // The fourth digit has no place in a whole part of three and is dropped.
    Type(plain, u"1234");
    EXPECT_EQ(plain.GetText(), CString(u"123"));

    CCtrlEditNumeric moving(3, 2);
    Create(moving, 42);
    moving.ModifyFlags(CCtrlEditNumeric::AUTO_DECIMAL, 0);
    // With AUTO_DECIMAL the fourth digit brings its own point: "1234" becomes "123.4". Then 5
    // fills the second decimal place and 6 finds no room.
    Type(moving, u"1234");
    EXPECT_EQ(moving.GetText(), CString(u"123.4"));
    Type(moving, u"56");
    EXPECT_EQ(moving.GetText(), CString(u"123.45"));
}

TEST_F(EditFixture, NumericTypingTable)
{
    struct Row {
        const char* name;
        int whole;
        int places;
        const char16_t* text;
        int caret;
        const char16_t* keys;
        const char16_t* shown;
    };
    // In the second row the typed point adds nothing but moves the caret from 1 to behind the
    // existing point, so 7 lands before the 5 and "12.5" becomes "12.75". In a full part a digit
    // replaces the one after the caret, as in "1.25" to "1.95" at caret 2.
    const Row rows[] = {
        {"full whole part overwrites", 3, 2, u"123", 0, u"9", u"923"},
        {"point jumps behind the existing one", 3, 2, u"12.5", 1, u".7", u"12.75"},
        {"full decimals overwrite", 3, 2, u"1.25", 2, u"9", u"1.95"},
        {"decimals past the places dropped", 3, 2, u"1.25", 4, u"9", u"1.25"},
        {"letters dropped", 3, 2, u"12", 2, u"ab", u"12"},
        {"backspace edits", 3, 2, u"12", 2, u"\b", u"1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CCtrlEditNumeric edit(row.whole, row.places);
        Create(edit, 45);
        edit.SetText(row.text);
        edit.SetSel(row.caret, row.caret);
        Type(edit, row.keys);
        EXPECT_EQ(edit.GetText(), CString(row.shown));
    }
}

TEST_F(EditFixture, NoDecimalsDropThePointAndCutAPaste)
{
    CCtrlEditInteger edit(5);
    Create(edit);
    // Typed and pasted points differ. A typed one is just refused, so the digits around it join to
    // 12; a pasted "12.5" ends at its point and gives 12, not 125.
    Type(edit, u"1.2");
    EXPECT_EQ(edit.GetText(), CString(u"12"));
    edit.SetText(u"");
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5"));
    edit.SendMessage(WM_PASTE);
    EXPECT_EQ(edit.GetText(), CString(u"12"));
}

TEST_F(EditFixture, SignTogglesAndTheCaretStaysOnItsDigit)
{
    CCtrlEditNumeric edit(3, 2);
    Create(edit);
    edit.SetText(u"42");
    edit.SetSel(1, 1);
    // The sign key works from any caret position. The caret stands before the 2 and must still do
    // so afterwards, so it moves to 2 when the sign comes and back to 1 when it goes.
    Type(edit, u"-");
    EXPECT_EQ(edit.GetText(), CString(u"-42"));
    EXPECT_EQ(Caret(edit), 2);
    Type(edit, u"-");
    EXPECT_EQ(edit.GetText(), CString(u"42"));
    EXPECT_EQ(Caret(edit), 1);
    EXPECT_EQ(edit.GetIntValue(), 42);
}

TEST_F(EditFixture, RefusedNegativesDropThePastedSign)
{
    // A negative digit count means three whole digits with negative numbers refused, until
    // AllowNegative lifts that.
    CCtrlEditNumeric edit(-3, 2);
    Create(edit);
    QGuiApplication::clipboard()->setText(QStringLiteral("-5"));
    edit.SendMessage(WM_PASTE);
    EXPECT_EQ(edit.GetText(), CString(u"5"));
    edit.AllowNegative(true);
    edit.SetText(u"-5");
    EXPECT_EQ(edit.GetValue(), -5.0);
}

TEST_F(EditFixture, FocusLossPutsTheValueInRangeAfterNotifying)
{
    CCtrlEditNumeric edit(3, 2);
    Create(edit, 43);
    edit.SetRange(1, 10);
    edit.ModifyFlags(0x0004, 0);
    edit.SetText(u"50");
    CString seen;
    // Reads the text from inside the notification, because the order matters: the parent still
    // sees 50, and only afterwards is the value brought down to the maximum of 10.
    parent.answer = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == CCtrlEdit::EditEnterMessage() && wParam == 0)
            seen = edit.GetText();
        return false;
    };
    edit.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(seen, CString(u"50"));
    EXPECT_EQ(edit.GetText(), CString(u"10"));
    EXPECT_TRUE(edit.IsValid());
}

TEST_F(EditFixture, FocusLossOptionsOnEmptyAndPaddedTexts)
{
    CCtrlEditNumeric edit(3, 2);
    Create(edit);
    edit.SetRange(1, 10);
    // With these three options together an empty text is left alone and silent. With 0x0008 alone,
    // as in the last row of the table below, it becomes the minimum.
    edit.ModifyFlags(0x0400 | 0x0008 | 0x0002, 0);
    const int beeps = MessageBeepCount();
    edit.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(edit.GetText(), CString());
    EXPECT_EQ(MessageBeepCount(), beeps);

    struct Row {
        const char* name;
        UINT options;
        const char16_t* text;
        const char16_t* shown;
    };
    // The padding fills up to the field's own sizes, three whole digits and two decimals. Trimming
    // keeps one digit before the point, so ".5" gains a zero.
    const Row rows[] = {
        {"pad decimals", 0x0200, u"5", u"5.00"},
        {"pad whole", 0x0100, u"5.1", u"005.1"},
        {"trim zeros", 0x0800, u"007", u"7"},
        {"trim to a zero", 0x0800, u".5", u"0.5"},
        {"empty beeps and goes in range", 0x0008, u"", u"1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CCtrlEditNumeric field(3, 2);
        Create(field, 44);
        // The range by itself corrects nothing: the ".5" row ends as 0.5, below the minimum of 1,
        // because its option only trims.
        field.SetRange(1, 10);
        field.ModifyFlags(row.options, 0);
        field.SetText(row.text);
        field.SendMessage(WM_KILLFOCUS, 0, 0);
        EXPECT_EQ(field.GetText(), CString(row.shown));
    }
}

TEST_F(EditFixture, IntegerFieldCutsTheSetValue)
{
    CCtrlEditInteger edit(3);
    Create(edit);
    // Too many digits are cut from the end, not limited to the largest value that fits: 12345
    // gives 123, not 999.
    edit.SetIntValue(12345);
    EXPECT_EQ(edit.GetText(), CString(u"123"));
    edit.SetValue(2.5);
    EXPECT_EQ(edit.GetText(), CString(u"2"));
    EXPECT_EQ(edit.FormatValue(5.0), CString(u"5"));
    // FormatValue does not follow the field's lack of decimals. It drops trailing zeros after the
    // point only, so 100 keeps its zeros, and with false it leaves all six decimals.
    EXPECT_EQ(edit.FormatValue(2.50), CString(u"2.5"));
    EXPECT_EQ(edit.FormatValue(100.0), CString(u"100"));
    EXPECT_EQ(edit.FormatValue(2.5, false), CString(u"2.500000"));
}

TEST_F(EditFixture, TheFourRangeMessages)
{
    CCtrlEditNumeric edit(3, 2);
    Create(edit);
    // The extreme double values stand for an open end, and the message then leaves that side out.
    const double low = std::numeric_limits<double>::lowest();
    const double high = std::numeric_limits<double>::max();
    struct Row {
        double minimum;
        double maximum;
        const char16_t* text;
    };
    const Row rows[] = {
        {1, 10.5, u"Please specify a numeric value between 1 and 10.5."},
        {low, 10, u"Please specify a numeric value less than or equal to 10."},
        {-2, high, u"Please specify a numeric value greater than or equal to -2."},
        {low, high, u"Please specify a valid numeric value."},
    };
    for (const Row& row : rows) {
        edit.SetRange(row.minimum, row.maximum);
        // The answer has to be loaded before the modal box comes up, one for each box.
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        edit.ShowErrorMessage();
        const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
        EXPECT_EQ(seen.text, CString(row.text));
        EXPECT_EQ(seen.type & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
        // The application's box: its title and the kit's buttons.
        EXPECT_EQ(seen.caption, CString(u"Thornquaile"));
        EXPECT_EQ(LastMessageBoxButtonCount(), 1);
    }
    // With both options of the pair the focus loss shows it.
    edit.SetRange(1, 10);
    edit.SetText(u"50");
    // 0x0050 sets two options at once, 0x0040 and 0x0010.
    edit.ModifyFlags(0x0050, 0);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    edit.SendMessage(WM_KILLFOCUS, 0, 0);
    // Nothing pending means the loaded answer was used up, which proves that the box appeared.
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST_F(EditFixture, GermanSignsReadAsAPoint)
{
    // Set before the field is made, so that it starts with the German signs; TearDown puts the C
    // locale back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CCtrlEditNumeric edit(3, 2);
    Create(edit);
    edit.SetText(u"2,5");
    EXPECT_EQ(edit.GetText(), CString(u"2,5"));
    // The text keeps its comma while the value is read as 2.5, so the locale's sign never reaches
    // the number parsing.
    EXPECT_EQ(edit.GetValue(), 2.5);
    EXPECT_EQ(edit.FormatValue(2.25), CString(u"2,25"));
}

}  // namespace
