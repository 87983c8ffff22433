// The window-free text rules of the typed edits: valid, numeric and
// separated text, values, time formats and field reads.

#include "ui/controls/CtrlEditRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace editrules;

TEST(EditRules, NumericValidTextTable)
{
    struct Row {
        const char* name;
        int whole;
        int places;
        UINT flags;
        int group;
        const char16_t* prefix;
        const char16_t* text;
        const char16_t* valid;
    };
    // The text is walked once from left to right: "12345" with three whole digits keeps 123 and
    // skips the rest, while "1.2345" stops as soon as two decimals are taken. A sign counts
    // wherever it stands, so "4-2" gives "-42". Padding needs at least one accepted character,
    // which is why "x" stays empty even with NUM_PAD_ALWAYS.
    const Row rows[] = {
        {"extra whole digits skipped", 3, 2, 0, 0, u"", u"12345", u"123"},
        {"decimals end the walk", 3, 2, 0, 0, u"", u"1.2345", u"1.23"},
        {"no places: the point ends it", 3, 0, 0, 0, u"", u"12.5", u"12"},
        {"sign anywhere", 3, 2, 0, 0, u"", u"4-2", u"-42"},
        {"sign refused", 3, 2, NUM_NO_NEGATIVE, 0, u"", u"-5", u"5"},
        {"letters dropped", 3, 2, 0, 0, u"", u"a1b2", u"12"},
        {"second point dropped", 3, 2, 0, 0, u"", u"1.2.3", u"1.23"},
        {"padded always", 3, 2, NUM_PAD_ALWAYS, 0, u"", u"7", u"7.00"},
        {"padded outside typing", 3, 2, NUM_PAD_NOT_TYPING, 0, u"", u"7.5", u"7.50"},
        {"nothing taken, nothing padded", 3, 2, NUM_PAD_ALWAYS, 0, u"", u"x", u""},
        {"grouped", 7, 0, 0, 3, u"", u"-1234567", u"-1,234,567"},
        {"prefix", 4, 2, 0, 0, u"$", u"12", u"$12"},
        {"lone sign", 3, 2, 0, 0, u"", u"-", u"-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NumericSettings s;
        s.maxWholeDigits = row.whole;
        s.decimalPlaces = row.places;
        s.flags = row.flags;
        s.digitsPerGroup = row.group;
        s.prefix = row.prefix;
        EXPECT_EQ(NumericValidText(s, row.text), std::u16string(row.valid));
    }
}

TEST(EditRules, NumericTextValuesAndFormats)
{
    NumericSettings s;
    s.decimalPoint = u',';
    s.groupSeparator = u'.';
    s.negativeSign = u'\u2212';
    // With false the field's own signs stay and only the group separators go; with true the sign
    // and the decimal point also become '-' and '.'.
    EXPECT_EQ(NumericText(s, u"\u22121.234,5", false), u"\u22121234,5");
    EXPECT_EQ(NumericText(s, u"\u22121.234,5", true), u"-1234.5");
    EXPECT_EQ(NumericValue(s, u"\u22122,5"), -2.5);
    // The decimals are cut, not rounded: -42,9 reads as -42.
    EXPECT_EQ(NumericIntValue(s, u"\u221242,9"), -42);
    EXPECT_EQ(NumericValue(s, u""), 0.0);
    EXPECT_EQ(FormatValue(s, 2.5, true), u"2,5");
    EXPECT_EQ(FormatValue(s, 0.0, true), u"0");
    NumericSettings plain;
    // A number too large for int stops at the largest int instead of wrapping round.
    EXPECT_EQ(NumericIntValue(plain, u"99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(SeparatedText(plain, u""), u"");
    plain.prefix = u"$";
    // An empty text gets no prefix, but a lone decimal point already does.
    EXPECT_EQ(SeparatedText(plain, u"."), u"$.");
}

TEST(EditRules, TimeFormatsAndReads)
{
    TimeSettings twelve;
    // Without a marker the hour is on the 24-hour clock: 0 becomes 12 AM and 12 becomes 12 PM. A
    // given marker wins, so 3 with "PM" stays 03.
    EXPECT_EQ(FormatTime(twelve, 0, 5, 0, 0, u""), u"12:05 AM");
    EXPECT_EQ(FormatTime(twelve, 12, 5, 0, 0, u""), u"12:05 PM");
    EXPECT_EQ(FormatTime(twelve, 3, 5, 0, 0, u"PM"), u"03:05 PM");
    TimeSettings day;
    day.flags = TIME_24HOUR | TIME_SECONDS | TIME_FRAMES;
    day.separator = u'.';
    // The 24-hour format folds the marker into the hour: 3 PM becomes 15 and 12 AM becomes 00.
    EXPECT_EQ(FormatTime(day, 3, 5, 7, 9, u"PM"), u"15.05.07.09");
    EXPECT_EQ(FormatTime(day, 12, 0, 0, 0, u"AM"), u"00.00.00.00");
    // A field with one digit or with a letter in it reads as -1, so a half-typed part is not taken
    // for a number.
    EXPECT_EQ(TimeHour(u"1"), -1);
    EXPECT_EQ(TimeMinute(u"10:4"), -1);
    EXPECT_EQ(TimeSecond(u"10:45:x1"), -1);
    EXPECT_EQ(TimeAmPm(twelve, u"10:45 PM"), u"PM");
    EXPECT_TRUE(TimeIsValid(twelve, u"12:00 AM", true));
    EXPECT_FALSE(TimeIsValid(twelve, u"12:00", false));
    EXPECT_FALSE(TimeIsValid(day, u"10.00.00", false));  // frames missing
    // Parts above their limit come down to it, 99 to 23 or 59, while the frames become 00. Parts
    // that can't be read come from the passed time.
    EXPECT_EQ(TimeValidText(day, u"99.99.99.99", {1, 2, 3}), u"23.59.59.00");
    EXPECT_EQ(TimeValidText(day, u"x", {1, 2, 3}), u"01.02.03.00");
}

}  // namespace
