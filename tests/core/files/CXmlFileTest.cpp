/*
 * Checks how an XML document travels between memory and disk: which bytes are written, how bytes
 * in several encodings are read, and what Load and Close report. In write mode Load takes the
 * path, the Add calls build the document, and Close or the destructor writes it. In the default
 * mode Load reads and parses at once. The fixture gives every test a folder of its own, so the
 * tests can compare raw bytes and remove everything afterwards.
 */
#include "core/files/CXmlFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <ostream>
#include <string>

inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << CStringToAnsi(s) << '"';
}

namespace {

class XmlFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps parallel runs apart, and the test name keeps tests of one run
        // apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("xmlfile-test-" + std::to_string(std::random_device{}()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CString PathOf(const char* name) const { return CString::FromUtf8((m_dir / name).string()); }

    void WriteBytes(const char* name, const std::string& bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and can be loaded right after. Opening it this way also discards earlier content, which
        // lets a test reuse one name.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }

    std::string ReadBytes(const char* name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_dir;
};

TEST_F(XmlFileTest, WritesLatin1WithCharacterReferences)
{
    {
        CXmlFile out(CXmlFile::ModeWrite);
        // The file does not exist yet; in write mode Load succeeds without it.
        ASSERT_TRUE(out.Load(PathOf("out.xml")));
        ASSERT_TRUE(out.AddElement(u"dvd", u""));
        // Latin-1 holds U+00E9 as the byte E9. U+4E2D has no byte there and becomes the decimal
        // reference &#20013;. U+1F600 is two UTF-16 units but has to come out as one reference,
        // &#128512;.
        ASSERT_TRUE(out.AddChildElement(u"name", u"Caf\u00e9 \u4e2d \U0001F600 <x>"));
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(out.Close()); // nothing changed since
    }
    // Every character after one that no byte holds is still in the file.
    EXPECT_EQ(ReadBytes("out.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                                    "<dvd>\r\n<name>Caf\xE9 &#20013; &#128512; &lt;x&gt;</name>\r\n</dvd>\r\n");

    CXmlFile in;
    ASSERT_TRUE(in.Load(PathOf("out.xml")));
    ASSERT_TRUE(in.FindElement(u"dvd"));
    CString name;
    ASSERT_TRUE(in.FindChildData(u"name", name));
    EXPECT_EQ(name, CString(u"Caf\u00e9 &#20013; &#128512; <x>")); // references read as written
    EXPECT_TRUE(in.Close()); // the sign that the document was read
    EXPECT_FALSE(in.Close());
}

TEST_F(XmlFileTest, WritesOnDestructionAndReportsFailedWrites)
{
    {
        // No Close here, so the write has to happen when the object leaves the block.
        CXmlFile out(CXmlFile::ModeWrite);
        ASSERT_TRUE(out.Load(PathOf("later.xml")));
        out.SetEncoding(u"windows-1252");
        ASSERT_TRUE(out.AddElement(u"a", u"1"));
    }
    EXPECT_EQ(ReadBytes("later.xml"), "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\r\n<a>1</a>\r\n");

    CXmlFile out(CXmlFile::ModeWrite);
    // The folder does not exist, yet Load succeeds because nothing is opened for writing until
    // Close, which then reports the failure.
    ASSERT_TRUE(out.Load(PathOf("missing-folder/x.xml")));
    ASSERT_TRUE(out.AddElement(u"a", u""));
    EXPECT_FALSE(out.Close());
}

TEST_F(XmlFileTest, ReadsEveryEncoding)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The UTF-16 rows pass the length 20 because the bytes contain zeros, at which a plain C
    // string would end. In the fallback row E9 would need two continuation bytes in UTF-8 but is
    // followed by 80 and <, so the bytes are read as windows-1252, where 80 is the euro sign.
    const Row rows[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF<a>\xC3\xA9\xE2\x82\xAC</a>"},
        {"utf-8 without mark", "<a>\xC3\xA9\xE2\x82\xAC</a>"},
        {"windows-1252 fallback", "<a>\xE9\x80</a>"},
        {"utf-16 little-endian", std::string("\xFF\xFE<\0a\0>\0\xE9\0\xAC\x20<\0/\0a\0>\0", 20)},
        {"utf-16 big-endian", std::string("\xFE\xFF\0<\0a\0>\0\xE9\x20\xAC\0<\0/\0a\0>", 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes("in.xml", row.bytes);
        CXmlFile in;
        ASSERT_TRUE(in.Load(PathOf("in.xml")));
        // The last line gets a CR LF too, although none of the files ends with one.
        EXPECT_EQ(in.GetDocument(), CString(u"<a>\u00e9\u20ac</a>\r\n"));
        ASSERT_TRUE(in.FindElement(u"a"));
        EXPECT_EQ(in.GetElementData(in.GetCurrentElement()), CString(u"\u00e9\u20ac"));
    }

    // Lines are joined with CR LF whatever ended them.
    WriteBytes("lines.xml", "<a>\n<b>x</b>\r<c/></a>");
    CXmlFile lines;
    ASSERT_TRUE(lines.Load(PathOf("lines.xml")));
    EXPECT_EQ(lines.GetDocument(), CString(u"<a>\r\n<b>x</b>\r\n<c/></a>\r\n"));

    CXmlFile missing;
    EXPECT_FALSE(missing.Load(PathOf("absent.xml")));
    EXPECT_FALSE(missing.Close());

    // Reading works here but parsing does not: Load passes the failure on, the parser's message
    // stays available, and Close gives no sign of a read document.
    WriteBytes("bad.xml", "<a>unclosed");
    CXmlFile bad;
    EXPECT_FALSE(bad.Load(PathOf("bad.xml")));
    EXPECT_EQ(bad.GetError(), CString(u"Element tag not found"));
    EXPECT_FALSE(bad.Close());
}

TEST_F(XmlFileTest, NamePrefixGoesBeforeGivenNames)
{
    CXmlFile out(CXmlFile::ModeWrite);
    ASSERT_TRUE(out.Load(PathOf("prefix.xml")));
    out.SetNamePrefix(u"x:");
    ASSERT_TRUE(out.AddElement(u"a", u""));
    ASSERT_TRUE(out.AddChildElement(u"b", u"1"));
    // The XML declaration is absent from the text in memory; it is added when the file is written.
    EXPECT_EQ(out.GetDocument(), CString(u"<x:a>\r\n<x:b>1</x:b>\r\n</x:a>\r\n"));

    // Setting the document to its own text puts the cursor back at the top. The searches below
    // then show that the prefix is also added to names looked up: "a" finds x:a.
    ASSERT_TRUE(out.SetDocument(out.GetDocument()));
    ASSERT_TRUE(out.FindElement(u"a"));
    CString data;
    ASSERT_TRUE(out.FindChildData(u"b", data));
    EXPECT_EQ(data, CString(u"1"));
    out.SetDocument(out.GetDocument());
    // The prefix must not be put before a null name, or the search would look for an element
    // called "x:". It also succeeds without a FindElement call first.
    EXPECT_TRUE(out.FindChildElement(nullptr)); // no name still means any element
}

} // namespace
