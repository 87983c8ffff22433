/*
 * Pins down the text behaviour of CString and its conversions to and from UTF-8, narrow bytes and
 * QString. Many cases sit in local tables of Row whose results are computed while the table is
 * built; the loop afterwards only compares them, with SCOPED_TRACE putting the row's name in a
 * failure message. Positions and lengths out of range are expected to clamp, return an empty
 * result or be ignored rather than throw. Editing cases chain calls on one string, so an expected
 * value there depends on the steps above it and their order matters.
 */
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringQt.h"
#include "tests/platform/mfc/TestObjects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace {

// A null pointer or a negative count gives an empty string, and reading an empty string as LPCTSTR
// still yields a pointer to a terminator, never null.
TEST(CStringTest, ConstructionAndNullInputs)
{
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_EQ(CString(u"abc", 2), u"ab");
    EXPECT_TRUE(CString(u"abc", -1).IsEmpty());
    EXPECT_EQ(CString(u'x', 3), u"xxx");
    const CString empty;
    const LPCTSTR p = empty;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], u'\0');
    CString s = u"ab";
    s += u'c';
    s += CString(u"d");
    s += u"e";
    EXPECT_EQ(u"<" + s + u'>', u"<abcde>");
    CString t;
    t.Append(u"xyz", 2);
    t.AppendChar(u'!');
    t.Append(s);
    // At this point t is "xy" + "!" + "abcde", so keeping four units leaves "xy!a".
    t.Truncate(4);
    EXPECT_EQ(t, u"xy!a");
    t.SetString(nullptr, 3);
    EXPECT_TRUE(t.IsEmpty());
    // Reading outside the string returns a zero unit and writing outside it changes nothing, so s
    // is still "abcde" at the end.
    EXPECT_EQ(s.GetAt(99), u'\0');
    EXPECT_EQ(s[INT_PTR(1)], u'b');
    EXPECT_EQ(s[std::size_t(2)], u'c');
    EXPECT_EQ(s[-1], u'\0');
    s.SetAt(-1, u'z'); // ignored
    EXPECT_EQ(s, u"abcde");
}

TEST(CStringTest, OrdinalComparisons)
{
    const CString a = u"Apple";
    EXPECT_TRUE(a == u"Apple");
    EXPECT_TRUE(u"Apple" == a);
    EXPECT_TRUE(a != u"apple");
    EXPECT_TRUE(a < CString(u"apple")); // 'A' < 'a' by unit
    EXPECT_LT(a.Compare(u"Apples"), 0);
    EXPECT_GT(a.Compare(u"App"), 0);
    EXPECT_EQ(a.CompareNoCase(u"aPPLE"), 0);
    EXPECT_LT(a.CompareNoCase(u"banana"), 0);
    // Case folding must reach beyond ASCII: the accented letters differ only in case and compare
    // as equal.
    EXPECT_EQ(CString(u"\u00C9T\u00C9").CompareNoCase(u"\u00E9t\u00E9"), 0);
    // A null argument is accepted and sorts before a non-empty string.
    EXPECT_EQ(a.Compare(nullptr), 1);
}

// Mid(-2, 2) moves the start to 0 but keeps the count of 2, giving "He"; shortening the count by
// the skipped units would give an empty string instead.
TEST(CStringTest, SlicesClampOutOfRange)
{
    struct Row {
        const char* name;
        CString got;
        const char16_t* want;
    };
    const CString s = u"Hello";
    const Row rows[] = {
        {"mid", s.Mid(1, 3), u"ell"},
        {"mid to end", s.Mid(2), u"llo"},
        {"mid past end", s.Mid(9), u""},
        {"mid negative first", s.Mid(-2, 2), u"He"},
        {"mid count too long", s.Mid(3, 99), u"lo"},
        {"mid negative count", s.Mid(1, -1), u""},
        {"left", s.Left(2), u"He"},
        {"left too long", s.Left(99), u"Hello"},
        {"left negative", s.Left(-3), u""},
        {"right", s.Right(3), u"llo"},
        {"right too long", s.Right(99), u"Hello"},
        {"right negative", s.Right(-1), u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.got, r.want);
    }
}

TEST(CStringTest, FindAndReplace)
{
    CString s = u"a.b.c";
    EXPECT_EQ(s.Find(u'.'), 1);
    EXPECT_EQ(s.Find(u'.', 2), 3);
    EXPECT_EQ(s.Find(u'.', 99), -1);
    EXPECT_EQ(s.Find(u"b.c"), 2);
    EXPECT_EQ(s.Find(u"x"), -1);
    EXPECT_EQ(s.ReverseFind(u'.'), 3);
    // The result is the earliest position of any listed character, not of the first one listed:
    // 'b' at 2 wins over 'c' at 4.
    EXPECT_EQ(s.FindOneOf(u"cb"), 2);
    EXPECT_EQ(s.FindOneOf(u"xyz"), -1);

    EXPECT_EQ(s.Replace(u'.', u'/'), 2);
    EXPECT_EQ(s, u"a/b/c");
    // The literal is two backslashes, so this replacement lengthens the text from 5 to 7 units.
    EXPECT_EQ(s.Replace(u"/", u"\\\\"), 2);
    EXPECT_EQ(s, u"a\\\\b\\\\c");
    // An empty search text matches nowhere, so the string stays as it is and the count is 0.
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    CString t = u"aaaa";
    EXPECT_EQ(t.Replace(u"aa", u"a"), 2); // non-overlapping, left to right
    EXPECT_EQ(t, u"aa");
    // A null replacement acts as empty text, so the matches are deleted.
    EXPECT_EQ(t.Replace(u"a", nullptr), 2);
    EXPECT_TRUE(t.IsEmpty());

    CString r = u"banana";
    EXPECT_EQ(r.Remove(u'a'), 3);
    EXPECT_EQ(r, u"bnn");
    // Insert and Delete return the new length. Insert at 99 appends, Delete(2, 99) stops at the
    // end, and Delete(-5, 1) starts at 0, which turns "bn" into "n".
    EXPECT_EQ(r.Insert(1, u'a'), 4);
    EXPECT_EQ(r.Insert(99, u"!"), 5);
    EXPECT_EQ(r, u"bann!");
    EXPECT_EQ(r.Delete(1, 2), 3);
    EXPECT_EQ(r, u"bn!");
    EXPECT_EQ(r.Delete(2, 99), 2);
    EXPECT_EQ(r.Delete(-5, 1), 1);
    EXPECT_EQ(r, u"n");
}

TEST(CStringTest, TrimCaseAndSpans)
{
    CString s = u" \t text \r\n";
    EXPECT_EQ(s.Trim(), u"text");
    CString q = u"\"quoted\"";
    EXPECT_EQ(q.Trim(u'"'), u"quoted");
    CString d = u"--==x==--";
    // The argument is a set of characters, not a prefix, so mixed runs of '-' and '=' go together.
    // Each side is trimmed on its own copy because trimming edits the string it is called on.
    EXPECT_EQ(CString(d).TrimLeft(u"-="), u"x==--");
    EXPECT_EQ(CString(d).TrimRight(u"-="), u"--==x");
    EXPECT_EQ(CString(u"   ").Trim(), u"");

    CString m = u"MiXeD \u00C4\u00D6";
    EXPECT_EQ(CString(m).MakeLower(), u"mixed \u00E4\u00F6");
    EXPECT_EQ(CString(m).MakeUpper(), u"MIXED \u00C4\u00D6");
    EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");

    EXPECT_EQ(CString(u"123abc").SpanIncluding(u"0123456789"), u"123");
    EXPECT_EQ(CString(u"abc;def").SpanExcluding(u";,"), u"abc");
    // With none of the listed characters present, the span is the whole string.
    EXPECT_EQ(CString(u"abc").SpanExcluding(u";"), u"abc");
}

TEST(CStringTest, TokenizeWalksTokensThenEnds)
{
    const CString s = u",,one, two,,three,";
    int pos = 0;
    std::u16string seen;
    // The loop tests pos right after a call, so the call that returns "three" must still leave pos
    // at something other than -1; only the following call, which finds no token, sets it. Runs of
    // delimiters give no empty tokens.
    for (CString tok = s.Tokenize(u", ", pos); pos != -1; tok = s.Tokenize(u", ", pos))
        seen += tok.Str() + u'|';
    EXPECT_EQ(seen, u"one|two|three|");
    EXPECT_EQ(pos, -1);

    int start = 0;
    EXPECT_EQ(s.Tokenize(u"", start), s); // no delimiters: the rest is one token
    EXPECT_TRUE(s.Tokenize(u"", start).IsEmpty());
    EXPECT_EQ(start, -1);
}

TEST(CStringTest, GetBufferAndRelease)
{
    CString s = u"abc";
    char16_t* buf = s.GetBuffer(10);
    ASSERT_GE(s.GetLength(), 10);
    EXPECT_EQ(buf[0], u'a');
    // This overwrites the old terminator. ReleaseBuffer() without a length has to find the end
    // itself, so the units after index 3 must already be zero for the result to be "abcd".
    buf[3] = u'd';
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"abcd");
    buf = s.GetBufferSetLength(2);
    buf[1] = u'X';
    // An explicit length sets the size directly, without a search for a terminator.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, u"aX");
    s.GetBuffer(0);
    s.ReleaseBuffer(1);
    EXPECT_EQ(s, u"a");
}

TEST(CStringTest, FormatConversions)
{
    struct Row {
        const char* name;
        CString got;
        const char16_t* want;
    };
    const auto fmt = [](LPCTSTR f, const auto&... args) {
        CString s;
        s.Format(f, args...);
        return s;
    };
    const CString wide = u"w\u00E9de";
    // Integer conversions take the width named in the format: %hd keeps the low 16 bits, so 70000
    // - 65536 = 4464, and %u of -1 is 4294967295. %s takes wide text and %S narrow text read as
    // UTF-8. A trailing '%' and an unknown conversion are copied through unchanged.
    const Row rows[] = {
        {"wide %s", fmt(u"[%s]", wide), u"[w\u00E9de]"},
        {"wide pointer %s", fmt(u"%s", u"lit"), u"lit"},
        {"narrow %S", fmt(u"%S", "na\xc3\xafve"), u"na\u00EFve"},
        {"null %s", fmt(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {"%d", fmt(u"%d", -42), u"-42"},
        {"%02d", fmt(u"%02d:%02d", 5, 30), u"05:30"},
        {"%u", fmt(u"%u", 4000000000u), u"4000000000"},
        {"%u negative int", fmt(u"%u", -1), u"4294967295"},
        {"%x", fmt(u"%x", 255), u"ff"},
        {"%X width", fmt(u"%04X", 0xABu), u"00AB"},
        {"%x negative", fmt(u"%x", -1), u"ffffffff"},
        {"%f", fmt(u"%f", 1.5), u"1.500000"},
        {"%.2f", fmt(u"%.2f", 3.14159), u"3.14"},
        {"%%", fmt(u"100%%"), u"100%"},
        {"%c", fmt(u"%c%c", u'A', u'\u00E9'), u"A\u00E9"},
        {"%-5s|", fmt(u"%-5s|", u"ab"), u"ab   |"},
        {"%5s", fmt(u"%5s", u"ab"), u"   ab"},
        {"%.2s", fmt(u"%.2s", u"abcdef"), u"ab"},
        {"star width", fmt(u"%*d", 4, 7), u"   7"},
        {"%I64d", fmt(u"%I64d", std::int64_t(-5000000000)), u"-5000000000"},
        {"%lld", fmt(u"%lld", 123456789012LL), u"123456789012"},
        {"%ld with LONG", fmt(u"%ld", LONG(-7)), u"-7"},
        {"%hd", fmt(u"%hd", 70000), u"4464"},
        {"%e", fmt(u"%e", 12345.0), u"1.234500e+04"},
        {"%g", fmt(u"%g", 0.5), u"0.5"},
        {"%+d", fmt(u"%+d", 3), u"+3"},
        {"%p", fmt(u"%p", reinterpret_cast<void*>(0x1234)), u"0000000000001234"},
        {"std::string %S", fmt(u"%S", std::string("x")), u"x"},
        {"dangling %", fmt(u"50%"), u"50%"},
        {"unknown conversion", fmt(u"%y"), u"%y"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.got, r.want);
    }
}

TEST(CStringTest, FormatMismatchesAreHarmless)
{
    CString s;
    // The real type of an argument counts, not just the letter: an integer under %s prints as a
    // number, text under %d prints as 0, and a missing argument prints as zero.
    s.Format(u"%s and %d", 5, u"text");
    EXPECT_EQ(s, u"5 and 0");
    s.Format(u"%s %d %f|", 1); // too few arguments
    EXPECT_EQ(s, u"1 0 0.000000|");
    int n = 77;
    // %n produces no output and does not write through the pointer, so n keeps 77.
    s.Format(u"a%nb", &n);
    EXPECT_EQ(s, u"ab");
    EXPECT_EQ(n, 77);
    s.Format(u"%999999999d", 1); // absurd widths are capped, not allocated
    EXPECT_LE(s.GetLength(), 1 << 16);
    s = u"self";
    // The argument is the destination itself, so its text must be read before the old contents are
    // replaced.
    s.Format(u"<%s>", s);
    EXPECT_EQ(s, u"<self>");
    s.AppendFormat(u"%d", 1);
    EXPECT_EQ(s, u"<self>1");
}

TEST(CStringTest, FormatIgnoresProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text behind the returned
    // pointer.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale unchanged, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    CString s;
    s.Format(u"%.1f", 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(s, u"2.5");
}

TEST(CStringTest, AnsiDecodesUtf8WithWindows1252Fallback)
{
    struct Row {
        const char* name;
        std::string bytes;
        const char16_t* want;
    };
    // Bytes that are not valid UTF-8 become one character each through Windows-1252: the cut-off
    // pair E2 82 gives U+00E2 and U+201A. Overlong forms and encoded surrogates count as invalid
    // too.
    const Row rows[] = {
        {"ascii", "plain", u"plain"},
        {"lone E9", "caf\xe9", u"caf\u00E9"},
        {"valid utf-8", "caf\xc3\xa9", u"caf\u00E9"},
        {"1252 euro and quotes", "\x80\x93\x94", u"\u20AC\u201C\u201D"},
        {"unassigned 1252 byte", "\x81", u"\u0081"},
        {"truncated sequence", "\xe2\x82", u"\u00E2\u201A"},
        {"overlong slash", "\xc0\xaf", u"\u00C0\u00AF"},
        {"encoded surrogate", "\xed\xa0\x80", u"\u00ED\u00A0\u20AC"},
        {"four-byte", "\xf0\x9f\x98\x80", u"\U0001F600"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(AnsiToCString(r.bytes), r.want);
    }
    EXPECT_EQ(CString("caf\xe9"), u"caf\u00E9");
    // Encoding produces UTF-8, so text that came from the single byte E9 goes back out as C3 A9.
    EXPECT_EQ(CStringToAnsi(CString(u"caf\u00E9")), "caf\xc3\xa9");
}

TEST(CStringTest, Utf8RoundTripAndBadUnits)
{
    const CString s = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
    // FromUtf8 has no Windows-1252 fallback and puts U+FFFD in place of a bad byte. The literal is
    // split because the hex escape would otherwise take in the 'a' as another digit.
    EXPECT_EQ(CString::FromUtf8("\xff" "a"), u"\uFFFDa");
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(CString(lone).ToUtf8(), "x\xef\xbf\xbdy");
}

TEST(CStringTest, HashAndQtConversion)
{
    std::unordered_set<CString> set{CString(u"a"), CString(u"b"), CString(u"a")};
    EXPECT_EQ(set.size(), 2u);

    // One letter, a surrogate pair and a lone surrogate make four UTF-16 units. The lone one must
    // survive the trip, which a detour through UTF-8 would not allow, since ToUtf8 replaces it.
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD800, 0};
    const CString s(units);
    const QString q = ToQString(s);
    EXPECT_EQ(q.size(), 4);
    EXPECT_EQ(FromQString(q), s);
    EXPECT_EQ(FromQString(QString()), u"");
}

} // namespace
