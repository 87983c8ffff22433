#include "varnel/BufferedFileSink.h"

#include "varnel/VarnelError.h"

#include "VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Aux(MpegOutputStream* s, int id, std::vector<std::int32_t> data = {}, int value = 0)
{
    return s->auxiliary(s, value, id, data.empty() ? nullptr : data.data(), static_cast<int>(data.size() * 4));
}

// A file of `packs` sectors of 0xAA, written through the stream.
void WritePacks(MpegOutputStream* s, int packs)
{
    const std::vector<std::uint8_t> pack(2048, 0xAA);
    for (int i = 0; i < packs; ++i)
        ASSERT_EQ(s->write(s, pack.data(), 2048), 2048);
}

std::string g_lastMessage;
void Remember(const char* text)
{
    g_lastMessage = text;
}

TEST(BufferedFileSink, BuffersWritesAndReservations)
{
    TempDir dir;
    MpegOutputStream* s = BufferedFileSink::Create((dir / "a.bin").c_str(), 16, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bufferSize(s), 16);
    EXPECT_EQ(s->version, 1);
    std::uint8_t* at = s->reserve(s, 10);
    ASSERT_NE(at, nullptr);
    std::memset(at, 'x', 10);
    EXPECT_EQ(s->commit(s, 10), 10);
    EXPECT_EQ(s->freeSpace(s), 6);
    // Does not fit: the buffered bytes go out and the buffer start is handed back.
    at = s->reserve(s, 8);
    ASSERT_NE(at, nullptr);
    std::memset(at, 'y', 8);
    s->commit(s, 8);
    // A reservation larger than the buffer has no place in it.
    EXPECT_EQ(s->reserve(s, 17), nullptr);
    const std::uint8_t big[40] = {'z'};
    EXPECT_EQ(s->write(s, big, 40), 40);
    std::uint32_t count[2] = {};
    Aux(s, MPEGSTREAM_BYTE_COUNT);
    s->auxiliary(s, 0, MPEGSTREAM_BYTE_COUNT, count, 8);
    EXPECT_EQ(count[0], 58u);
    char path[8];
    EXPECT_EQ(s->auxiliary(s, 0, MPEGSTREAM_PATH, path, sizeof path), -1);
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_OK);
    EXPECT_EQ(s, nullptr);
    const auto bytes = ReadAll(dir / "a.bin");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.bin.part")); // written under it, then renamed
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_EQ(bytes[10], 'y');
    EXPECT_EQ(bytes[18], 'z');
}

// A stream ends whole (done, not stopped), stopped (done, stopped) or is only
// released, as a library does with a stream whose run was stopped or failed
// before its finish: only a whole stream names its files, and until then an
// older file of the name stays byte for byte.
TEST(BufferedFileSink, OnlyAWholeStreamReplacesTheFilesOfItsNames)
{
    enum class End { Whole, Stopped, Released };
    struct Case {
        const char* what;
        End end;
        bool older;
    };
    const Case cases[] = {
        {"whole over an older file", End::Whole, true},    {"whole", End::Whole, false},
        {"stopped over an older file", End::Stopped, true}, {"stopped", End::Stopped, false},
        {"released over an older file", End::Released, true}, {"released", End::Released, false},
    };
    const std::string older = "an older run's file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.older)
            std::ofstream(dir / "x.vob") << older;
        MpegOutputStream* s = BufferedFileSink::Create((dir / "x.vob").c_str(), 64, nullptr);
        ASSERT_NE(s, nullptr);
        WritePacks(s, 2);
        s->split(s);
        WritePacks(s, 1);
        EXPECT_TRUE(std::filesystem::exists(dir / "x.vob.part"));
        EXPECT_TRUE(std::filesystem::exists(dir / "x001.vob.part"));
        EXPECT_EQ(std::filesystem::exists(dir / "x.vob"), c.older); // untouched while written
        if (c.end == End::Released) {
            s->release(s);
        } else {
            EXPECT_EQ(BufferedFileSink::Close(s, c.end == End::Stopped ? 1 : 0), VARNEL_OK);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (c.end == End::Whole) {
            EXPECT_EQ(names, (std::vector<std::string>{"x.vob", "x001.vob"}));
            EXPECT_EQ(ReadAll(dir / "x.vob").size(), 2u * 2048);
            EXPECT_EQ(ReadAll(dir / "x001.vob").size(), 2048u);
        } else if (c.older) {
            EXPECT_EQ(names, std::vector<std::string>{"x.vob"});
            const auto bytes = ReadAll(dir / "x.vob");
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), older);
        } else {
            EXPECT_TRUE(names.empty());
        }
    }
}

// A name that already is a temporary one ("<name>.part", the build's) is
// written in place and left to its caller, complete or stopped; only other
// names go through "<name>.part" of their own.
TEST(BufferedFileSink, ATemporaryNameIsWrittenInPlace)
{
    struct Case {
        const char* name;
        int stopped;
        const char* whileOpen;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"m.mpv.part", 0, "m.mpv.part", {"m.mpv.part"}},
        {"m.mpv.part", 1, "m.mpv.part", {"m.mpv.part"}},
        {"m.mpv", 0, "m.mpv.part", {"m.mpv"}},
        {"m.mpv", 1, "m.mpv.part", {}},
    };
    const auto names = [](const TempDir& dir) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.stopped ? " stopped" : " complete"));
        TempDir dir;
        MpegOutputStream* s = BufferedFileSink::Create((dir / c.name).c_str(), 64, nullptr);
        ASSERT_NE(s, nullptr);
        WritePacks(s, 1);
        EXPECT_EQ(names(dir), std::vector<std::string>{c.whileOpen});
        EXPECT_EQ(BufferedFileSink::Close(s, c.stopped), VARNEL_OK);
        EXPECT_EQ(names(dir), c.after);
    }
}

TEST(BufferedFileSink, OpenFailuresGiveTheirMessages)
{
    g_lastMessage.clear();
    EXPECT_EQ(BufferedFileSink::Create("/nonexistent-folder/x.vob", 64, Remember), nullptr);
    EXPECT_EQ(g_lastMessage, "BUFSTRM:Unable to open file /nonexistent-folder/x.vob for writing.");
    TempDir dir;
    EXPECT_EQ(BufferedFileSink::Create((dir / "y").c_str(), 0, Remember), nullptr);
    EXPECT_EQ(g_lastMessage, "Unable to allocate memory for bitstream buffer=0");
}

TEST(BufferedFileSink, FailedLastWriteMakesDoneFail)
{
    MpegOutputStream* s = BufferedFileSink::Create("/dev/full", 4096, nullptr);
    ASSERT_NE(s, nullptr);
    const std::uint8_t data[100] = {};
    EXPECT_EQ(s->write(s, data, 100), 100); // buffered: nothing has failed yet
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_WRITE_FILE_FAILURE);
}

TEST(BufferedFileSink, SplitNamesGrowWithTheCounter)
{
    TempDir dir;
    MpegOutputStream* s = BufferedFileSink::Create((dir / "B.vob").c_str(), 64, nullptr);
    ASSERT_NE(s, nullptr);
    for (int i = 1; i <= 1001; ++i)
        ASSERT_EQ(s->split(s), 0) << i;
    std::int32_t counter = 0;
    s->auxiliary(s, 0, MPEGSTREAM_SPLIT_COUNT, &counter, 4);
    EXPECT_EQ(counter, 1001);
    char path[4096];
    ASSERT_EQ(s->auxiliary(s, 0, MPEGSTREAM_PATH, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), dir / "B1001.vob");
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_OK);
    for (const char* name : {"B.vob", "B001.vob", "B999.vob", "B1000.vob", "B1001.vob"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "B0001.vob"));

    char name[64];
    BufferedFileSink::FollowUpName(name, sizeof name, "x", 10000, "");
    EXPECT_STREQ(name, "x10000");
    BufferedFileSink::FollowUpName(name, sizeof name, "x", 10001, ".e");
    EXPECT_STREQ(name, "x10001.e");
    BufferedFileSink::FollowUpName(name, sizeof name, "x", 2000000000, "");
    EXPECT_STREQ(name, "x2000000000");
}

TEST(BufferedFileSink, WithoutTheVobuTableTheFileIsNotReopened)
{
    TempDir dir;
    MpegOutputStream* s = BufferedFileSink::Create((dir / "v.vob").c_str(), 4096, nullptr);
    WritePacks(s, 1);
    Aux(s, MPEGSTREAM_VOBU_ADD, {0, 36000, 1});
    Aux(s, MPEGSTREAM_END_TIME, {12345});
    EXPECT_EQ(Aux(s, MPEGSTREAM_AUDIO_TABLE), 0);
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_OK);
    const auto bytes = ReadAll(dir / "v.vob");
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(2048, 0xAA));
}

// Patches a file of one pack per VOBU with the given durations (in 1/10 s) and
// video flags; returns the file.
std::vector<std::uint8_t> Patched(const std::vector<int>& tenths, const std::vector<int>& video,
                                  const std::function<void(MpegOutputStream*)>& more = {})
{
    TempDir dir;
    MpegOutputStream* s = BufferedFileSink::Create((dir / "p.vob").c_str(), 65536, nullptr);
    Aux(s, MPEGSTREAM_VOBU_TABLE_ON);
    WritePacks(s, static_cast<int>(tenths.size()));
    for (std::size_t i = 0; i < tenths.size(); ++i)
        Aux(s, MPEGSTREAM_VOBU_ADD, {static_cast<std::int32_t>(i), tenths[i] * 9000, video[i]});
    Aux(s, MPEGSTREAM_END_TIME, {777});
    if (more)
        more(s);
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_OK);
    return ReadAll(dir / "p.vob");
}

TEST(BufferedFileSink, SingleVobuPointers)
{
    const auto short4 = Patched({4}, {1});
    ASSERT_EQ(short4.size(), 2048u);
    EXPECT_EQ(Be(&short4[1345], 4), 0x3FFFFFFFu); // next VOBU
    EXPECT_EQ(Be(&short4[1265], 4), 0xBFFFFFFFu); // next with video
    EXPECT_EQ(Be(&short4[1429], 4), 0xBFFFFFFFu); // previous with video
    for (int w = 0; w < 19; ++w) {
        EXPECT_EQ(Be(&short4[1269 + 4 * w], 4), 0x3FFFFFFFu) << w;
        EXPECT_EQ(Be(&short4[1353 + 4 * w], 4), 0x3FFFFFFFu) << w;
    }
    EXPECT_EQ(Be(&short4[1079], 4), 777u);
    EXPECT_EQ(short4[147], 0xAA); // no highlight flag

    const auto long6 = Patched({6}, {1});
    EXPECT_EQ(Be(&long6[1269 + 4 * 18], 4), 0x80000000u); // 0.5 s forward: itself
    EXPECT_EQ(Be(&long6[1269 + 4 * 17], 4), 0x3FFFFFFFu); // 1 s: past the end
}

TEST(BufferedFileSink, PointersBetweenVobus)
{
    // Five VOBUs of 0.5 s; the third has no video. One pack each.
    const auto bytes = Patched({5, 5, 5, 5, 5}, {1, 1, 0, 1, 1});
    ASSERT_EQ(bytes.size(), 5u * 2048);
    const std::uint8_t* second = &bytes[2048];
    EXPECT_EQ(Be(second + 1345, 4), 0x00000001u); // next VOBU: no video, 1 sector on
    EXPECT_EQ(Be(second + 1349, 4), 0x80000001u); // previous VOBU
    EXPECT_EQ(Be(second + 1265, 4), 0xBFFFFFFFu); // next VOBU has no video
    EXPECT_EQ(Be(second + 1429, 4), 0x80000001u);
    EXPECT_EQ(Be(second + 1269 + 4 * 18, 4), 0x80000000u); // 0.5 s: itself
    EXPECT_EQ(Be(second + 1269 + 4 * 17, 4), 0x00000001u); // 1 s: the third
    EXPECT_EQ(Be(second + 1269 + 4 * 16, 4), 0x80000002u); // 1.5 s: the fourth
    EXPECT_EQ(Be(second + 1353, 4), 0x80000001u);          // back 0.5 s: the first
    EXPECT_EQ(Be(second + 1353 + 4, 4), 0x3FFFFFFFu);      // back 1 s: before the start
    // 10 s forward from the first: past the end; 7.5 s found nothing either.
    EXPECT_EQ(Be(&bytes[1269 + 4 * 3], 4), 0x3FFFFFFFu);
}

TEST(BufferedFileSink, LongWindowsMarkVideoBetween)
{
    // 0.5 s VOBUs for 12 s: the 10 s window from the first lands on VOBU 19 and
    // passes video; the 30 s window runs past the end after 10 s found a target.
    std::vector<int> tenths(24, 5);
    std::vector<int> video(24, 1);
    const auto bytes = Patched(tenths, video);
    EXPECT_EQ(Be(&bytes[1269 + 4 * 3], 4), 0xC0000000u + 19); // 10 s
    EXPECT_EQ(Be(&bytes[1269 + 4 * 2], 4), 0x7FFFFFFFu);      // 30 s
    EXPECT_EQ(Be(&bytes[1269 + 4 * 4], 4), 0x80000000u + 14); // 7.5 s
}

TEST(BufferedFileSink, SynchronisationAndHighlight)
{
    const auto bytes = Patched({5, 5, 5}, {1, 1, 1}, [](MpegOutputStream* s) {
        ASSERT_EQ(Aux(s, MPEGSTREAM_AUDIO_TABLE), 0);
        ASSERT_EQ(Aux(s, MPEGSTREAM_AUDIO_TABLE), 1);
        Aux(s, MPEGSTREAM_AUDIO_VALUE, {0, 0});  // no audio: 7F FF
        Aux(s, MPEGSTREAM_AUDIO_VALUE, {0, 3});
        Aux(s, MPEGSTREAM_AUDIO_VALUE, {0, -2});
        Aux(s, MPEGSTREAM_AUDIO_VALUE, {1, 5});
        Aux(s, MPEGSTREAM_AUDIO_VALUE, {1, 5}, 0);
        Aux(s, MPEGSTREAM_AUDIO_LIMIT, {}, 4); // VOBU 1 + 5 > 4: one less
        ASSERT_EQ(Aux(s, MPEGSTREAM_SUBPIC_TABLE), 0);
        Aux(s, MPEGSTREAM_SUBPIC_VALUE, {0, 0});
        Aux(s, MPEGSTREAM_SUBPIC_VALUE, {0, 0});
        Aux(s, MPEGSTREAM_SUBPIC_VALUE, {0, 1});
        Aux(s, MPEGSTREAM_HIGHLIGHT);
    });
    EXPECT_EQ(ToHex(&bytes[1433], 4), "7F FF 00 04");
    EXPECT_EQ(ToHex(&bytes[2048 + 1433], 4), "00 03 00 04");
    EXPECT_EQ(ToHex(&bytes[4096 + 1433], 4), "80 02 7F FF");
    EXPECT_EQ(Be(&bytes[1449], 4), 0x7FFFFFFFu);          // VOBU 0: its own address
    EXPECT_EQ(Be(&bytes[2048 + 1449], 4), 0x80000000u);   // unit in VOBU 0, shown from VOBU 1
    EXPECT_EQ(Be(&bytes[4096 + 1449], 4), 0x80000000u);   // unit in VOBU 1
    EXPECT_EQ(Be(&bytes[147], 4), 777u);
    EXPECT_EQ(Be(&bytes[151], 4), 777u);
}

TEST(BufferedFileSink, TheVobuAfterTheTableIsFullIsIgnored)
{
    TempDir dir;
    MpegOutputStream* s = BufferedFileSink::Create((dir / "f.vob").c_str(), 65536, nullptr);
    Aux(s, MPEGSTREAM_VOBU_TABLE_ON);
    WritePacks(s, 2);
    for (int i = 0; i < BufferedFileSink::MAX_VOBUS; ++i)
        Aux(s, MPEGSTREAM_VOBU_ADD, {0, 4500, 1});
    Aux(s, MPEGSTREAM_VOBU_ADD, {1, 4500, 1}); // the 50401st, alone in pack 1
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_OK);
    const auto bytes = ReadAll(dir / "f.vob");
    EXPECT_NE(bytes[1345], 0xAA);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 2048, bytes.end()), std::vector<std::uint8_t>(2048, 0xAA));
}

TEST(BufferedFileSink, SplitFilesArePatchedWithTheirOwnVobus)
{
    TempDir dir;
    MpegOutputStream* s = BufferedFileSink::Create((dir / "t.vob").c_str(), 65536, nullptr);
    Aux(s, MPEGSTREAM_VOBU_TABLE_ON);
    WritePacks(s, 1);
    Aux(s, MPEGSTREAM_VOBU_ADD, {0, 45000, 1});
    Aux(s, MPEGSTREAM_END_TIME, {100});
    Aux(s, MPEGSTREAM_SPLIT);
    WritePacks(s, 1);
    Aux(s, MPEGSTREAM_VOBU_ADD, {0, 45000, 1});
    Aux(s, MPEGSTREAM_END_TIME, {200});
    EXPECT_EQ(BufferedFileSink::Close(s, 0), VARNEL_OK);
    const auto first = ReadAll(dir / "t.vob");
    const auto second = ReadAll(dir / "t001.vob");
    EXPECT_EQ(Be(&first[1079], 4), 100u);
    EXPECT_EQ(Be(&second[1079], 4), 200u);
    EXPECT_EQ(Be(&first[1345], 4), 0x3FFFFFFFu); // no next VOBU across files
}

} // namespace
