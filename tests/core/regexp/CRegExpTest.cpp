/*
 * Tests a pattern engine at two levels: CRegExp, which throws CRegExpException, and the functions
 * in re, which return codes. The fixture installs an error sink before each test, so a text
 * reported by the engine lands in one shared string and can be compared together with its code.
 * Tables then pin down which patterns compile, what the engine's own escapes mean and which text
 * each group gets. The last tests use long or costly subjects, which must either finish or fail
 * with an error.
 */
#include "core/regexp/CRegExp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Readable failure output for CString values.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << CStringToAnsi(s) << '"';
}

namespace {

// The sink is a plain function with no object to write to, so the text has to sit in shared
// storage. The static is created on first use.
std::string& LastText()
{
    static std::string text;
    return text;
}

void CaptureText(const char* text)
{
    // Each report replaces the one before it, so a test sees the latest text only.
    LastText() = text;
}

// Routes the engine's error texts into LastText() for one test.
class RegExpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before each test, so a text from an earlier one cannot satisfy an expectation.
        LastText().clear();
        m_previous = re::RegSetErrorSink(&CaptureText);
    }
    // Puts back the sink found in SetUp, so code that runs after the test does not write into
    // LastText().
    void TearDown() override { re::RegSetErrorSink(m_previous); }

    // Compiles pattern and returns the code, 0 on success.
    static int CompileCode(const char16_t* pattern)
    {
        try {
            // The object is built just for its constructor, which compiles the pattern and throws
            // if that fails.
            CRegExp exp(pattern);
            return 0;
        } catch (const CRegExpException& e) {
            return e.GetCode();
        }
    }

private:
    re::RegErrorSink m_previous = nullptr;
};

TEST_F(RegExpTest, TimeCodePatternGivesFiveGroups)
{
    // In this engine \b stands for a blank, not a word boundary, so \b* takes the space before the
    // title and keeps it out of group 5.
    CRegExp exp(u"(\\d+):(\\d+):(\\d+)(\\.\\d+)?\\b*(.*)");
    ASSERT_TRUE(exp.Match(u"00:01:02.50 Intro"));
    EXPECT_EQ(exp.GetMatch(0), CString(u"00:01:02.50 Intro"));
    EXPECT_EQ(exp.GetMatch(1), CString(u"00"));
    EXPECT_EQ(exp.GetMatch(2), CString(u"01"));
    EXPECT_EQ(exp.GetMatch(3), CString(u"02"));
    EXPECT_EQ(exp.GetMatch(4), CString(u".50"));
    EXPECT_EQ(exp.GetMatch(5), CString(u"Intro"));
    // Ends are exclusive offsets: the time with its fraction takes 11 characters, the blank 1 and
    // the title 5, which makes 17.
    EXPECT_EQ(exp.GetMatchEnd(0), 17);

    // Without the fraction, group 4 takes no part and reads empty.
    ASSERT_TRUE(exp.Match(u"junk 1:2:3 Title"));
    EXPECT_EQ(exp.GetMatch(3), CString(u"3"));
    EXPECT_EQ(exp.GetMatch(4), CString());
    // An end of -1 marks a group that took no part. Group numbers beyond the last one read the
    // same way, and GetMatch gives an empty string for them and for a negative number.
    EXPECT_EQ(exp.GetMatchEnd(4), -1);
    EXPECT_EQ(exp.GetMatch(5), CString(u"Title"));
    EXPECT_EQ(exp.GetMatchEnd(6), -1);
    EXPECT_EQ(exp.GetMatch(6), CString());
    EXPECT_EQ(exp.GetMatch(-1), CString());
}

TEST_F(RegExpTest, CompileErrorsGiveTheirCodeAndText)
{
    struct Row {
        const char* name;
        const char16_t* pattern;
        int code;
        const char* text;
    };
    // The code gives the class of error, and the text separates cases that share a code: four
    // different mistakes around * + ? are reported under three texts. Capital forms of class
    // letters such as \D are errors and do not mean the negated class.
    const Row rows[] = {
        {"double star", u"a**", re::RegErrRepeat, "nested *?+"},
        {"star of empty group", u"(a*)*", re::RegErrRepeat, "*+ operand could be empty"},
        {"plus of caret", u"^+", re::RegErrRepeat, "*+ operand could be empty"},
        {"leading star", u"*a", re::RegErrRepeat, "?+* follows nothing"},
        {"operator after bar", u"a|?", re::RegErrRepeat, "?+* follows nothing"},
        {"reversed range", u"[z-a]", re::RegErrRange, "invalid [] range"},
        {"open bracket", u"[abc", re::RegErrBracket, "unmatched []"},
        {"range to end", u"[a-", re::RegErrBracket, "unmatched []"},
        {"open paren", u"(ab", re::RegErrParen, "unterminated ()"},
        {"close paren", u"ab)", re::RegErrParen, "unmatched ()"},
        {"trailing backslash", u"ab\\", re::RegErrTrailing, "trailing \\"},
        {"capital class letter", u"\\D+", re::RegErrClassEscape, "invalid class escape"},
        {"capital w", u"a\\W", re::RegErrClassEscape, "invalid class escape"},
        {"huge range", u"[\x01-\xFFFF]", re::RegErrTooBig, "regexp too big"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a row that reports nothing could pass on the text left by the row before.
        LastText().clear();
        EXPECT_EQ(CompileCode(row.pattern), row.code);
        EXPECT_EQ(LastText(), row.text);
    }

    // These look wrong but must compile. (a*)? is allowed although (a*)* is not, because ? tries
    // its operand at most once and cannot loop on an empty match. A ] outside a set and the braces
    // are ordinary characters, and \F and \E are accepted unlike \D and \W.
    for (const char16_t* ok : {u"a?", u"(a*)?", u"\\F", u"\\E", u"", u"]", u"a{2}", u"x^", u"[]a]", u"[a-]"}) {
        SCOPED_TRACE(CStringToAnsi(CString(ok)));
        EXPECT_EQ(CompileCode(ok), 0);
    }

    // The lower level returns its errors as codes. A null pattern, result pointer or program gives
    // the same code with a different text.
    std::unique_ptr<re::regexp> prog;
    EXPECT_EQ(re::regcomp(nullptr, &prog), re::RegErrArgument);
    EXPECT_EQ(LastText(), "Invalid expression");
    EXPECT_EQ(re::regcomp(u"a", nullptr), re::RegErrArgument);
    EXPECT_EQ(LastText(), "Invalid out regexp pointer");
    EXPECT_EQ(re::regexec(nullptr, u"a", 0, nullptr), re::RegErrArgument);
    EXPECT_EQ(LastText(), "NULL argument to regexec");
    EXPECT_EQ(re::re_nsubexp(nullptr), re::RegErrArgument);
    EXPECT_EQ(LastText(), "NULL argument to re_nsubexp");
    re::regexp corrupt;
    // This program is filled in by hand and not by regcomp; regexec must refuse it instead of
    // running it.
    corrupt.program = {char16_t(155), 0, 0, 0};
    EXPECT_EQ(re::regexec(&corrupt, u"a", 0, nullptr), re::RegErrArgument);
    EXPECT_EQ(LastText(), "corrupted regexp");
}

TEST_F(RegExpTest, MatchTable)
{
    struct Row {
        const char* name;
        const char16_t* pattern;
        const char16_t* subject;
        bool matches;
        const char16_t* whole; // slot 0 when it matches
        // Empty also stands for a pattern without groups and for a group that took no part; this
        // table does not tell them apart.
        const char16_t* group1;
    };
    // Several escapes differ from common regular expressions: \b is a space or tab, \n a
    // punctuation character, \a a letter, and \t just the letter t. Alternatives are tried in
    // order, so a|ab on "ab" gives "a" and not the longer text. Repetition is greedy but gives
    // back: in (.*)c on "abcabc" the star first takes all six characters, then returns one so that
    // c can match, which leaves "abcab" in group 1.
    const Row rows[] = {
        {"empty pattern", u"", u"abc", true, u"", u""},
        {"empty pattern, empty text", u"", u"", true, u"", u""},
        {"caret after text never matches", u"x^", u"x", false, u"", u""},
        {"caret only at start", u"^ab", u"xab", false, u"", u""},
        {"dollar at end", u"b$", u"abab", true, u"b", u""},
        {"bracket first is a member", u"[]a]+", u"x]a]y", true, u"]a]", u""},
        {"minus last is a member", u"[a-]+", u"b-a-c", true, u"-a-", u""},
        {"negated set", u"[^0-9]+", u"12ab3", true, u"ab", u""},
        {"backslash literal in set", u"[\\]", u"a\\b", true, u"\\", u""},
        {"escaped specials", u"\\(\\*\\)", u"x(*)y", true, u"(*)", u""},
        {"escaped t is t", u"\\t", u"a\tt", true, u"t", u""},
        {"braces are ordinary", u"{(\\d+)}", u"{12}{3}", true, u"{12}", u"12"},
        {"operator binds to last char", u"ab*", u"abbb", true, u"abbb", u""},
        {"question on last char", u"colou?r", u"color", true, u"color", u""},
        {"first alternative wins", u"a|ab", u"ab", true, u"a", u""},
        {"leftmost wins", u"b+", u"abbcbbb", true, u"bb", u""},
        {"repeated group keeps last", u"(a|b)+", u"xabab", true, u"abab", u"b"},
        {"star backtracks", u"(.*)c", u"abcabc", true, u"abcabc", u"abcab"},
        {"plus needs one", u"x(ab)+", u"xy", false, u"", u""},
        {"required literal present", u"a*bc", u"xxbc", true, u"bc", u""},
        {"required literal absent", u"a*bc", u"abab", false, u"", u""},
        {"first char scan", u"cat", u"concatenate", true, u"cat", u""},
        {"blank is space or tab", u"\\d+\\b+(\\p+)", u"12 \t x!", true, u"12 \t x!", u"x!"},
        {"blank is not newline", u"1\\b2", u"1\n2", false, u"", u""},
        {"n is punctuation", u"(\\d)\\n(\\d)", u"1.5", true, u"1.5", u"1"},
        {"n is not a line break", u"1\\n2", u"1\n2", false, u"", u""},
        {"word class", u"\\w+", u"--a_1--", true, u"a_1", u""},
        {"alnum class", u"\\m+", u"_ab1_", true, u"ab1", u""},
        {"unicode letter", u"\\a+", u"1\u00e9t\u00e9!", true, u"\u00e9t\u00e9", u""},
        {"upper and lower", u"\\u\\l", u"aBcD", true, u"Bc", u""},
        {"hex digits", u"\\x+", u"zz0aFg", true, u"0aF", u""},
        {"space class", u"a\\sb", u"a\nb", true, u"a\nb", u""},
        {"control class", u"\\c", u"ab\x01", true, u"\x01", u""},
        {"class never at end", u"a\\d*$", u"a", true, u"a", u""},
        {"escaped capital F", u"\\F", u"aF", true, u"F", u""},
        {"word start", u"\\<an", u"ban an", true, u"an", u""},
        {"word end", u"an\\>", u"and an", true, u"an", u""},
        {"word start needs a word char", u"\\<", u"  ", false, u"", u""},
        {"word end at subject end", u"n\\>", u"an", true, u"n", u""},
        {"question group", u"a(bc)?d", u"ad", true, u"ad", u""},
        {"tag expression", u"\\[((\\m|\\b)+)\\]([^,]*),?", u"[COLF]&HFFFFFF,[STYLE]no",
         true, u"[COLF]&HFFFFFF,", u"COLF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRegExp exp(row.pattern);
        // A wrong result ends the whole test here, because the group checks below make sense only
        // when the outcome is the expected one.
        ASSERT_EQ(exp.Match(row.subject), row.matches);
        if (row.matches) {
            EXPECT_EQ(exp.GetMatch(0), CString(row.whole));
            EXPECT_EQ(exp.GetMatch(1), CString(row.group1));
        } else {
            // After a failed match even slot 0 reads as unused.
            EXPECT_EQ(exp.GetMatchEnd(0), -1);
        }
    }
}

TEST_F(RegExpTest, EmptyPatternMatchesAtOffsetZero)
{
    std::unique_ptr<re::regexp> prog;
    ASSERT_EQ(re::regcomp(u"", &prog), 0);
    re::RegMatch slot;
    // regexec returns 1 for a match, while regcomp returns 0 for success; the two must not be
    // checked alike.
    EXPECT_EQ(re::regexec(prog.get(), u"text", 1, &slot), 1);
    // An empty match has start and end both 0, which keeps it distinct from the -1 of a slot that
    // was not used.
    EXPECT_EQ(slot.start, 0);
    EXPECT_EQ(slot.end, 0);
}

TEST_F(RegExpTest, TenOrMoreGroupsReportLikeTheFirstNine)
{
    // Groups are numbered by their opening parenthesis, so the outer ((l)m) is 12 and the inner
    // (l) is 13.
    CRegExp exp(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)((l)m)");
    ASSERT_TRUE(exp.Match(u"-abcdefghijklm-"));
    const char16_t* expected[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g",
                                  u"h", u"i", u"j", u"k", u"lm", u"l"};
    for (int i = 1; i <= 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(exp.GetMatch(i), CString(expected[i - 1]));
    }
    // The leading minus shifts the letters by one: j stands at offset 10 and ends at 11. Group 14
    // does not exist and gives -1.
    EXPECT_EQ(exp.GetMatchEnd(10), 11);
    EXPECT_EQ(exp.GetMatchEnd(14), -1);
}

TEST_F(RegExpTest, ManyGroupsBeyondTheTableAreNotRecorded)
{
    // A caller's table smaller than the group count only gets its slots.
    std::unique_ptr<re::regexp> prog;
    ASSERT_EQ(re::regcomp(u"(a)(b)", &prog), 0);
    // The count includes the whole match as slot 0, so two groups give 3.
    EXPECT_EQ(re::re_nsubexp(prog.get()), 3);
    // Room for the whole match and group 1 only. Group 2 also matches, but storing it would write
    // past this array.
    re::RegMatch slots[2];
    EXPECT_EQ(re::regexec(prog.get(), u"ab", 2, slots), 1);
    EXPECT_EQ(slots[1].start, 0);
    EXPECT_EQ(slots[1].end, 1);
}

TEST_F(RegExpTest, LongSubjectsMatchWithoutDeepRecursion)
{
    // Simple repetition runs in a loop: a long line is no problem.
    const std::u16string line(200000, u'x');
    CRegExp star(u"(.*)$");
    ASSERT_TRUE(star.Match(line.c_str()));
    EXPECT_EQ(star.GetMatchEnd(1), 200000);

    // A long run the pattern rescans from every offset still finishes.
    const std::u16string digits = std::u16string(5000, u'1') + u":";
    CRegExp timeCode(u"(\\d+):(\\d+):(\\d+)(\\.\\d+)?\\b*(.*)");
    EXPECT_FALSE(timeCode.Match(digits.c_str()));

    // Group repetition keeps a choice per character; moderate lengths work.
    const std::u16string tag = u"[" + std::u16string(20000, u'A') + u"]";
    CRegExp tagExp(u"\\[((\\m|\\b)+)\\]");
    ASSERT_TRUE(tagExp.Match(tag.c_str()));
    EXPECT_EQ(tagExp.GetMatch(1).GetLength(), 20000);
}

TEST_F(RegExpTest, RunawayMatchesFailWithAnError)
{
    struct Row {
        const char* name;
        const char16_t* pattern;
        std::u16string subject;
        const char* text;
    };
    // In the second row each a can match in four ways, so 40 of them give 4^40 paths, and all fail
    // at the b. In the third, \< matches at offset 0 without consuming anything, so the loop
    // repeats on the same spot until the depth limit stops it.
    const Row rows[] = {
        // Repetition deeper than the backtracking limit fails the match.
        {"deep repetition", u"(a|b)*$", std::u16string(600000, u'a'), "recursion too deep"},
        // Exponential backtracking stops at the work limit.
        {"exponential", u"((a|a)|(a|a))*c", std::u16string(40, u'a') + u"bc", "match too complex"},
        // A zero-width loop body cannot spin forever either.
        {"zero-width loop", u"(\\<)*x", u"abx", "recursion too deep"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built outside the try block: these patterns must compile, and only the match may throw
        // the expected exception.
        CRegExp exp(row.pattern);
        try {
            exp.Match(row.subject.c_str());
            ADD_FAILURE() << "expected CRegExpException";
        } catch (const CRegExpException& e) {
            // Both limits share one code, so the text below shows which of them stopped the match.
            EXPECT_EQ(e.GetCode(), re::RegErrTooComplex);
            EXPECT_EQ(LastText(), row.text);
        }
    }
}

} // namespace
