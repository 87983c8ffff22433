/*
 * Tests a chain of output sinks: one swaps the two bytes of each pair and hands them to the next,
 * another writes to a file. A sink that records in memory stands at the end of the chain to show
 * what came through. Because writes may have odd lengths, the swapping sink holds a byte back
 * until its partner arrives, and much of the testing concerns when that byte is kept, sent or
 * dropped. The file tests then build up one file across several scopes, so each check depends on
 * the writes before it.
 */
#include "core/files/CStreamSink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Collects what reaches it, block by block.
class MemorySink : public CStreamSink {
public:
    bool Open() override
    {
        ++m_opens;
        return true;
    }
    bool Write(const void* data, int count) override
    {
        // Copies the bytes, so the block stays valid after the caller reuses its buffer. It is
        // recorded even when the call then reports failure.
        m_blocks.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(count));
        return !m_fail;
    }
    bool Close() override
    {
        ++m_closes;
        return true;
    }
    // Joins the blocks, which lets the checks ignore how the output was divided into writes.
    std::string All() const
    {
        std::string all;
        for (const auto& b : m_blocks)
            all += b;
        return all;
    }
    std::vector<std::string> m_blocks;
    int m_opens = 0;
    int m_closes = 0;
    bool m_fail = false;
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(CStreamSinkTest, SwapSinkPairsAcrossWrites)
{
    struct Row {
        const char* name;
        std::vector<std::string> writes;
        std::string out;
    };
    // With "ABC" then "DEF", the first write sends BA and holds C; the second completes C with D
    // as DC and sends FE. In "ABCDE" the E never finds a partner, so it does not reach the next
    // sink, not even on Close.
    const Row rows[] = {
        {"pairs", {"ABCD"}, "BADC"},
        {"odd byte carried over", {"ABC", "DEF"}, "BADCFE"},
        {"one byte at a time", {"A", "B", "C", "D"}, "BADC"},
        {"odd byte dropped at close", {"ABCDE"}, "BADC"},
        {"empty write", {"", "AB"}, "BA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemorySink memory;
        CSwapStreamSink swap(&memory);
        ASSERT_TRUE(swap.Open());
        for (const std::string& w : row.writes) {
            const std::string copy = w;
            EXPECT_TRUE(swap.Write(w.data(), static_cast<int>(w.size())));
            EXPECT_EQ(w, copy) << "the caller's data is not changed";
        }
        EXPECT_TRUE(swap.Close());
        EXPECT_EQ(memory.All(), row.out);
        EXPECT_EQ(memory.m_opens, 1);
        EXPECT_EQ(memory.m_closes, 1);
    }

    // A block longer than the sink's own swap block, after a held-back byte.
    std::string varied;
    // 9001 bytes after the single "A" make 9002, an even number, so no byte is left waiting and
    // the output is complete without Close.
    for (int i = 0; i < 9001; ++i)
        varied.push_back(static_cast<char>(i * 7 + i / 256));
    // The held "A" pairs with the first byte of the long block; from there on the pairs start at
    // odd indexes.
    std::string expected = {varied[0], 'A'};
    for (std::size_t i = 1; i + 1 < varied.size(); i += 2)
        expected += {varied[i + 1], varied[i]};
    {
        MemorySink memory;
        CSwapStreamSink swap(&memory);
        swap.Open();
        EXPECT_TRUE(swap.Write("A", 1));
        EXPECT_TRUE(swap.Write(varied.data(), static_cast<int>(varied.size())));
        EXPECT_EQ(memory.All(), expected);
    }

    // Open forgets a held-back byte; a failing next sink is reported.
    MemorySink memory;
    CSwapStreamSink swap(&memory);
    swap.Open();
    swap.Write("A", 1);
    swap.Open();
    swap.Write("BC", 2);
    // Had the "A" survived the second Open, the result would be "BA" with C still waiting.
    EXPECT_EQ(memory.All(), "CB");
    memory.m_fail = true;
    EXPECT_FALSE(swap.Write("DE", 2));
    // An empty write has nothing to pass on, so it succeeds with a null pointer and even while the
    // next sink is failing.
    EXPECT_TRUE(swap.Write(nullptr, 0));
    // Without a next sink, Open and Write report failure and do not use the null pointer.
    CSwapStreamSink orphan(nullptr);
    EXPECT_FALSE(orphan.Open());
    EXPECT_FALSE(orphan.Write("AB", 2));
}

TEST(CStreamSinkTest, FileSinkCreatesAppendsAndFails)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tq_sink_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "out.wav";
    const CString name = AnsiToCString(path.string());
    std::ofstream(path) << "old";

    {
        CFileStreamSink sink(name, false);
        EXPECT_EQ(sink.GetPath(), name);
        EXPECT_FALSE(std::filesystem::file_size(path) == 0) << "not opened before Open";
        ASSERT_TRUE(sink.Open());
        EXPECT_TRUE(sink.Write("RIFF", 4));
        EXPECT_TRUE(sink.Close());
    }
    // With false as second argument, Open drops the old contents; true, used next, keeps them and
    // writes at the end.
    EXPECT_EQ(ReadAll(path), "RIFF");
    {
        CFileStreamSink sink(name, true);
        ASSERT_TRUE(sink.Open());
        EXPECT_TRUE(sink.Write("data", 4));
    } // the destructor closes
    EXPECT_EQ(ReadAll(path), "RIFFdata");

    // Through the swap sink into the file.
    {
        CFileStreamSink file(name, false);
        CSwapStreamSink swap(&file);
        ASSERT_TRUE(swap.Open());
        // 0x56 is held back here and goes out only after 0x78 has arrived in the next write.
        EXPECT_TRUE(swap.Write("\x12\x34\x56", 3));
        EXPECT_TRUE(swap.Write("\x78", 1));
        EXPECT_TRUE(swap.Close());
    }
    EXPECT_EQ(ReadAll(path), "\x34\x12\x78\x56");

    // Its folder does not exist and is not created. Write after a failed Open returns false as
    // well.
    CFileStreamSink missing(AnsiToCString((dir / "no" / "such.wav").string()), false);
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.Write("x", 1));
    CFileStreamSink folder(AnsiToCString(dir.string()), true);
    EXPECT_FALSE(folder.Open());
    // On systems that have it, /dev/full opens normally but refuses data for lack of space. The
    // failure has to show in Write itself, not just at Close.
    if (std::filesystem::exists("/dev/full")) {
        CFileStreamSink full(u"/dev/full", true);
        ASSERT_TRUE(full.Open());
        EXPECT_FALSE(full.Write("x", 1));
    }
    std::filesystem::remove_all(dir);
}
