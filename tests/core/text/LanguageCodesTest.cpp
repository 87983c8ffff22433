/*
 * Guards two parallel tables, LanguageCodes and LanguageNames, in which one index selects a code
 * and its name. Known rows pin the old codes and odd spellings, a loop checks the form of the
 * entries, and a hash fixes the content and order of both tables together.
 */
#include "core/text/LanguageCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// Null entries become a visible text, because building a string from a null pointer is undefined
// behaviour.
std::u16string At(const LPCTSTR* table, int index)
{
    return table[index] ? std::u16string(table[index]) : std::u16string(u"<null>");
}

TEST(LanguageCodesTest, KnownEntries)
{
    struct Row {
        const char* name;
        int index;
        const char16_t* code;
        const char16_t* language;
    };
    // The old codes and misspellings are expected values; correcting one in the tables fails here.
    const Row rows[] = {
        {"no language", 0, u"--", u""},
        {"first real entry", 1, u"ab", u"Abkhazian"},
        {"English", 29, u"en", u"English"},
        {"German spelling", 39, u"de", u"Deutsch (German)"},
        {"older Hebrew code", 45, u"iw", u"Hebrew"},
        {"older Indonesian code", 49, u"in", u"Indonesian"},
        {"older Javanese code", 56, u"jw", u"Javanese"},
        {"older Moldavian code", 77, u"mo", u"Moldavian"},
        {"Oromo out of alphabetical order", 84, u"om", u"Afan (Oromo)"},
        {"older Serbo-Croatian code and spelling", 98, u"sh", u"Serbo-Crotain"},
        {"Tibetan spelling", 119, u"bo", u"Tibetian"},
        {"Ukrainian spelling", 126, u"uk", u"Ukranian"},
        {"older Yiddish code", 133, u"ji", u"Yiddish"},
        {"last entry", 136, u"zu", u"Zulu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(At(LanguageCodes, row.index), row.code);
        EXPECT_EQ(At(LanguageNames, row.index), row.language);
    }
}

TEST(LanguageCodesTest, EveryEntryIsWellFormed)
{
    std::set<std::u16string> seen;
    // Entry 0 is left out because its code "--" and empty name would fail the letter and name
    // checks.
    for (int i = 1; i < LANGUAGE_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(LanguageCodes[i], nullptr);
        ASSERT_NE(LanguageNames[i], nullptr);
        const std::u16string code = LanguageCodes[i];
        // Fatal on a wrong length, since the next check indexes both letters.
        ASSERT_EQ(code.size(), 2u);
        EXPECT_TRUE(code[0] >= u'a' && code[0] <= u'z' && code[1] >= u'a' && code[1] <= u'z');
        // The second member of insert's result is false when the code was already in the set.
        EXPECT_TRUE(seen.insert(code).second) << "duplicate code";
        EXPECT_NE(LanguageNames[i][0], u'\0');
    }
}

// A fingerprint of every code and name in order, so that a changed letter,
// a swapped pair or a moved entry (which would change stored projects) shows.
TEST(LanguageCodesTest, WholeTableIsUnchanged)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    auto add = [&hash](const std::u16string& s) {
        for (char16_t c : s) {
            hash ^= c;
            hash *= 0x100000001b3ULL;
        }
    };
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        // The tab and line end keep the fields apart: without them, "ab" with "c" would hash the
        // same as "a" with "bc".
        add(At(LanguageCodes, i) + u"\t" + At(LanguageNames, i) + u"\n");
    }
    EXPECT_EQ(hash, 0x0ecad37798a3510eULL);
}

} // namespace
