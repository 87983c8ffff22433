/*
 * Compares a buffered reader with a known 10000-byte file, looking at the bytes returned, the
 * logical position and the position of the underlying file. A subclass overrides the virtual that
 * fetches from the file and counts its calls, so the tests can tell a read answered from memory
 * from one that went to disk. The fixture writes the file before each test and keeps the same
 * bytes in memory as the expected result. The steps inside a test build on each other: the read
 * count and the current window carry over from one line to the next.
 */
#include "core/files/CBufferedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Counts the reads that reach the file itself.
class CountingFile : public CBufferedFile {
public:
    using CBufferedFile::CBufferedFile;
    int m_fileReads = 0;

protected:
    UINT ReadFromFile(void* buffer, UINT count) override
    {
        ++m_fileReads;
        return CBufferedFile::ReadFromFile(buffer, count);
    }
};

class CBufferedFileTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Process id and test name make the path unique, so tests running in parallel do not
        // overwrite each other's file.
        m_path = std::filesystem::temp_directory_path() /
                 ("tq_buffered_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The i / 256 term breaks the repeat that i * 31 alone would have every 256 bytes. Offsets
        // 0 and 4096 now differ by 16, so data taken from the wrong block does not pass as right.
        for (int i = 0; i < 10000; ++i)
            m_bytes.push_back(static_cast<char>(i * 31 + i / 256));
        std::ofstream(m_path, std::ios::binary) << m_bytes;
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    CString Path() const { return AnsiToCString(m_path.string()); }
    std::string Expect(std::size_t at, std::size_t count) const { return m_bytes.substr(at, count); }

    std::filesystem::path m_path;
    std::string m_bytes;
};

std::string ReadN(CBufferedFile& file, UINT count)
{
    std::string out(count, '\0');
    // Cuts the string to the count Read returned; a short read then shows as a shorter string, not
    // as trailing zeros.
    out.resize(file.Read(out.data(), count));
    return out;
}

} // namespace

TEST_F(CBufferedFileTest, SmallReadsAndShortSeeksStayInTheBuffer)
{
    CountingFile file(4096);
    ASSERT_TRUE(file.Open(Path(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(ReadN(file, 200), Expect(0, 200));
    EXPECT_EQ(file.m_fileReads, 1);
    EXPECT_EQ(file.GetPosition(), 200u);
    // The qualified call skips the override and gives the real file position: a whole 4096-byte
    // block was fetched although the caller took 200 bytes.
    EXPECT_EQ(file.CFile::GetPosition(), 4096u);

    // Back by 100 after reading 200: served from the buffer, the file is not touched.
    EXPECT_EQ(file.Seek(-100, CFile::current), 100u);
    EXPECT_EQ(file.CFile::GetPosition(), 4096u);
    EXPECT_EQ(ReadN(file, 50), Expect(100, 50));
    EXPECT_EQ(file.Seek(0, CFile::begin), 0u);
    // 4095 is the last offset of the window 0 to 4095, so this seek still needs no fetch.
    EXPECT_EQ(file.Seek(4095, CFile::begin), 4095u);
    EXPECT_EQ(ReadN(file, 1), Expect(4095, 1));
    EXPECT_EQ(file.m_fileReads, 1);

    // Reading across the end of the block refills once.
    EXPECT_EQ(file.Seek(4000, CFile::begin), 4000u);
    // 96 bytes come from the old block, the other 104 from the refill.
    EXPECT_EQ(ReadN(file, 200), Expect(4000, 200));
    EXPECT_EQ(file.m_fileReads, 2);
    EXPECT_EQ(file.GetPosition(), 4200u);

    // A seek outside the window goes to the file.
    EXPECT_EQ(file.Seek(100, CFile::begin), 100u);
    // The window is now 4096 to 8191, so offset 100 lies before it and the file itself has to
    // move.
    EXPECT_EQ(file.CFile::GetPosition(), 100u);
    EXPECT_EQ(ReadN(file, 10), Expect(100, 10));
    EXPECT_EQ(file.m_fileReads, 3);

    // The end of the file gives a short count.
    file.Seek(9990, CFile::begin);
    EXPECT_EQ(ReadN(file, 64), Expect(9990, 10));
    EXPECT_EQ(ReadN(file, 64), "");
}

TEST_F(CBufferedFileTest, LargeReadBypassesAndDropsTheBuffer)
{
    CountingFile file(1024);
    ASSERT_TRUE(file.Open(Path(), CFile::modeRead));
    EXPECT_EQ(ReadN(file, 10), Expect(0, 10));
    // 1014 buffered bytes, then 3000 straight from the file.
    EXPECT_EQ(ReadN(file, 4014), Expect(10, 4014));
    EXPECT_EQ(file.m_fileReads, 2);
    EXPECT_EQ(file.GetPosition(), 4024u);
    // Just behind the position: the old block no longer lies there, so these bytes must come
    // from the file, not from the stale buffer.
    EXPECT_EQ(file.Seek(-10, CFile::current), 4014u);
    EXPECT_EQ(ReadN(file, 10), Expect(4014, 10));
}

TEST_F(CBufferedFileTest, SeeksOutsideTheFileThrow)
{
    CBufferedFile file;
    ASSERT_TRUE(file.Open(Path(), CFile::modeRead));
    struct Row {
        const char* name;
        LONGLONG offset;
        UINT from;
    };
    // Valid targets are 0 to 9999; the length itself is already refused, from either end. The file
    // is at position 0 throughout, which puts -1 from the current position before the start.
    const Row rows[] = {
        {"to the length", 10000, CFile::begin},
        {"past the length", 20000, CFile::begin},
        {"before the start", -1, CFile::current},
        {"end plus zero", 0, CFile::end},
        {"unknown origin", 0, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            file.Seek(row.offset, row.from);
            ADD_FAILURE() << "no exception";
        } catch (CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::none);
            EXPECT_EQ(e.m_lOsError, -1);
        }
    }
    // The refused seeks leave the file usable: 10000 - 1 = 9999, where one byte is left of the
    // five asked for.
    EXPECT_EQ(file.Seek(-1, CFile::end), 9999u);
    EXPECT_EQ(ReadN(file, 5), Expect(9999, 1));
    EXPECT_THROW(file.SetFilePath(nullptr), CInvalidArgException);
    file.SetFilePath(u"/some/where");
    EXPECT_EQ(file.GetFilePath(), CString(u"/some/where"));
}
