/*
 * Runs CDShowAudioGraph against real media files and a clock that the test moves by hand. A test
 * turns a path into a token through the asset manager, opens it on a graph, then reads back status
 * codes, duration, position and the build count. Times exchanged with the graph are in units of
 * 100 ns, while the manual clock advances in nanoseconds. The manager and the installed clock are
 * shared by the whole process, so the fixture purges the one before a test and resets the other
 * after it.
 */
#include "tests/assets/AssetTestSupport.h"
#include "tests/platform/dshow/DShowMedia.h"

#include "assets/audio/CDShowAudioGraph.h"
#include "assets/core/CAssetManager.h"
#include "platform/dshow/DShowClock.h"

using namespace assettest;

namespace {

constexpr LONGLONG kMs = 1000000; // nanoseconds
constexpr const char* kDefaultDecoder = "{A753A1EC-973E-4718-AF8E-A3F554D45C44}";

class CDShowAudioGraphTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        CAssetManager::Instance().Purge(true, true);
    }
    // A manual clock is a local of its test and is gone by now, so the installed pointer is
    // cleared before anything later can use it.
    void TearDown() override
    {
        DShowSetClock(nullptr);
        AssetTest::TearDown();
    }

    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. After a
    // failure the test goes on with whatever the token then holds.
    CAssetToken Token(const std::string& path)
    {
        CAssetToken token;
        EXPECT_EQ(CAssetManager::Instance().MakeToken(U(path), token), 0) << path;
        return token;
    }
    void WriteAc3Txt(const std::string& text) { WriteText(program + "/AC3.txt", text); }
};

TEST_F(CDShowAudioGraphTest, DecoderListComesFromTheFirstLineOfAc3Txt)
{
    struct Row {
        const char* name;
        const char* file; // null: no AC3.txt
        const char* first;
    };
    const Row rows[] = {
        {"no file", nullptr, kDefaultDecoder},
        {"empty file", "", kDefaultDecoder},
        {"two lines", "{11111111-2222-3333-4444-555555555555}\r\n{A753A1EC-973E-4718-AF8E-A3F554D45C44}\r\n",
         "{11111111-2222-3333-4444-555555555555}"},
        {"no class identifier", "my decoder\n", kDefaultDecoder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removing a file that is not there is no error, so this also suits the first row. Later
        // rows start without the text of the row before.
        fs::remove(program + "/AC3.txt");
        if (row.file != nullptr)
            WriteAc3Txt(row.file);
        CDShowAudioGraph graph;
        ASSERT_EQ(graph.GetDecoderList().size(), 1u);
        EXPECT_EQ(graph.GetDecoderList()[0], U(row.first));
    }
}

TEST_F(CDShowAudioGraphTest, EveryKindOfFileBuildsThroughItsChain)
{
    struct Row {
        const char* name;
        std::string file;
        int code;
    };
    const std::string text = Media("notes.txt");
    WriteText(text, "not audio at all\n");
    const Row rows[] = {
        {"WAVE through the WAVE parser", dshowtest::Wave3s(), 0},
        {"AC-3 through parser and decoder", dshowtest::Ac3File(), 0},
        {"MPEG audio file through the demultiplexer", dshowtest::Mp2File(), 0},
        {"VOB with MP2", dshowtest::VobWith("mp2"), 0},
        {"VOB with AC-3", dshowtest::VobWith("ac3"), 0},
        {"VOB with LPCM", dshowtest::VobWith("pcm_dvd"), 0},
        {"text file", text, 502},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.file.empty());
        CDShowAudioGraph graph;
        EXPECT_EQ(graph.Open(Token(row.file), 0), row.code);
        // Starts at -1, so the 0 expected after a failed open proves that GetDuration wrote the
        // value.
        LONGLONG duration = -1;
        EXPECT_EQ(graph.GetDuration(duration), 0);
        if (row.code == 0) {
            EXPECT_EQ(graph.GetFile(), U(row.file));
            // 15000000 units are 1.5 s, a loose lower bound that fits sources of different
            // lengths.
            EXPECT_GT(duration, 15000000);
        } else {
            EXPECT_TRUE(graph.GetFile().IsEmpty());
            EXPECT_EQ(duration, 0);
        }
    }
}

TEST_F(CDShowAudioGraphTest, OnlyTheFirstDecoderOfAc3TxtIsTried)
{
    // The second line is the default decoder, which opens this same AC-3 file in the test above. A
    // result of 502 therefore shows that the graph did not move on to it.
    WriteAc3Txt("{11111111-2222-3333-4444-555555555555}\n{A753A1EC-973E-4718-AF8E-A3F554D45C44}\n");
    CDShowAudioGraph graph;
    EXPECT_EQ(graph.Open(Token(dshowtest::Ac3File()), 0), 502);
    // A stream that needs no AC-3 decoder still plays.
    EXPECT_EQ(graph.Open(Token(dshowtest::Wave3s()), 0), 0);
}

TEST_F(CDShowAudioGraphTest, TheGraphIsKeptForTheSameFileAndStream)
{
    CDShowAudioGraph graph;
    const CAssetToken wave = Token(dshowtest::Wave3s());
    ASSERT_EQ(graph.Open(wave, 0), 0);
    ASSERT_EQ(graph.Open(wave, 0), 0);
    EXPECT_EQ(graph.GetBuildCount(), 1);
    ASSERT_EQ(graph.Open(wave, 1), 0);
    EXPECT_EQ(graph.GetBuildCount(), 2);
    // A failed build forgets the file, so the same token is tried again.
    const std::string text = Media("notes.txt");
    WriteText(text, "not audio\n");
    const CAssetToken bad = Token(text);
    EXPECT_EQ(graph.Open(bad, 0), 502);
    EXPECT_EQ(graph.Open(bad, 0), 502);
    // Failed builds count too: two for the WAVE streams and two for the text file make 4.
    EXPECT_EQ(graph.GetBuildCount(), 4);
    // Without a graph: nothing to run, position and duration 0 with status 0.
    LONGLONG value = -1;
    EXPECT_EQ(graph.Run(), 0);
    EXPECT_EQ(graph.GetPosition(value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(graph.GetDuration(value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(graph.Seek(10000000), 0);
    // A file the manager cannot resolve gives its code and builds nothing.
    CAssetToken missing(U(Media("gone.wav")));
    EXPECT_NE(graph.Open(missing, 0), 0);
    EXPECT_EQ(graph.GetBuildCount(), 4);
}

TEST_F(CDShowAudioGraphTest, PlaysOnTheManualClock)
{
    // Declared before the graph, so it is destroyed after it and stays valid for the graph's whole
    // life.
    CDShowManualClock clock;
    DShowSetClock(&clock);
    CDShowAudioGraph graph;
    ASSERT_EQ(graph.Open(Token(dshowtest::Wave3s()), 0), 0);
    LONGLONG value = -1;
    ASSERT_EQ(graph.GetDuration(value), 0);
    EXPECT_EQ(value, 30000000);
    ASSERT_EQ(graph.Run(), 0);
    clock.Advance(500 * kMs);
    ASSERT_EQ(graph.GetPosition(value), 0);
    // 500 ms are 500000000 ns on the clock, and divided by 100 that is 5000000 units.
    EXPECT_EQ(value, 5000000);
    EXPECT_EQ(graph.Seek(20000000), 0);
    ASSERT_EQ(graph.GetPosition(value), 0);
    // The clock has not moved since the seek, so the position is exactly the target.
    EXPECT_EQ(value, 20000000);
    graph.Stop();
    clock.Advance(500 * kMs);
    ASSERT_EQ(graph.GetPosition(value), 0);
    EXPECT_EQ(value, 20000000);
    graph.Close();
    ASSERT_EQ(graph.GetPosition(value), 0);
    EXPECT_EQ(value, 0);
}

} // namespace
