// How far ahead of its decoding the multiplexer sends each stream, on the
// streams where it matters: a low-rate video, which the decoder buffer would
// let run seconds ahead, and a still-like menu video with AC-3. Read back from
// the packs themselves, with the buffer replay of vob_mux_checker and with a
// player when one is installed.

#include "varnel/CMuxSession.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/fixtures/PlayerCheck.h"
#include "tests/varnel/MuxTestMedia.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 90000;
constexpr int kPack = 2048;

std::int64_t Stamp(const std::uint8_t* p)
{
    return static_cast<std::int64_t>((p[0] >> 1) & 7) << 30 | static_cast<std::int64_t>(p[1]) << 22 |
           static_cast<std::int64_t>(p[2] >> 1) << 15 | static_cast<std::int64_t>(p[3]) << 7 | p[4] >> 1;
}

std::int64_t Scr(const std::uint8_t* p)
{
    return static_cast<std::int64_t>((p[4] >> 3) & 7) << 30 | static_cast<std::int64_t>(p[4] & 3) << 28 |
           static_cast<std::int64_t>(p[5]) << 20 | static_cast<std::int64_t>((p[6] >> 3) & 0x1F) << 15 |
           static_cast<std::int64_t>(p[6] & 3) << 13 | static_cast<std::int64_t>(p[7]) << 5 | p[8] >> 3;
}

// One pack of a program stream as the tests look at it (90 kHz times).
struct Pack {
    std::int64_t scr = 0;
    bool nav = false;
    std::int64_t vobuStart = 0, vobuEnd = 0; // navigation packs: the VOBU's presentation times
    bool video = false, audio = false, subpicture = false;
    std::int64_t pts = -1, dts = -1; // -1: the packet carries no stamp
};

std::vector<Pack> ReadPacks(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<Pack> packs;
    for (std::size_t at = 0; at + kPack <= bytes.size(); at += kPack) {
        const std::uint8_t* p = bytes.data() + at;
        Pack pack;
        pack.scr = Scr(p);
        const std::uint8_t* pes = p + 14;
        if (Be(pes, 4) == 0x1BB) {
            pack.nav = true;
            pack.vobuStart = Be(p + 57, 4);
            pack.vobuEnd = Be(p + 61, 4);
        } else if (Be(pes, 3) == 1) {
            const int id = pes[3];
            const int flags = pes[7] >> 6;
            if (flags & 2)
                pack.pts = Stamp(pes + 9);
            pack.dts = flags == 3 ? Stamp(pes + 14) : pack.pts;
            const int sub = pes[9 + pes[8]];
            pack.video = id == 0xE0;
            pack.audio = (id >= 0xC0 && id <= 0xC7) || (id == 0xBD && sub >= 0x80 && sub <= 0xAF);
            pack.subpicture = id == 0xBD && sub >= 0x20 && sub <= 0x3F;
        }
        packs.push_back(pack);
    }
    return packs;
}

// Every VOBU opens no earlier than 1 s before the first video it carries is decoded.
void ExpectVideoAtMostOneSecondEarly(const std::vector<Pack>& packs)
{
    std::int64_t vobuScr = -1;
    bool seen = false;
    int vobus = 0;
    for (const Pack& pack : packs) {
        if (pack.nav) {
            vobuScr = pack.scr;
            seen = false;
            ++vobus;
        } else if (pack.video && pack.dts >= 0 && !seen && vobuScr >= 0) {
            seen = true;
            EXPECT_LE(pack.dts - vobuScr, kSecond) << "VOBU " << vobus << " opens at " << vobuScr / 90000.0
                                                     << " s, its video is decoded at " << pack.dts / 90000.0 << " s";
        }
    }
    EXPECT_GT(vobus, 1);
}

std::string Ffmpeg(const std::string& arguments)
{
    int status = 0;
    const std::string out = RunTool("ffmpeg -nostdin -v error -y " + arguments, &status);
    return status == 0 ? std::string() : out.empty() ? "ffmpeg failed" : out;
}

// Encodes `seconds` of a 720 x 576 test picture at 25 pictures/s into `path`
// at a constant `rate` ("8M"), in closed GOPs of `gop` pictures (a VOBU each);
// empty, or what went wrong.
std::string EncodeConstantRate(const std::string& path, const std::string& rate, int seconds, int gop)
{
    return Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=" + std::to_string(seconds) +
                  " -c:v mpeg2video -b:v " + rate + " -minrate " + rate + " -maxrate " + rate + " -bufsize 1835k -g " +
                  std::to_string(gop) + " -bf 2 -flags +cgop -sc_threshold 1000000000 -f mpeg2video '" + path + "'");
}

// The vob_mux_checker replay finds nothing wrong.
void ExpectCheckerPasses(const std::string& vob)
{
    int status = -1;
    const std::string out = RunTool(std::string(TQ_MUX_CHECKER) + " " + vob, &status);
    EXPECT_EQ(status, 0) << out;
}

// Multiplexes the video, the AC-3 and one timed subtitle stream.
int MuxWithSubtitles(CMuxSession& mux, const std::string& video, const std::string& audio, const std::string& sup,
                     const std::string& vob)
{
    mux.SetVideo(video.c_str(), false);
    mux.AddAudio(audio.c_str(), CMuxSession::AUDIO_AC3);
    mux.AddSubpicture(sup.c_str(), true);
    return mux.Run(vob.c_str(), nullptr);
}

// The start of every subtitle unit outside the VOBU whose pictures show it, in
// seconds from the first VOBU to 0.01 s; `units` counts all of them.
std::vector<double> UnitsBeforeTheirVobu(const std::string& vob, int& units)
{
    std::vector<double> outside;
    std::int64_t start = -1, end = -1, first = -1;
    units = 0;
    for (const Pack& pack : ReadPacks(vob)) {
        if (pack.nav) {
            start = pack.vobuStart, end = pack.vobuEnd;
            first = first < 0 ? start : first;
        } else if (pack.subpicture && pack.pts >= 0) {
            ++units;
            if (pack.pts < start || pack.pts >= end)
                outside.push_back(std::round(static_cast<double>(pack.pts - first) / 900) / 100);
        }
    }
    return outside;
}

// A subtitle stream of units of `width` x `height` every `period` seconds
// from `first` until `until`.
std::vector<muxmedia::Subtitle> Every(double period, double first, double until, int width, int height)
{
    std::vector<muxmedia::Subtitle> subtitles;
    for (double start = first; start < until; start += period)
        subtitles.push_back({start, 0.3, 0, 40, width, height});
    return subtitles;
}

// `count` subtitle streams into `folder`, units every `period` seconds from
// `first` (each stream `stagger` later than the one before) until `until`,
// 720 wide and `minRows` to `maxRows` high, the heights mixed across units
// and streams (a 720 x 300 board is about 27 KB, 400 rows about 37 KB).
std::vector<std::string> MixedStreams(const TempDir& folder, int count, double period, double first,
                                      double stagger, double until, int minRows, int maxRows)
{
    std::vector<std::string> paths;
    for (int n = 0; n < count; ++n) {
        std::vector<muxmedia::Subtitle> subtitles;
        int k = 0;
        for (double start = first + stagger * n; start < until; start += period, ++k)
            subtitles.push_back({start, 0.3, 0, 40, 720, minRows + (maxRows - minRows) * ((7 * k + 3 * n) % 5) / 4});
        paths.push_back(folder / ("mixed" + std::to_string(n) + ".sup"));
        if (!muxmedia::WriteSubtitles(paths.back(), subtitles))
            return {};
    }
    return paths;
}

// Writes into `folder` a disc of one title from `vob`, with a chapter at
// the start and at each of `chapters` (seconds); `source` gets its cells.
void WriteChapterDisc(VarnelDisc& disc, const std::string& vob, std::initializer_list<double> chapters,
                      const std::string& folder, VarnelVob*& source)
{
    VarnelTitleSet* ts = disc.AddTitleSet();
    source = ts->AddVob(vob);
    for (const double start : chapters)
        source->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, start);
    ts->AddTitle()->AddPgc(2)->AddCells(source->GetCells(), true);
    std::filesystem::create_directory(folder);
    ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
    ASSERT_EQ(disc.Write(folder + "/VIDEO_TS", nullptr), VARNEL_OK);
}

class MuxLeadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }
    TempDir m_dir;
};

} // namespace

// A 9-second 250 kbit/s video with 48 kHz PCM, chapters at 3 and 6 s: every
// chapter's cell carries the audio of its own time, so a player starting at a
// chapter has sound at once.
TEST_F(MuxLeadTest, LowRateVideoStaysWithItsAudio)
{
    const std::string video = m_dir / "slow.m2v";
    const std::string audio = m_dir / "tone.wav";
    ASSERT_EQ(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=9 -c:v mpeg2video -b:v 250k -maxrate 250k "
                     "-bufsize 1835k -g 15 -f mpeg2video '" + video + "'"), "");
    ASSERT_EQ(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=9 -ac 2 -c:a pcm_s16le '" + audio +
                     "'"), "");
    const std::string vob = m_dir / "title.vob";
    CMuxSession mux;
    mux.SetVideo(video.c_str(), false);
    mux.AddAudio(audio.c_str(), CMuxSession::AUDIO_LPCM);
    ASSERT_EQ(mux.Run(vob.c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
    ExpectCheckerPasses(vob);

    VarnelDisc disc;
    const std::string folder = m_dir / "dvd";
    VarnelVob* source = nullptr;
    ASSERT_NO_FATAL_FAILURE(WriteChapterDisc(disc, vob, {3.0, 6.0}, folder, source));

    const std::vector<Pack> packs = ReadPacks(folder + "/VIDEO_TS/VTS_01_1.VOB");
    ExpectVideoAtMostOneSecondEarly(packs);
    // Each cell: its packs from its first VOBU to the end of its last; its time
    // from the first VOBU's start to the last one's end. The audio it carries
    // starts and ends within 1 s and one audio frame of that time.
    const std::int64_t tolerance = kSecond + kSecond / 30;
    int cells = 0;
    for (VarnelCell* cell : VarnelChain<VarnelCell>(source->GetCells())) {
        SCOPED_TRACE("cell " + std::to_string(++cells));
        ASSERT_LT(cell->m_lastVobuEnd, packs.size());
        const std::int64_t start = packs[cell->m_firstVobuStart].vobuStart;
        const std::int64_t end = packs[cell->m_lastVobuStart].vobuEnd;
        std::int64_t first = -1, last = -1;
        for (std::uint32_t s = cell->m_firstVobuStart; s <= cell->m_lastVobuEnd; ++s)
            if (packs[s].audio && packs[s].pts >= 0) {
                first = first < 0 ? packs[s].pts : std::min(first, packs[s].pts);
                last = std::max(last, packs[s].pts);
            }
        ASSERT_GE(first, 0) << "no audio in the cell";
        EXPECT_LE(std::abs(first - start), tolerance) << first / 90000.0 << " s against " << start / 90000.0;
        EXPECT_LE(std::abs(last - end), tolerance) << last / 90000.0 << " s against " << end / 90000.0;
    }
    EXPECT_EQ(cells, 3);

    if (!fixtures::HasPlayer())
        GTEST_SKIP() << "mpv missing: the title was not played";
    EXPECT_EQ(fixtures::PlayerTimestampFaults(folder, 1, 9.0), "");
}

// A menu video whose picture changes twice a second (so tiny that its buffer
// could hold many seconds) with AC-3.
TEST_F(MuxLeadTest, StillLikeMenuVideoWithAc3)
{
    const std::string video = m_dir / "menu.m2v";
    const std::string audio = m_dir / "menu.ac3";
    ASSERT_EQ(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=2:duration=8 -r 25 -c:v mpeg2video -b:v 300k "
                     "-maxrate 9000k -bufsize 1835k -g 12 -f mpeg2video '" + video + "'"), "");
    ASSERT_EQ(Ffmpeg("-f lavfi -i sine=frequency=500:sample_rate=48000:duration=8 -ac 2 -c:a ac3 -b:a 192k -f ac3 '" +
                     audio + "'"), "");
    const std::string vob = m_dir / "menu.vob";
    CMuxSession mux;
    mux.SetVideo(video.c_str(), false);
    mux.AddAudio(audio.c_str(), CMuxSession::AUDIO_AC3);
    ASSERT_EQ(mux.Run(vob.c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
    ExpectCheckerPasses(vob);
    ExpectVideoAtMostOneSecondEarly(ReadPacks(vob));
}

// Subtitles over an 8 Mbit/s video with AC-3, where the multiplex has little
// room to spare, starting on a GOP's first picture, one picture later, 0.2 s
// later and on its last picture: each unit is written in the VOBU whose
// pictures show its start (a player starting there meets it), and the
// buffers and the rate still hold.
TEST_F(MuxLeadTest, SubtitlesWaitForTheVobuThatShowsTheirStart)
{
    const std::string video = m_dir / "busy.m2v";
    const std::string audio = m_dir / "busy.ac3";
    // Closed GOPs of 10 pictures: a VOBU every 0.4 s.
    ASSERT_EQ(EncodeConstantRate(video, "8M", 6, 10), "");
    ASSERT_TRUE(muxmedia::WriteAc3(audio, 6));
    // Starts at 2.0, 3.0 and 4.0 s (GOP starts and 0.2 s after one), 0.84 and
    // 4.84 s (a picture after one), 3.96 s (a GOP's last picture) and 1.37 s.
    std::vector<muxmedia::Subtitle> subtitles;
    for (const double start : {0.84, 1.37, 2.0, 3.0, 3.96, 4.0, 4.84})
        subtitles.push_back({start, 0.3, 40, 380, 640, 120});
    const std::string sup = m_dir / "busy.sup";
    ASSERT_TRUE(muxmedia::WriteSubtitles(sup, subtitles));
    const std::string vob = m_dir / "busy.vob";
    CMuxSession mux;
    ASSERT_EQ(MuxWithSubtitles(mux, video, audio, sup, vob), VARNEL_OK) << VarnelGetLastMessage();
    ExpectCheckerPasses(vob);
    int units = 0;
    EXPECT_EQ(UnitsBeforeTheirVobu(vob, units), std::vector<double>{}) << "the starts of units in an earlier VOBU";
    EXPECT_EQ(units, static_cast<int>(subtitles.size()));
    EXPECT_TRUE(mux.GetEarlySubtitles().empty());
}

// Subtitles of about 45 KB every two GOPs, each starting on a VOBU's first
// picture, over a constant-rate video with 448 kbit/s AC-3. Held for their
// VOBUs, all of them would bunch next to the video of those VOBUs, which at
// 9.3 Mbit/s leaves the multiplex short of rate; a unit goes early only where
// holding it would overrun, and the multiplexer names each one that did. At
// 9 Mbit/s every unit fits into its own VOBU.
TEST_F(MuxLeadTest, SubtitlesAtTheRateLimitGoEarlyOnlyWhereTheyMust)
{
    struct Row {
        const char* name;
        const char* rate;
        bool someEarly;
    } const rows[] = {
        {"9.3 Mbit/s: some units must go early", "9300k", true},
        {"9 Mbit/s: every unit waits for its VOBU", "9000k", false},
    };
    const std::string audio = m_dir / "loud.ac3";
    ASSERT_TRUE(muxmedia::WriteAc3(audio, 6, 448));
    // A 720 x 500 checker board: about 45 KB a unit.
    std::vector<muxmedia::Subtitle> subtitles;
    for (int k = 1; k <= 6; ++k)
        subtitles.push_back({0.8 * k, 0.3, 0, 40, 720, 500});
    const std::string sup = m_dir / "large.sup";
    ASSERT_TRUE(muxmedia::WriteSubtitles(sup, subtitles));
    ASSERT_GT(std::filesystem::file_size(sup), 6u * 40000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string video = m_dir / (std::string(row.rate) + ".m2v");
        // Closed GOPs of 10 pictures: a VOBU every 0.4 s.
        ASSERT_EQ(EncodeConstantRate(video, row.rate, 6, 10), "");
        const std::string vob = m_dir / (std::string(row.rate) + ".vob");
        CMuxSession mux;
        ASSERT_EQ(MuxWithSubtitles(mux, video, audio, sup, vob), VARNEL_OK) << VarnelGetLastMessage();
        ExpectCheckerPasses(vob);
        // The units the multiplexer names as early are the ones outside their VOBU.
        std::vector<double> named;
        for (const CMuxSession::EarlySubtitle& early : mux.GetEarlySubtitles()) {
            EXPECT_EQ(early.stream, 0);
            named.push_back(std::round(early.start * 100) / 100);
        }
        int units = 0;
        const std::vector<double> found = UnitsBeforeTheirVobu(vob, units);
        EXPECT_EQ(units, static_cast<int>(subtitles.size()));
        EXPECT_EQ(named, found);
        EXPECT_EQ(!found.empty(), row.someEarly);
        EXPECT_LE(found.size(), subtitles.size() / 2) << "most units still wait for their VOBU";
    }
}

// Buffer-filling subtitles beside audio in private stream 1, which AC-3, LPCM
// and subpictures share (58 KB): the checker replays the shared buffer as the
// multiplexer fills it, to the byte. A removal at the very time of a pack
// counts before that pack, for an audio frame whose time follows its
// packet's stamp by whole frames too. A subtitle unit starts only once the
// buffers can take it whole, so the audio beside 52 KB units is never shut
// out of the buffer it shares with them.
TEST_F(MuxLeadTest, TheCheckerAndTheMultiplexerFillThePrivateBufferAlike)
{
    struct Row {
        const char* name;
        bool lpcm;
        int streams;
        int height; // of a 720-wide board: 576 rows make 52 KB, 144 make 13 KB
    } const rows[] = {
        {"52 KB units every 0.4 s with LPCM", true, 1, 576},
        {"four streams of 13 KB units every 0.4 s with LPCM", true, 4, 144},
        {"52 KB units every 0.4 s with 448 kbit/s AC-3", false, 1, 576},
    };
    const std::string video = m_dir / "six.m2v";
    ASSERT_EQ(EncodeConstantRate(video, "6M", 6, 10), "");
    const std::string wave = m_dir / "tone.wav", ac3 = m_dir / "loud.ac3";
    ASSERT_TRUE(muxmedia::WriteWave(wave, 6));
    ASSERT_TRUE(muxmedia::WriteAc3(ac3, 6, 448));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> sups;
        for (int n = 0; n < row.streams; ++n) {
            sups.push_back(m_dir / ("full" + std::to_string(n) + ".sup"));
            ASSERT_TRUE(muxmedia::WriteSubtitles(sups.back(), Every(0.4, 1.03 + 0.1 * n, 5.5, 720, row.height)));
        }
        const std::string vob = m_dir / "full.vob";
        const muxmedia::DirectRun run = muxmedia::MuxDirect(video, row.lpcm ? wave : ac3, sups, vob);
        ASSERT_EQ(run.result, MPEGMUX_OK) << run.message;
        ExpectCheckerPasses(vob);
    }
}

// Two 45 KB units 0.2 s apart, the second one picture before a VOBU ends
// (closed GOPs of 12 pictures), over 8 Mbit/s with LPCM: the second cannot
// enter the subpicture buffer before the first is shown, by when the video
// has run ahead into the next GOP. The next VOBU waits until the unit is in,
// so a player that starts there (a chapter) never shows it as stale, and one
// that leaves before it shows it: on a disc with chapters at those VOBUs,
// each chapter's cells hold the units shown in it.
TEST_F(MuxLeadTest, ASubtitleUnitNeverLandsInAVobuAfterItsOwn)
{
    const std::string video = m_dir / "eight.m2v", audio = m_dir / "tone.wav", sup = m_dir / "pair.sup";
    ASSERT_EQ(EncodeConstantRate(video, "8M", 6, 12), "");
    ASSERT_TRUE(muxmedia::WriteWave(audio, 6));
    std::vector<muxmedia::Subtitle> subtitles;
    for (const double start : {2.16, 2.36, 4.56, 4.76})
        subtitles.push_back({start, 0.3, 0, 40, 720, 500});
    ASSERT_TRUE(muxmedia::WriteSubtitles(sup, subtitles));
    const std::string vob = m_dir / "pair.vob";
    CMuxSession mux;
    mux.SetVideo(video.c_str(), false);
    mux.AddAudio(audio.c_str(), CMuxSession::AUDIO_LPCM);
    mux.AddSubpicture(sup.c_str(), true);
    ASSERT_EQ(mux.Run(vob.c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
    ExpectCheckerPasses(vob);
    int units = 0;
    EXPECT_EQ(UnitsBeforeTheirVobu(vob, units), std::vector<double>{}) << "the starts of units outside their VOBU";
    EXPECT_EQ(units, static_cast<int>(subtitles.size()));
    EXPECT_TRUE(mux.GetEarlySubtitles().empty());

    // On a disc with chapters at 2.4 and 4.8 s, the chapter a player jumps to
    // (its cells as the IFO reader finds them) holds the units shown in it.
#ifdef TQ_IFO_CHECKER
    VarnelDisc disc;
    const std::string folder = m_dir / "dvd";
    VarnelVob* source = nullptr;
    ASSERT_NO_FATAL_FAILURE(WriteChapterDisc(disc, vob, {2.4, 4.8}, folder, source));
    int status = -1;
    std::istringstream lines(RunTool(std::string(TQ_IFO_CHECKER) + " " + folder + " chapters", &status));
    ASSERT_EQ(status, 0) << lines.str();
    std::vector<std::pair<long, long>> chapters; // sector ranges
    for (std::string line; std::getline(lines, line);) {
        long chapter = 0, first = 0, last = 0;
        if (std::sscanf(line.c_str(), "chapter 1.%ld: sectors %ld-%ld", &chapter, &first, &last) == 3)
            chapters.emplace_back(first, last);
    }
    ASSERT_EQ(chapters.size(), 3u) << lines.str();
    const std::vector<Pack> packs = ReadPacks(folder + "/VIDEO_TS/VTS_01_1.VOB");
    std::int64_t firstStart = -1;
    std::vector<std::string> found, expected;
    for (long sector = 0; sector < static_cast<long>(packs.size()); ++sector) {
        const Pack& pack = packs[static_cast<std::size_t>(sector)];
        if (pack.nav && firstStart < 0)
            firstStart = pack.vobuStart;
        if (!pack.subpicture || pack.pts < 0)
            continue;
        std::size_t chapter = 0;
        while (chapter < chapters.size() && sector > chapters[chapter].second)
            ++chapter;
        const double start = static_cast<double>(pack.pts - firstStart) / kSecond;
        found.push_back(std::to_string(start).substr(0, 4) + " s in chapter " + std::to_string(chapter + 1));
        expected.push_back(std::to_string(start).substr(0, 4) + " s in chapter " +
                           std::to_string(start < 2.4 ? 1 : start < 4.8 ? 2 : 3));
    }
    EXPECT_EQ(found, expected);
#endif
}

namespace {

// Counts the progress reports of a run: one every 256 packs scheduled.
class PackCounter : public VarnelEncodeProgress {
public:
    bool CanContinue(int, const char*) override
    {
        ++reports;
        return true;
    }
    int reports = 0;
};

} // namespace

// A title whose end needs more than the multiplex rate (14 s at 8 Mbit/s,
// then 6 s at 9.9 Mbit/s, joined) with 448 kbit/s AC-3 and four subtitle
// streams of 2 KB units every 0.4 s, staggered by 0.1 s: it fails near 17 s
// whatever is held, behind some 170 holds. It says so after a few times the
// packs a run without subtitles schedules before it fails (the progress
// reports one every 256), where blaming the holds one by one, each with a
// replay to the same failure, took work that grows with the square of the
// title.
TEST_F(MuxLeadTest, AMultiplexThatCannotFitFailsAfterAFewPasses)
{
    const std::string video = m_dir / "tail.m2v", audio = m_dir / "loud.ac3";
    ASSERT_EQ(EncodeConstantRate(m_dir / "body.m2v", "8M", 14, 12), "");
    ASSERT_EQ(EncodeConstantRate(m_dir / "end.m2v", "9900k", 6, 12), "");
    {
        std::ofstream out(video, std::ios::binary);
        for (const char* part : {"body.m2v", "end.m2v"}) {
            std::ifstream in(m_dir / part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    ASSERT_TRUE(muxmedia::WriteAc3(audio, 20, 448));
    const std::string vob = m_dir / "tail.vob";
    PackCounter without;
    {
        CMuxSession mux;
        mux.SetVideo(video.c_str(), false);
        mux.AddAudio(audio.c_str(), CMuxSession::AUDIO_AC3);
        ASSERT_EQ(mux.Run(vob.c_str(), &without), VARNEL_MUX_ERROR);
    }
    const std::string message = VarnelGetLastMessage();
    EXPECT_NE(message.find("more than the multiplex rate"), std::string::npos) << message;
    PackCounter with;
    CMuxSession mux;
    mux.SetVideo(video.c_str(), false);
    mux.AddAudio(audio.c_str(), CMuxSession::AUDIO_AC3);
    for (int n = 0; n < 4; ++n) {
        const std::string sup = m_dir / ("small" + std::to_string(n) + ".sup");
        ASSERT_TRUE(muxmedia::WriteSubtitles(sup, Every(0.4, 0.5 + 0.1 * n, 19.5, 200, 80)));
        mux.AddSubpicture(sup.c_str(), true);
    }
    ASSERT_EQ(mux.Run(vob.c_str(), &with), VARNEL_MUX_ERROR);
    EXPECT_NE(std::string(VarnelGetLastMessage()).find("more than the multiplex rate"), std::string::npos)
        << VarnelGetLastMessage();
    ASSERT_GT(without.reports, 20);
    EXPECT_LE(with.reports, 6 * without.reports) << "reports of 256 packs without subtitles: " << without.reports;
}

// Two and four subtitle streams at the rate limit (9.3 Mbit/s, and 8.8 Mbit/s
// over 8 s, with 448 kbit/s AC-3; 45 KB or 23 KB units), where the plan
// blames holds and goes back while another stream's unit is held too: what
// the plan scheduled, replays and all, is what a fresh run with its early
// units schedules (the multiplex), pack for pack. In the last layout a unit
// held while another stream's unit was the first one held would have gone
// some packs before the plan noted it; going back to where it was noted, the
// plan left the schedule a fresh run makes (at pack 377).
TEST_F(MuxLeadTest, TheMultiplexFollowsItsPlanPackForPack)
{
    const std::string audio = m_dir / "loud.ac3";
    ASSERT_TRUE(muxmedia::WriteAc3(audio, 8, 448));
    struct Row {
        const char* rate;
        int seconds, streams;
        double first, period, stagger;
        int height;
    } const rows[] = {{"9300k", 6, 2, 0.8, 1.6, 0.8, 500},
                      {"9300k", 6, 4, 0.8, 3.2, 0.8, 500},
                      {"9300k", 6, 4, 0.8, 1.6, 0.04, 250},
                      {"9300k", 6, 4, 0.8, 1.6, 0.4, 250},
                      {"8800k", 8, 4, 0.6, 0.8, 0.3, 250}};
    int replays = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rate) + ": " + std::to_string(row.streams) + " streams every " +
                     std::to_string(row.period) + " s, " + std::to_string(row.height) + " rows");
        const std::string video = m_dir / (std::string(row.rate) + ".m2v");
        if (!std::filesystem::exists(video)) {
            ASSERT_EQ(EncodeConstantRate(video, row.rate, row.seconds, 10), "");
        }
        std::vector<std::string> sups;
        for (int n = 0; n < row.streams; ++n) {
            sups.push_back(m_dir / ("s" + std::to_string(n) + ".sup"));
            ASSERT_TRUE(muxmedia::WriteSubtitles(
                sups.back(), Every(row.period, row.first + row.stagger * n, row.seconds - 0.5, 720, row.height)));
        }
        const std::string vob = m_dir / "plan.vob";
        const muxmedia::DirectRun run = muxmedia::MuxDirect(video, audio, sups, vob);
        ASSERT_EQ(run.result, MPEGMUX_OK) << run.message;
        EXPECT_EQ(run.facts.leftPlanAt, -1) << "the first pack where the multiplex left its plan";
        replays += run.facts.replays;
        ExpectCheckerPasses(vob);
    }
    EXPECT_GT(replays, 0) << "no layout made the plan go back";
}

// Three subtitle streams of 27-37 KB units every 0.32 s, staggered by 0.1 s,
// over 6.5 Mbit/s PAL video with 224 kbit/s MPEG audio. MPEG audio has a
// buffer of its own, so the subtitles alone share private stream 1's: a unit
// enters it pack by pack as room comes. Held back until the buffers could
// take it whole (which the audio beside AC-3 or LPCM needs, see above), a
// unit of one stream waited on the other two's and the run failed with
// "the streams need more than the multiplex rate of 10.08 Mbit/s". It is
// written with every unit in the VOBU that shows it and the buffers replayed
// clean.
TEST_F(MuxLeadTest, SubtitlesBesideMpegAudioEnterTheirBufferAsRoomComes)
{
    const std::string video = m_dir / "pal.m2v", audio = m_dir / "tone.mp2";
    ASSERT_EQ(EncodeConstantRate(video, "6500k", 8, 12), "");
    ASSERT_TRUE(muxmedia::WriteMpegAudio(audio, 8));
    const std::vector<std::string> sups = MixedStreams(m_dir, 3, 0.32, 0.5, 0.1, 7.5, 300, 400);
    ASSERT_EQ(sups.size(), 3u);
    const std::string vob = m_dir / "three.vob";
    const muxmedia::DirectRun run = muxmedia::MuxDirect(video, audio, sups, vob);
    ASSERT_EQ(run.result, MPEGMUX_OK) << run.message;
    ExpectCheckerPasses(vob);
    int units = 0;
    EXPECT_EQ(UnitsBeforeTheirVobu(vob, units), std::vector<double>{}) << "the starts of units outside their VOBU";
    EXPECT_EQ(units, 66);
}

// A multiplex that the subtitles fail says which subtitle binds: its
// sub-stream and its start on the track (the first picture at 0 s), and
// whether it could not enter the subpicture buffer before it is shown or
// kept the video from the VOBU after its own; never the multiplex rate,
// which these streams (about 9 Mbit/s in all) do not need. Over 6.5 Mbit/s
// video with MPEG audio: three streams of 22-33 KB units shown at the same
// times every 0.32 s (from 0.5 s, the three of 0.5 s 77 KB together, the
// buffer 58 KB), and of 27-37 KB units staggered by 0.05 s, where a unit of
// the second stream cannot enter the buffer before the VOBU that shows it
// ends. Both said "the streams need more than the multiplex rate of 10.08
// Mbit/s, at ... s of the program", 0.3 s after the unit that binds.
TEST_F(MuxLeadTest, AMultiplexTheSubtitlesFailNamesTheSubtitle)
{
    struct Row {
        const char* name;
        double stagger;
        int minRows, maxRows;
        int reason;
        const char* subtitle; // the sub-stream and start the message names
        int stream;
        double start;
    } const rows[] = {
        {"units shown at once", 0.0, 240, 360, MPEGMUX_LATE_SUBTITLE_BUFFER, "subpicture stream 0x22 at 0.50 s", 2, 0.5},
        {"units 0.05 s apart", 0.05, 300, 400, MPEGMUX_LATE_SUBTITLE_VOBU, "subpicture stream 0x21 at 1.19 s", 1, 1.19},
    };
    const std::string video = m_dir / "pal.m2v", audio = m_dir / "tone.mp2";
    ASSERT_EQ(EncodeConstantRate(video, "6500k", 8, 12), "");
    ASSERT_TRUE(muxmedia::WriteMpegAudio(audio, 8));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> sups = MixedStreams(m_dir, 3, 0.32, 0.5, row.stagger, 7.5, row.minRows, row.maxRows);
        ASSERT_EQ(sups.size(), 3u);
        const muxmedia::DirectRun run = muxmedia::MuxDirect(video, audio, sups, m_dir / "refused.vob");
        ASSERT_EQ(run.result, MPEGMUX_ERROR);
        EXPECT_NE(run.message.find(row.subtitle), std::string::npos) << run.message;
        EXPECT_NE(run.message.find(row.reason == MPEGMUX_LATE_SUBTITLE_BUFFER ? "cannot enter the subpicture buffer"
                                                                              : "cannot reach the VOBU that shows it"),
                  std::string::npos)
            << run.message;
        EXPECT_EQ(run.message.find("multiplex rate"), std::string::npos) << run.message;
        EXPECT_EQ(run.late.reason, row.reason);
        EXPECT_EQ(run.late.stream, row.stream);
        EXPECT_NEAR(static_cast<double>(run.late.time) / kSecond, row.start, 0.005);
    }
}

// Video over the multiplex rate from 2 s on (2 s of a test picture at 4
// Mbit/s, then noise at 30 Mbit/s, joined) with MPEG audio and a stream of
// small subtitles: the rate binds, and the message gives the time of the
// late picture on the track, soon after 2 s; it gave it 0.3 s later (the
// delay before the first picture).
TEST_F(MuxLeadTest, ARateOverrunIsToldAtTheTracksTime)
{
    const std::string video = m_dir / "burst.m2v", audio = m_dir / "tone.mp2", sup = m_dir / "small.sup";
    ASSERT_EQ(EncodeConstantRate(m_dir / "calm.m2v", "4M", 2, 12), "");
    ASSERT_EQ(Ffmpeg("-f lavfi -i \"nullsrc=s=720x576:r=25,geq=random(1)*255:128:128\" -frames:v 25 -c:v mpeg2video "
                     "-b:v 30M -minrate 30M -maxrate 30M -bufsize 1835k -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -f mpeg2video '" +
                     m_dir / "noise.m2v" + "'"),
              "");
    {
        std::ofstream out(video, std::ios::binary);
        for (const char* part : {"calm.m2v", "noise.m2v"}) {
            std::ifstream in(m_dir / part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    ASSERT_TRUE(muxmedia::WriteMpegAudio(audio, 3));
    ASSERT_TRUE(muxmedia::WriteSubtitles(sup, Every(0.4, 0.5, 2.5, 200, 80)));
    const muxmedia::DirectRun run = muxmedia::MuxDirect(video, audio, {sup}, m_dir / "burst.vob");
    ASSERT_EQ(run.result, MPEGMUX_ERROR);
    const std::string lead = "the streams need more than the multiplex rate of 10.08 Mbit/s, at ";
    const std::size_t at = run.message.find(lead);
    ASSERT_NE(at, std::string::npos) << run.message;
    const double seconds = std::atof(run.message.c_str() + at + lead.size());
    EXPECT_GE(seconds, 1.9) << run.message;
    EXPECT_LE(seconds, 2.25) << run.message;
    EXPECT_EQ(run.late.reason, MPEGMUX_LATE_RATE);
    EXPECT_NEAR(static_cast<double>(run.late.time) / kSecond, seconds, 0.006);
}
