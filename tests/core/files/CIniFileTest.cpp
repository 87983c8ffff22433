/*
 * Pins down how ini text is parsed, looked up, changed and turned into numbers. Most parsing cases
 * go through one helper that feeds the same text in once from a file and once from memory, so both
 * routes must obey the same rules. Since a failed lookup returns an empty string, the error text
 * read right after it tells an absent entry from an empty one. The merging test runs on a single
 * object whose contents carry over from step to step, so its order matters.
 */
#include "core/files/CIniFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

class CIniFileTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("tq_ini_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left behind.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Replaces the contents when the name is already in use. A second call with the default name
    // therefore changes the file that an ini object already points to.
    CString Write(const std::string& bytes, const char* name = "def.ini") const
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return AnsiToCString((m_dir / name).string());
    }

    std::filesystem::path m_dir;
};

struct Lookup {
    const char16_t* section;
    const char16_t* name;
    // An empty string here means the entry exists without a value, which is a different case from
    // nullptr.
    const char16_t* value; // nullptr: absent
};

// Parses the text both ways and checks every lookup on both.
void ExpectBothWays(const CIniFileTest& test, const std::string& text, std::initializer_list<Lookup> lookups)
{
    CIniFile fromFile;
    fromFile.SetPath(test.Write(text));
    ASSERT_TRUE(fromFile.ReadFile());
    CIniFile fromBuffer;
    // The length is passed explicitly and leaves out the terminating zero, so the parser has to
    // stop by count.
    ASSERT_TRUE(fromBuffer.ParseBuffer(text.data(), static_cast<int>(text.size())));
    for (CIniFile* ini : {&fromFile, &fromBuffer}) {
        SCOPED_TRACE(ini == &fromFile ? "file" : "buffer");
        for (const Lookup& l : lookups) {
            SCOPED_TRACE(CString(l.section).ToUtf8() + "/" + CString(l.name).ToUtf8());
            if (l.value == nullptr) {
                // GetValue comes first because the error text checked next belongs to the latest
                // lookup.
                EXPECT_EQ(ini->GetValue(l.section, l.name), CString());
                EXPECT_FALSE(ini->GetError().IsEmpty());
            } else {
                EXPECT_EQ(ini->GetValue(l.section, l.name), CString(l.value));
            }
        }
    }
}

} // namespace

TEST_F(CIniFileTest, LineRules)
{
    struct Row {
        const char* name;
        std::string text;
        // The list only refers to its elements, which live as long as the table below; it is
        // passed on for use during the call and not stored.
        std::initializer_list<Lookup> lookups;
    };
    // Section and entry names are case-sensitive, so menudef does not find MENUDEF. A line splits
    // at its first equals sign: "key==v" gives the name "key" and the value "=v". Blanks around
    // names and values are trimmed, yet those inside section brackets count, so the section " My
    // Sec " needs its spaces in the lookup. A section that appears twice is one section, which is
    // why S holds both k and m.
    const Row rows[] = {
        {"blanks around = go", "[MENUDEF]\r\nShape = a.psd\r\n",
         {{u"MENUDEF", u"Shape", u"a.psd"}, {u"menudef", u"Shape", nullptr}, {u"MENUDEF", u"shape", nullptr}}},
        {"entry before the first header is ignored", "early=1\n[S]\nlate=2\n",
         {{u"S", u"early", nullptr}, {u"S", u"late", u"2"}, {u"", u"early", nullptr}}},
        {"key==v", "[S]\nkey==v\n", {{u"S", u"key", u"=v"}}},
        {"empty value and = first", "[S]\nempty=\n=x\n", {{u"S", u"empty", u""}, {u"S", u"", nullptr}}},
        {"[] names no current section", "[A]\na=1\n[]\nb=2\n[B]\nc=3\n",
         {{u"A", u"a", u"1"}, {u"A", u"b", nullptr}, {u"", u"b", nullptr}, {u"B", u"c", u"3"}}},
        {"comments are whole lines only", "[S]\n  # note=1\nx=1 # note\n#y=2\n",
         {{u"S", u"x", u"1 # note"}, {u"S", u"# note", nullptr}, {u"S", u"#y", nullptr}}},
        {"blanks inside brackets stay, extra brackets go", "[[ My Sec ]]\nk\t=\tv w \t\n",
         {{u" My Sec ", u"k", u"v w"}}},
        {"repeated name keeps the last value", "[S]\nk=1\nk=2\n[T]\n[S]\nm=3\n",
         {{u"S", u"k", u"2"}, {u"S", u"m", u"3"}}},
        {"last line without a line end is kept", "[S]\na=1\nb=2", {{u"S", u"a", u"1"}, {u"S", u"b", u"2"}}},
        {"UTF-8 and Windows-1252 text", "[S]\nname=d\xC3\xA9j\xC3\xA0\nold=caf\xE9\n",
         {{u"S", u"name", u"d\u00e9j\u00e0"}, {u"S", u"old", u"caf\u00e9"}}},
        // A leading UTF-8 byte-order mark is skipped, so the first section is not lost;
        // the same bytes anywhere else stay text.
        {"a UTF-8 mark before the first header is skipped", "\xEF\xBB\xBF[A]\na=1\n[B]\nb=2\n",
         {{u"A", u"a", u"1"}, {u"B", u"b", u"2"}}},
        {"a UTF-8 mark later is text", "[A]\n\xEF\xBB\xBF[B]\nb=2\n", {{u"B", u"b", nullptr}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectBothWays(*this, row.text, row.lookups);
    }
}

TEST_F(CIniFileTest, LongLinesAreReadWhole)
{
    const std::string value(5000, 'v');
    const std::string text = "[S]\nlong=" + value + "\nafter=1\n";
    // Looks at the line after the long one: were the 5000 characters cut into pieces, the rest
    // could be taken for lines of its own.
    ExpectBothWays(*this, text, {{u"S", u"after", u"1"}});
    CIniFile ini;
    ini.SetPath(Write(text));
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.GetValue(u"S", u"long").GetLength(), 5000);
}

TEST_F(CIniFileTest, ErrorsAndMerging)
{
    CIniFile ini;
    ini.SetPath(AnsiToCString((m_dir / "missing.ini").string()));
    EXPECT_FALSE(ini.ReadFile());
    EXPECT_EQ(ini.GetError(), CString()) << "a missing file sets no error text";

    // Both paths exist but are no regular files, and unlike a missing file they do set the error
    // text. Reading /dev/zero would never reach an end.
    for (const std::string& path : {m_dir.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        ini.SetPath(AnsiToCString(path));
        EXPECT_FALSE(ini.ReadFile());
        EXPECT_EQ(ini.GetError(), CString(u"Unable to open ini file."));
    }

    ini.SetPath(Write("[S]\na=1\nb=2\n"));
    ASSERT_TRUE(ini.ReadFile());
    // In these error texts "key" stands for the section and "value" for the entry name: T is an
    // unknown section, while S exists and lacks c.
    EXPECT_EQ(ini.GetValue(u"T", u"a"), CString());
    EXPECT_EQ(ini.GetError(), CString(u"Unable to locate specified key."));
    EXPECT_EQ(ini.GetValue(u"S", u"c"), CString());
    EXPECT_EQ(ini.GetError(), CString(u"Unable to locate specified value."));
    EXPECT_EQ(ini.GetNameCount(u"S"), 2);
    // -1 marks a section that does not exist.
    EXPECT_EQ(ini.GetNameCount(u"T"), -1);

    // Reading again without Clear merges: one copy of each name, the second read's values.
    Write("[S]\nb=20\nc=30\n");
    ASSERT_TRUE(ini.ReadFile());
    // a stays from the first read, b changes from 2 to 20 and c is new, which makes three names.
    EXPECT_EQ(ini.GetNameCount(u"S"), 3);
    EXPECT_EQ(ini.GetValue(u"S", u"a"), CString(u"1"));
    EXPECT_EQ(ini.GetValue(u"S", u"b"), CString(u"20"));
    EXPECT_EQ(ini.GetValue(u"S", u"c"), CString(u"30"));
    ini.Clear();
    EXPECT_EQ(ini.GetNameCount(u"S"), -1);

    // The last argument allows creation. Without it an unknown section fails, and so does an
    // unknown name in a known section, while changing an existing entry works.
    EXPECT_FALSE(ini.SetValue(u"S", u"a", u"1", false));
    EXPECT_TRUE(ini.SetValue(u"S", u"a", u"1", true));
    EXPECT_FALSE(ini.SetValue(u"S", u"b", u"2", false));
    EXPECT_TRUE(ini.SetValue(u"S", u"a", u"9", false));
    EXPECT_EQ(ini.GetValue(u"S", u"a"), CString(u"9"));

    // A null buffer counts as empty text when the length is 0; with a positive length it is
    // refused, as is a negative length.
    EXPECT_TRUE(ini.ParseBuffer(nullptr, 0));
    EXPECT_FALSE(ini.ParseBuffer(nullptr, 5));
    EXPECT_FALSE(ini.ParseBuffer("x", -1));
}

TEST_F(CIniFileTest, NumbersReadAsTheCLibraryDoes)
{
    struct Row {
        const char16_t* value;
        int asInt;
        double asDouble;
    };
    // Parsing skips leading blanks and stops at the first character that does not fit, so "  -7px"
    // gives -7. "0x10" is 0 as a decimal integer but 16 as a double, because the floating-point
    // parser accepts hexadecimal; "1e3" differs in the same way. Integers out of range are held at
    // the int limits. The lowest one is written as -2147483647 - 1 because 2147483648 does not fit
    // an int.
    const Row rows[] = {
        {u"42", 42, 42.0},          {u"  -7px", -7, -7.0},       {u"+3", 3, 3.0},
        {u"30.0", 30, 30.0},        {u"0x10", 0, 16.0},          {u"abc", 0, 0.0},
        {u"", 0, 0.0},              {u"1e3", 1, 1000.0},         {u"99999999999", 2147483647, 99999999999.0},
        {u"-99999999999", -2147483647 - 1, -99999999999.0}, {u".5", 0, 0.5},
    };
    CIniFile ini;
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.value).ToUtf8());
        // Each row overwrites the same entry; creation must be allowed for the first row, when
        // section N does not exist yet.
        ini.SetValue(u"N", u"v", row.value, true);
        EXPECT_EQ(ini.GetValueInt(u"N", u"v"), row.asInt);
        EXPECT_DOUBLE_EQ(ini.GetValueDouble(u"N", u"v"), row.asDouble);
    }
    // A missing name or section reads as zero, the same as text that is no number.
    EXPECT_EQ(ini.GetValueInt(u"N", u"missing"), 0);
    EXPECT_EQ(ini.GetValueDouble(u"none", u"v"), 0.0);
}
