/*
 * Exercises CFile on real files and a named pipe, and CMemFile on memory blocks. The CFile tests
 * share a fixture that gives them a scratch folder, created before and deleted after each test,
 * while the CMemFile tests need no disc. Tests that reopen a path close the earlier file first,
 * through Close, a scope or a temporary. Failures are expected as an exception, or as a false
 * return with the cause filled in when Open is given an exception object.
 */
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("tq_mfc_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    CString PathOf(const char* name) const { return CString::FromUtf8((m_dir / name).string()); }

    std::filesystem::path m_dir;
};

TEST_F(FileTest, WriteReadSeekAndLength)
{
    const CString path = PathOf("data.bin");
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        // Five back from the end of 11 bytes is position 6, so the next write replaces "world" in
        // place and the length stays 11.
        EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
        f.Write("WORLD", 5);
        f.Flush();
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    CFile f(path, CFile::modeRead | CFile::typeBinary);
    EXPECT_EQ(f.GetFilePath(), path);
    EXPECT_EQ(f.GetFileName(), u"data.bin");
    EXPECT_EQ(f.GetFileTitle(), u"data");
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 11u); // short only at the end
    EXPECT_STREQ(buf, "hello WORLD");
    EXPECT_EQ(f.Read(buf, 4), 0u);
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(f.GetPosition(), 5u);
    EXPECT_THROW(f.Seek(-10, CFile::begin), CFileException);
    EXPECT_THROW(f.Write("x", 1), CFileException); // opened for reading
}

TEST_F(FileTest, CreateTruncatesUnlessNoTruncate)
{
    const CString path = PathOf("keep.bin");
    // The temporary is destroyed at the end of the statement, which closes the file before it is
    // opened again below.
    CFile(path, CFile::modeCreate | CFile::modeWrite).Write("abcdef", 6);
    {
        CFile f(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 6u);
    }
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(f.GetLength(), 0u);
}

TEST_F(FileTest, SixtyFourBitLengths)
{
    CFile f(PathOf("big.bin"), CFile::modeCreate | CFile::modeReadWrite);
    // 5 * 2^30 is 5368709120, above the 32-bit limit; a length cut to 32 bits would come back as
    // 1073741824.
    const ULONGLONG big = 5ull << 30; // sparse: no disc space is used
    f.SetLength(big);
    EXPECT_EQ(f.GetLength(), big);
    EXPECT_EQ(f.Seek(static_cast<LONGLONG>(big) - 1, CFile::begin), big - 1);
    f.SetLength(10);
    EXPECT_EQ(f.GetLength(), 10u);
}

TEST_F(FileTest, OpenFailuresNameTheCause)
{
    CFile f;
    CFileException e;
    // Given an exception object, Open reports through it and returns false; the constructor used
    // further down has no such way out and throws.
    EXPECT_FALSE(f.Open(PathOf("missing/none.bin"), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ENOENT);
    EXPECT_EQ(e.m_strFileName, PathOf("missing/none.bin"));
    EXPECT_FALSE(f.Open(CString::FromUtf8(m_dir.string()), CFile::modeRead, &e)); // a folder
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    try {
        CFile thrower(PathOf("nope.bin"), CFile::modeRead);
        FAIL() << "no exception";
    } catch (CFileException& ex) {
        EXPECT_EQ(ex.m_cause, CFileException::fileNotFound);
        EXPECT_NE(std::string(ex.what()).find("nope.bin"), std::string::npos);
        // The exception was caught by reference and still belongs to the C++ runtime, so Delete
        // must not free it.
        ex.Delete();
    }
    EXPECT_THROW(f.Read(nullptr, 1), CFileException); // never opened
}

TEST_F(FileTest, NamedPipeWithoutPartnerNeverBlocks)
{
    // Opening a pipe waits for its other end; a path from a project file may name one.
    const CString pipe = PathOf("pipe");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    CFile reader;
    ASSERT_TRUE(reader.Open(pipe, CFile::modeRead));
    char buf[4];
    EXPECT_EQ(reader.Read(buf, sizeof buf), 0u); // no writer: the end of the data
    // Must come before the writer opens: while this end is open the pipe has a reader, and the
    // refusal below would not happen.
    reader.Close();
    CFile writer;
    CFileException e;
    EXPECT_FALSE(writer.Open(pipe, CFile::modeWrite, &e)); // no reader: refused at once
}

TEST(MemFileTest, GrowsBySteps)
{
    CMemFile f(16);
    f.Write("0123456789", 10);
    // The total of 20 bytes exceeds one growth step of 16, so the block has to grow and keep the
    // first ten bytes.
    f.Write("ABCDEFGHIJ", 10);
    EXPECT_EQ(f.GetLength(), 20u);
    f.Seek(4, CFile::end); // past the end: a later write fills the gap with zeros
    f.Write("Z", 1);
    EXPECT_EQ(f.GetLength(), 25u);
    EXPECT_EQ(std::memcmp(f.GetBufferPtr() + 20, "\0\0\0\0Z", 5), 0);
    f.SeekToBegin();
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_STREQ(buf, "0123");
    f.SetLength(2);
    // The position was 4 and is pulled back to the new end when the file shrinks.
    EXPECT_EQ(f.GetPosition(), 2u);
    EXPECT_EQ(f.Read(buf, 4), 0u);
    EXPECT_THROW(f.Seek(-3, CFile::current), CFileException);
}

TEST(MemFileTest, AttachAndDetach)
{
    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile f(fixed, sizeof fixed); // not growable: holds the four bytes
    EXPECT_EQ(f.GetLength(), 4u);
    f.Seek(0, CFile::end);
    EXPECT_THROW(f.Write("x", 1), CMemoryException);
    f.SeekToBegin();
    // The file works on the array itself, so the write shows up in fixed.
    f.Write("\x09", 1);
    EXPECT_EQ(fixed[0], 9);

    BYTE caller[4] = {7, 7, 7, 7};
    f.Attach(caller, sizeof caller, 8); // growable: starts empty on the buffer
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("ab", 2);
    EXPECT_EQ(caller[0], 'a');
    f.Write("cdefgh", 6); // outgrows the caller's buffer: moves to its own block
    // The move comes before the new bytes are written: 2 + 6 exceeds the 4 available, so the
    // caller's array keeps "ab" and its two old sevens.
    EXPECT_EQ(std::memcmp(caller, "ab\x07\x07", 4), 0);
    // Read before Detach, because the file is empty afterwards.
    const ULONGLONG length = f.GetLength();
    BYTE* block = f.Detach();
    ASSERT_NE(block, caller);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::memcmp(block, "abcdefgh", 8), 0);
    // Detach passes ownership to the caller, and the block is released with free, so CMemFile has
    // to allocate it with the malloc family.
    std::free(block);
    EXPECT_EQ(f.GetLength(), 0u);
}

} // namespace
