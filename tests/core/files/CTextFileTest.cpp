/*
 * Tests reading text files line by line in several encodings and writing them back byte for byte.
 * The reader finds the encoding from the mark at the start of the file, then yields lines until it
 * returns false; it can open a path itself or work on a file the caller owns. The writer takes the
 * encoding as a number, puts out the matching mark and buffers its output until it is closed or
 * destroyed. The tests share a temporary folder per test, and the writer's output is also fed to
 * the reader to show that the two agree.
 */
#include "core/files/CTextFile.h"

#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class CTextFileTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("tq_text_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CString Write(const std::string& bytes, const char* name = "in.txt") const
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return AnsiToCString((m_dir / name).string());
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    CString PathOf(const char* name) const { return AnsiToCString((m_dir / name).string()); }

    // Reads up to the end and leaves the file there, so reading the same lines again needs
    // SeekToBegin first.
    static std::vector<CString> Lines(CTextFile& file)
    {
        std::vector<CString> lines;
        CString line;
        while (file.ReadLine(line))
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path m_dir;
};

std::string Repeat(const std::string& unit, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

} // namespace

TEST_F(CTextFileTest, EncodingsAndLineEnds)
{
    struct Row {
        const char* name;
        std::string bytes;
        // 0 is a file without a mark, 1 is UTF-16 big-endian, 2 is UTF-16 little-endian and 3 is
        // UTF-8 with a mark.
        int encoding;
        std::vector<CString> lines;
    };
    // Texts that contain zero bytes are built with an explicit length, because a plain literal
    // would end at the first zero. CR LF counts as one line end, but LF CR as two, which gives an
    // empty line between them. Damaged input is not an error: in UTF-8 with a mark, each stray
    // byte and each byte of a four-byte sequence becomes U+FFFD, while a sequence cut off by the
    // end of the file is dropped, as is an odd last byte in UTF-16.
    const Row rows[] = {
        {"empty file", "", 0, {}},
        {"UTF-16LE mark only", "\xFF\xFE", 2, {}},
        {"UTF-8 mark only", "\xEF\xBB\xBF", 3, {}},
        {"one byte", "a", 0, {u"a"}},
        {"no terminator", "abc", 0, {u"abc"}},
        {"CR LF CR LF", "a\r\n\r\nb", 0, {u"a", u"", u"b"}},
        {"LF CR is two ends", "a\n\rb", 0, {u"a", u"", u"b"}},
        {"CR alone", "a\rb\r", 0, {u"a", u"b"}},
        {"final terminator adds no line", "a\r\n", 0, {u"a"}},
        {"a terminator at the start ends no line", "\r\nx", 0, {u"x"}},
        {"EF BB without BF reads from byte 0", "\xEF\xBBx\r\ny", 0, {u"\u00ef\u00bbx", u"y"}},
        {"ANSI is UTF-8", "d\xC3\xA9j\xC3\xA0", 0, {u"d\u00e9j\u00e0"}},
        {"ANSI falls back to 1252", "caf\xE9 \x80", 0, {u"caf\u00e9 \u20ac"}},
        {"UTF-16BE", std::string("\xFE\xFF\x00\x41\x00\x0D\x00\x0A\x04\x10", 10), 1, {u"A", u"\u0410"}},
        {"UTF-16LE", std::string("\xFF\xFE\x41\x00\x0A\x00\x10\x04", 8), 2, {u"A", u"\u0410"}},
        {"UTF-16LE odd last byte", std::string("\xFF\xFE\x41\x00\x42", 5), 2, {u"A"}},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "a\xC3\xA9\xE2\x82\xAC\r\nz", 3, {u"a\u00e9\u20ac", u"z"}},
        {"UTF-8 stray and four-byte bytes", "\xEF\xBB\xBF\x80x\xF0\x9F\x98\x80", 3,
         {u"\uFFFDx\uFFFD\uFFFD\uFFFD\uFFFD"}},
        {"UTF-8 cut at the end", "\xEF\xBB\xBF" "a\xE2\x82", 3, {u"a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTextFile file(Write(row.bytes));
        // The encoding is known right after construction, before any line is read.
        EXPECT_EQ(file.GetEncoding(), row.encoding);
        EXPECT_EQ(Lines(file), row.lines);
        CString untouched = u"keep";
        // At the end of the file the caller's string must stay as it was, not be emptied.
        EXPECT_FALSE(file.ReadLine(untouched));
        EXPECT_EQ(untouched, CString(u"keep"));
    }
}

TEST_F(CTextFileTest, LongLinesAndBufferBoundaries)
{
    // 5000 characters in one line, and a CR LF split across the 1024-byte refill.
    const std::string longLine = Repeat("0123456789", 500);
    // The long line and its CR LF take 5002 bytes, and 5002 % 1024 is 906, so 117 letters follow.
    // The next CR then sits at offset 5119, the last byte of the fifth 1024-byte block, and its LF
    // starts the sixth.
    const std::string bytes = longLine + "\r\n" + std::string(1023 - 5002 % 1024, 'y') + "\r\nz";
    CTextFile ansi(Write(bytes));
    std::vector<CString> lines = Lines(ansi);
    // If the split CR LF were taken for two line ends, an empty fourth line would appear.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], AnsiToCString(longLine));
    EXPECT_EQ(lines[2], CString(u"z"));

    std::string wide = "\xFF\xFE";
    // The zero after each letter makes a little-endian UTF-16 character: 10000 bytes of text in a
    // single line without a terminator.
    for (int i = 0; i < 5000; ++i)
        wide += std::string(1, static_cast<char>('a' + i % 26)) + std::string(1, '\0');
    CTextFile utf16(Write(wide, "wide.txt"));
    lines = Lines(utf16);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].GetLength(), 5000);
    // 4999 % 26 is 7, so the last character must be h; a slip of one byte at a block border would
    // change it.
    EXPECT_EQ(lines[0].GetAt(4999), u'a' + 4999 % 26);
}

TEST_F(CTextFileTest, NonEmptyLinesAndRewind)
{
    // Lines of nothing but blanks and tabs are skipped like empty ones, and "  x  " comes back
    // trimmed.
    CTextFile file(Write(" \t \r\n\r\n  x  \r\n\t\r\nlast"));
    CString line;
    ASSERT_TRUE(file.ReadNonEmptyLine(line));
    EXPECT_EQ(line, CString(u"x"));
    ASSERT_TRUE(file.ReadNonEmptyLine(line));
    EXPECT_EQ(line, CString(u"last"));
    EXPECT_FALSE(file.ReadNonEmptyLine(line));
    EXPECT_EQ(line, CString(u"last"));

    // A probe that read to the end and rewinds reads the same lines again; a byte-order mark
    // does not reappear as a character of the first line.
    for (const std::string& bytes : {std::string("one\r\ntwo"), std::string("\xEF\xBB\xBFone\r\ntwo"),
                                     std::string("\xFF\xFEo\0n\0e\0\n\0t\0w\0o\0", 16)}) {
        CTextFile probe(Write(bytes, "probe.txt"));
        EXPECT_EQ(Lines(probe), (std::vector<CString>{u"one", u"two"}));
        // Rewinding has to go back to the first character after the mark, with the detected
        // encoding still in force.
        probe.SeekToBegin();
        EXPECT_EQ(Lines(probe), (std::vector<CString>{u"one", u"two"}));
    }
}

TEST_F(CTextFileTest, MissingFileAndClose)
{
    CTextFile device(u"/dev/zero");
    EXPECT_FALSE(device.IsOpen()) << "a device could feed one endless line";

    CTextFile missing(PathOf("nothing.txt"));
    EXPECT_FALSE(missing.IsOpen());
    CString line;
    EXPECT_FALSE(missing.ReadLine(line));
    EXPECT_FALSE(missing.ReadNonEmptyLine(line));
    // Rewinding a file that did not open is allowed and does not make it readable.
    missing.SeekToBegin();
    EXPECT_FALSE(missing.ReadLine(line));
    EXPECT_EQ(missing.GetFilePath(), CString());
    // Close returns true only if it closed something, so it fails here and on the second call
    // below.
    EXPECT_FALSE(missing.Close());

    const CString path = Write("a\nb");
    CTextFile file(path);
    EXPECT_EQ(file.GetFilePath(), path);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_FALSE(file.Close());
}

TEST_F(CTextFileTest, ReadsFromTheCallersFile)
{
    // A little-endian mark, "hi", CR LF and "x": the same decoding has to work on a file that
    // lives in memory.
    BYTE bytes[] = {0xFF, 0xFE, 'h', 0, 'i', 0, '\r', 0, '\n', 0, 'x', 0};
    CMemFile memory(bytes, sizeof bytes);
    {
        CTextFile text(&memory);
        EXPECT_EQ(text.GetEncoding(), 2);
        EXPECT_EQ(Lines(text), (std::vector<CString>{u"hi", u"x"}));
        text.SeekToBegin();
        EXPECT_EQ(Lines(text), (std::vector<CString>{u"hi", u"x"}));
        EXPECT_FALSE(text.Close()) << "the caller's file is not the text file's to close";
    }
    // The text reader moved the shared position to the end, so the caller has to rewind before
    // reading on.
    memory.SeekToBegin();
    BYTE first = 0;
    EXPECT_EQ(memory.Read(&first, 1), 1u) << "still usable after the text file is gone";

    CFile disk;
    ASSERT_TRUE(disk.Open(Write("one\ntwo"), CFile::modeRead | CFile::shareDenyWrite));
    CTextFile fromDisk(&disk);
    // The path is taken over from the caller's file.
    EXPECT_EQ(fromDisk.GetFilePath(), disk.GetFilePath());
    EXPECT_EQ(Lines(fromDisk), (std::vector<CString>{u"one", u"two"}));
    EXPECT_TRUE(disk.IsOpen());

    CFile closed;
    // A closed or null file behaves like one that could not be opened: construction succeeds and
    // reads return false.
    CTextFile fromClosed(&closed);
    // The cast makes the argument a CFile pointer, so the constructor for a caller's file is the
    // one chosen.
    CTextFile fromNull(static_cast<CFile*>(nullptr));
    CString line;
    EXPECT_FALSE(fromClosed.ReadLine(line));
    EXPECT_FALSE(fromNull.ReadLine(line));
}

TEST_F(CTextFileTest, WriterBytes)
{
    struct Row {
        const char* name;
        int encoding;
        const char16_t* text;
        std::string bytes;
    };
    // Encodings 1 to 3 start with their mark and 0 writes none. U+1F600 is held as the halves D83D
    // and DE00, and each half is written as three bytes of its own, ED A0 BD and ED B8 80, not in
    // the usual four-byte form. The reader turns that form back into the same two halves, whereas
    // it would replace four-byte sequences.
    const Row rows[] = {
        {"UTF-16LE", 2, u"A", std::string("\xFF\xFE\x41\x00\x0D\x00\x0A\x00", 8)},
        {"UTF-16BE", 1, u"A", std::string("\xFE\xFF\x00\x41\x00\x0D\x00\x0A", 8)},
        {"UTF-8", 3, u"A", "\xEF\xBB\xBF\x41\x0D\x0A"},
        {"ANSI", 0, u"A", "A\r\n"},
        {"ANSI is UTF-8", 0, u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC\r\n"},
        {"UTF-8 two and three bytes", 3, u"\u00e9\u20ac", "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\r\n"},
        {"UTF-8 surrogate halves one by one", 3, u"\U0001F600",
         "\xEF\xBB\xBF\xED\xA0\xBD\xED\xB8\x80\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            CTextFileWriter writer(PathOf("out.txt"), row.encoding);
            EXPECT_TRUE(writer.WriteString(row.text));
            EXPECT_TRUE(writer.WriteNewLine());
            // Closing comes before the file is read back, since written text may still be waiting
            // in the buffer.
            EXPECT_TRUE(writer.Close());
        }
        EXPECT_EQ(Read("out.txt"), row.bytes);
        // What was written reads back.
        CTextFile reader(PathOf("out.txt"));
        EXPECT_EQ(Lines(reader), std::vector<CString>{CString(row.text)});
    }

    // More than one buffer, flushed by the destructor; an existing file is emptied first.
    std::ofstream(m_dir / "big.txt") << std::string(5000, 'q');
    {
        // Nothing is closed by hand here; leaving the block is what sends the rest to the file.
        CTextFileWriter writer(PathOf("big.txt"), 2);
        for (int i = 0; i < 700; ++i)
            writer.WriteString(u"ab");
    }
    const std::string big = Read("big.txt");
    // Two bytes of mark plus 700 times two characters of two bytes make 2802. That is less than
    // the 5000 old bytes, so a file that was not emptied would be longer.
    ASSERT_EQ(big.size(), 2u + 700u * 4u);
    EXPECT_EQ(big.substr(big.size() - 4), std::string("a\0b\0", 4));
}

TEST_F(CTextFileTest, WriterThatCannotOpenReportsIt)
{
    // The folder does not exist: nothing is written anywhere and every call says so.
    const CString path = PathOf("no/such/folder/out.txt");
    CTextFileWriter writer(path, 3);
    // A failed open does not throw from the constructor; it shows here and in each later call.
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.WriteString(u"text"));
    EXPECT_FALSE(writer.WriteNewLine());
    EXPECT_FALSE(writer.Close());
    // The writer does not create missing folders.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "no"));

    // A folder cannot be opened for writing, so it fails in the same way.
    CTextFileWriter toFolder(AnsiToCString(m_dir.string()), 0);
    EXPECT_FALSE(toFolder.WriteString(u"text"));
    EXPECT_FALSE(toFolder.Close());
}

TEST_F(CTextFileTest, WriterReportsAFailedWrite)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CTextFileWriter writer(u"/dev/full", 0);
    ASSERT_TRUE(writer.IsOpen());
    // The result is not looked at, because it depends on how much of the text has left the buffer
    // by then. What counts is that Close reports the refused data.
    writer.WriteString(CString(u'x', 3000));
    EXPECT_FALSE(writer.Close());
}
