// The multiplex job: its calling contract against a stand-in multiplexer, and
// real program streams read back by the stream scan, ffmpeg and the checkers.
#include "varnel/CMuxSession.h"

#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"
#include "varnel/BufferedFileSink.h"
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/varnel/MuxTestMedia.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace muxmedia;

namespace {

// A stand-in multiplexer recording the stream records and the end flag.
struct FakeMux {
    // One stream as the session handed it over: the two ids, the kind word and the path, so that
    // tests can compare them after the run.
    struct Added {
        int id, subId;
        std::uint32_t kind;
        std::string path;
    };
    // The multiplexer calls are plain functions with no context pointer, so what they record and
    // the results they are told to give live in function-local statics. These outlast a session: a
    // test clears the list before a new round and puts changed results back to 0.
    static std::vector<Added>& Streams() { static std::vector<Added> s; return s; }
    static int& EndFlag() { static int f; return f; }
    static int& RunResult() { static int r; return r; }
    static int& EndResult() { static int r; return r; }
    static MpegMux* Create(MpegLookupFunction, const MuxSettings* settings)
    {
        EXPECT_EQ(settings->splitSize, 0);
        return reinterpret_cast<MpegMux*>(&Streams());
    }
    static int SetOutput(MpegMux*, int, const char*) { return 0; }
    // Takes the ids from bytes 0 and 1 of the record and puts the kind together from bytes 14 to
    // 17, low byte first: 20 00 01 00 gives 0x10020.
    static int Add(MpegMux*, const std::uint8_t* record, const char* path, int)
    {
        Streams().push_back({record[0], record[1],
                             static_cast<std::uint32_t>(record[14] | record[15] << 8 | record[16] << 16 | record[17] << 24),
                             path});
        return 0;
    }
    // Asks the session's progress print once, then ends with the result the test has set. The
    // print is looked up by name during the run, so the session must have it registered by then.
    static int Run(MpegMux*)
    {
        // A stop asked for through the progress print ends the run stopped.
        auto print = reinterpret_cast<MpegProgressPrintFunction>(VarnelGetCallback("prg_printf"));
        // A non-zero answer from the print means stop. It is decided before RunResult() is looked
        // at, so a stopped run never reports the result set for a failure.
        if (print(50, "half") != 0)
            return MPEGMUX_STOPPED;
        return RunResult();
    }
    // Keeps the stopped flag for the test: 0 after a run that went through, 1 after a stopped one.
    // The result is separate from the run's, so that a run can succeed and its completion still
    // fail.
    static int End(MpegMux*, int stopped)
    {
        EndFlag() = stopped;
        return EndResult();
    }
    static void Free(MpegMux*) {}
    // Two subtitles the run could not hold for their VOBU.
    static int Early(const MpegMux*, MpegMuxEarlyUnit* units, int capacity)
    {
        // Stream number and time in 90 kHz ticks: 45000 / 90000 = 0.5 s and 1203300 / 90000 =
        // 13.37 s, the values the session has to give back in seconds.
        const MpegMuxEarlyUnit early[] = {{0, 45000}, {3, 1203300}};
        // Writes no more than the caller has room for but returns 2 whatever the capacity is, so
        // the caller can tell how many there are.
        for (int i = 0; i < capacity && i < 2; ++i)
            units[i] = early[i];
        return 2;
    }
    // A failed run's late unit: the subtitle of 2.5 s of the second stream
    // kept the video from its VOBU.
    static int Late(const MpegMux*, MpegMuxLateUnit* late)
    {
        *late = {RunResult() != 0 ? MPEGMUX_LATE_SUBTITLE_VOBU : MPEGMUX_LATE_NONE, 1, 225000};
        // The query itself succeeds even when no unit was late; that case is told by
        // MPEGMUX_LATE_NONE in the reason, while stream and time are filled in either way.
        return MPEGMUX_OK;
    }
};

// A progress object whose answer the test sets beforehand: with stop set, the first question
// already ends the run.
struct StopAt : VarnelEncodeProgress {
    bool stop = false;
    bool CanContinue(int, const char*) override { return !stop; }
};

// Runs sessions against FakeMux by swapping the entries of the library's call table, then checks
// three things: the refusals before a run, the records built for each kind of stream, and how
// stop, run failure and completion failure map to results.
TEST(CMuxSession, StreamRecordsAndResults)
{
    // A copy of the whole table, taken before the first entry is replaced. The table is shared by
    // the program, so the tests after this one get the real multiplexer back only through this
    // copy.
    const VarnelMpegCalls saved = VarnelMpegLibrary();
    VarnelMpegCalls& calls = VarnelMpegLibrary();
    calls.muxCreate = FakeMux::Create;
    calls.muxSetOutput = FakeMux::SetOutput;
    calls.muxAddStream = FakeMux::Add;
    calls.muxRun = FakeMux::Run;
    calls.muxEnd = FakeMux::End;
    calls.muxFree = FakeMux::Free;
    calls.muxEarlyUnits = FakeMux::Early;
    calls.muxLateUnit = FakeMux::Late;

    {
        FakeMux::Streams().clear();
        CMuxSession session;
        // The two refused runs, one with no video and one with no output name, must end before any
        // stream is handed over: the list holds exactly one stream after the third run.
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_MUX_VIDEO_UNSPECIFIED);
        session.SetVideo("v.m2v", false);
        EXPECT_EQ(session.Run(nullptr, nullptr), VARNEL_NULL_PTR);
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_OK);
        ASSERT_EQ(FakeMux::Streams().size(), 1u); // video alone is one stream
        // The kind depends on the second argument of SetVideo: false gives 0x10020 here, true
        // gives 0x10001 in the next block.
        EXPECT_EQ(FakeMux::Streams()[0].kind, 0x10020u);
        EXPECT_EQ(FakeMux::EndFlag(), 0);
        const auto& early = session.GetEarlySubtitles();
        ASSERT_EQ(early.size(), 2u) << "the multiplexer's early subtitles, in seconds";
        EXPECT_EQ(early[0].stream, 0);
        EXPECT_DOUBLE_EQ(early[0].start, 0.5);
        EXPECT_EQ(early[1].stream, 3);
        EXPECT_DOUBLE_EQ(early[1].start, 13.37);
    }
    {
        FakeMux::Streams().clear();
        CMuxSession session;
        session.SetVideo("menu.m2v", true);
        // Types run from 0 to 4, so 5 and -1 fall just outside. A refused stream takes up no
        // number: a0.ac3 still becomes audio stream 0 with sub id 0x80.
        EXPECT_FALSE(session.AddAudio("bad", 5));
        EXPECT_FALSE(session.AddAudio("bad", -1));
        EXPECT_TRUE(session.AddAudio("a0.ac3", 2));
        EXPECT_TRUE(session.AddAudio("a1.mpa", 3));
        EXPECT_TRUE(session.AddAudio("a2.ac3", 2));
        EXPECT_TRUE(session.AddAudio("a3.wav", 1));
        EXPECT_TRUE(session.AddAudio("a4.dts", 4));
        EXPECT_TRUE(session.AddAudio("a5", 0));
        EXPECT_TRUE(session.AddAudio("a6.mpa", 3));
        EXPECT_TRUE(session.AddAudio("a7.ac3", 2));
        // Eight audio streams are the limit; the refusal leaves the eight before it as they are.
        EXPECT_FALSE(session.AddAudio("a8.ac3", 2)); // a ninth
        // Odd subpictures get true as their second argument, which sets bit 3 of the kind: s1 and
        // s3 are 0x40008, s0 and s2 are 0x40000.
        for (int n = 0; n < 4; ++n)
            EXPECT_TRUE(session.AddSubpicture(("s" + std::to_string(n)).c_str(), n % 2 == 1));
        EXPECT_EQ(session.GetAudioCount(), 8);
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_OK);
        const auto& s = FakeMux::Streams();
        // One video, eight audio and four subpicture streams, in that order whatever the coding.
        ASSERT_EQ(s.size(), 13u);
        // The number added to a coding's base is the stream's place among all audio streams, not
        // among those of its coding: AC-3 is 0x80 + n, DTS 0x88 + n, LPCM 0xA0 + n, and MPEG audio
        // has 0xC0 + n as the id itself. So a4.dts gets 0x88 + 4 = 0x8C and a2.ac3 gets 0x82. The
        // untyped a5 has both ids 0. Subpictures count from 0x20 on their own.
        struct Row {
            int index, id, subId;
            std::uint32_t kind;
        } rows[] = {
            {0, 0, 0, 0x10001},       {1, 0xBD, 0x80, 0x20000}, {2, 0xC1, 0, 0x20000},
            {3, 0xBD, 0x82, 0x20000}, {4, 0xBD, 0xA3, 0x20000}, {5, 0xBD, 0x8C, 0x20000},
            {6, 0, 0, 0x20000},       {7, 0xC6, 0, 0x20000},    {8, 0xBD, 0x87, 0x20000},
            {9, 0xBD, 0x20, 0x40000}, {10, 0xBD, 0x21, 0x40008}, {12, 0xBD, 0x23, 0x40008},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.index);
            EXPECT_EQ(s[static_cast<std::size_t>(row.index)].id, row.id);
            EXPECT_EQ(s[static_cast<std::size_t>(row.index)].subId, row.subId);
            EXPECT_EQ(s[static_cast<std::size_t>(row.index)].kind, row.kind);
        }
    }
    {
        CMuxSession session;
        session.SetVideo("v.m2v", false);
        StopAt stop;
        stop.stop = true;
        EXPECT_EQ(session.Run("out.vob", &stop), VARNEL_USER_INTERRUPT);
        EXPECT_EQ(FakeMux::EndFlag(), 1);
        // Any result that is neither success nor a stop will do here; it stays in force until it
        // is set back to 0 below.
        FakeMux::RunResult() = 3;
        // Without a progress object the print still answers 0, so the run gets as far as its own
        // failure instead of counting as stopped.
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_MUX_ERROR);
        EXPECT_TRUE(session.GetEarlySubtitles().empty()) << "a failed run sends nothing early";
        EXPECT_EQ(session.GetLateUnit().reason, CMuxSession::LATE_SUBTITLE_VOBU);
        EXPECT_EQ(session.GetLateUnit().stream, 1);
        // 225000 ticks / 90000 = 2.5 s.
        EXPECT_DOUBLE_EQ(session.GetLateUnit().time, 2.5);
        FakeMux::RunResult() = 0;
        FakeMux::EndResult() = MPEGMUX_ERROR; // the file could not be completed
        // The run went through and just the end call failed, so the session has to report the file
        // and not the multiplexing.
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_WRITE_FILE_FAILURE);
        EXPECT_EQ(session.GetLateUnit().reason, CMuxSession::LATE_NONE) << "a run that did not fail has no late unit";
        FakeMux::EndResult() = 0;
    }
    // Puts back the real calls, which the CMuxSessionRun and MuxedDisc tests depend on.
    VarnelMpegLibrary() = saved;
}

} // namespace

namespace {

// The title of the end-to-end cases: our video, ffmpeg's AC-3, our MP2, a 16-bit
// WAVE file and two timed subtitle streams.
struct TitleMedia {
    TempDir dir;
    bool ok = false;
    // Writes the five kinds of source file one after another and stops at the first that fails,
    // leaving ok false. Frames and seconds have to be given to match at 25 frames per second: 100
    // frames for 4.0 s, 150 for 6.0 s.
    explicit TitleMedia(int frames = 100, double seconds = 4.0)
    {
        MovingSource source(frames);
        ok = VarnelEncodeFrames(&source, true, false, (dir / "v.m2v").c_str(), nullptr) == VARNEL_OK &&
             WriteAc3(dir / "a.ac3", seconds) && WriteMpegAudio(dir / "a.mpa", seconds) &&
             WriteWave(dir / "a.wav", seconds) &&
             WriteSubtitles(dir / "s0.sup", {{0.5, 1.0, 100, 400, 300, 60}, {2.0, 1.5, 120, 420, 200, 40}}) &&
             WriteSubtitles(dir / "s1.sup", {{1.0, 2.9, 60, 380, 400, 80}});
    }
    // The order of the calls numbers the streams: AC-3 is audio 0 (0x80), MPEG audio 1 (0xC1),
    // LPCM audio 2 (0xA2). The scan checks, the languages given to the disc and the extractor's
    // stream numbers all rely on this order.
    int Mux(const std::string& output)
    {
        CMuxSession session;
        session.SetVideo((dir / "v.m2v").c_str(), false);
        session.AddAudio((dir / "a.ac3").c_str(), CMuxSession::AUDIO_AC3);
        session.AddAudio((dir / "a.mpa").c_str(), CMuxSession::AUDIO_MPEG);
        session.AddAudio((dir / "a.wav").c_str(), CMuxSession::AUDIO_LPCM);
        session.AddSubpicture((dir / "s0.sup").c_str(), true);
        session.AddSubpicture((dir / "s1.sup").c_str(), true);
        return session.Run(output.c_str(), nullptr);
    }
};

TEST(CMuxSessionRun, TitleReadsBack)
{
    if (!HasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TitleMedia media;
    ASSERT_TRUE(media.ok);
    const std::string vob = media.dir / "t.vob";
    ASSERT_EQ(media.Mux(vob), VARNEL_OK) << VarnelGetLastMessage();
    // The output consists of whole 2048-byte packs, one to a disc sector, so a remainder would
    // mean a torn pack.
    EXPECT_EQ(std::filesystem::file_size(vob) % 2048, 0u);
    // At this log level ffmpeg prints nothing but errors, so empty output means that video and
    // audio decoded without one.
    EXPECT_EQ(RunTool("ffmpeg -v error -i " + vob + " -map 0:v -map 0:a -f null -"), "");

    VarnelVob scan(vob);
    ASSERT_EQ(scan.Scan(0, nullptr), VARNEL_OK);
    std::uint32_t mask = 0;
    EXPECT_EQ(scan.GetAudioCount(&mask), 3);
    EXPECT_EQ(scan.GetSubpictureCount(&mask), 2);
    // The mask has one bit for each subpicture stream found: bits 0 and 1 for the two that were
    // added. The call above has overwritten the audio mask.
    EXPECT_EQ(mask & 3u, 3u);
    // The scan reports the sub id for AC-3, not the 0xBD that private streams share.
    EXPECT_EQ(scan.GetAudioStream(0).id, 0x80);
    int vobus = 0;
    for (VarnelVobu* v = scan.GetVobus(); v != nullptr; v = v->Next())
        ++vobus;
    // Six GOPs of 15 make 90 frames, and the last 10 frames make the seventh, each GOP in a VOBU
    // of its own.
    EXPECT_EQ(vobus, 7); // 100 frames in GOPs of 15
}

} // namespace

namespace {

// A disc from the multiplexed title and a still menu with a highlight and audio,
// read back by the disc lister, the disc-format reader, the decompiler, the
// subpicture extractor, a decoder and a second authoring tool.
class MuxedDisc : public ::testing::Test {
protected:
    // Runs once for the whole fixture. Each stage leaves its result in a static and a failed one
    // returns early, because the tests share the disc; SetUp then turns these results into a skip
    // or a failure before each test.
    static void SetUpTestSuite()
    {
        s_media = new TitleMedia(150, 6.0);
        if (!s_media->ok || !HasTool("ffmpeg"))
            return;
        TempDir& dir = s_media->dir;
        s_title = s_media->Mux(dir / "title.vob");
        // A plain grey picture: four bytes per pixel, all of them 90.
        std::vector<std::uint8_t> still(static_cast<std::size_t>(720 * 576 * 4), 90);
        s_menu = VarnelEncodeStill(still.data(), true, false, (dir / "menu.m2v").c_str());
        if (s_menu == VARNEL_OK && WriteMpegAudio(dir / "menu.mpa", 3.0) &&
            WriteSubtitles(dir / "menu.sup", {{-1, 0, 100, 100, 200, 50}})) {
            // Reached with the still, its audio and its highlight bitmap written. From here s_menu
            // holds the result of the multiplex run in place of the encoder's.
            CMuxSession menu;
            menu.SetVideo((dir / "menu.m2v").c_str(), true);
            menu.AddAudio((dir / "menu.mpa").c_str(), CMuxSession::AUDIO_MPEG);
            menu.AddSubpicture((dir / "menu.sup").c_str(), false);
            s_menu = menu.Run((dir / "menu.vob").c_str(), nullptr);
        }
        // Leaves s_built false and s_write at -1, so SetUp cannot take a half-made disc for a good
        // one.
        if (s_title != VARNEL_OK || s_menu != VARNEL_OK)
            return;

        VarnelDisc disc;
        VarnelTitleSet* ts = disc.AddTitleSet();
        VarnelVob* vob = ts->AddVob(dir / "title.vob");
        // A second cell at 3.0 s that also starts a program and a chapter. With the cell at the
        // start the 6 s title has two cells and two chapters, which the lister and the reader are
        // asked for.
        vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, 3.0);
        VarnelLangUnit* t = ts->AddTitle();
        t->AddPgc(2)->AddCells(vob->GetCells(), true);
        // The second argument is the stream number from TitleMedia::Mux: English for the AC-3,
        // German for the MPEG audio, French for the LPCM.
        ts->SetAudioLanguage("en", 0);
        ts->SetAudioLanguage("de", 1);
        ts->SetAudioLanguage("fr", 2);
        ts->SetSubpictureLanguage("en", 0);
        ts->SetSubpictureLanguage("it", 1);
        VarnelVob* menuVob = disc.AddMenuVob(dir / "menu.vob");
        VarnelPgc* menuPgc = disc.GetLangUnit("en")->AddPgc(2);
        menuPgc->AddCells(menuVob->GetCells(), true);
        VarnelButton* play = menuPgc->AddButton("play");
        // The same rectangle as the bitmap in menu.sup, 200 by 50 at 100, 100, so that the
        // highlight covers the picture of the button.
        play->SetRect(100, 100, 200, 50, 0);
        play->SetSelected(true);
        // The disc starts in the menu: the first-play PGC jumps to the menu PGC, whose button
        // jumps to the title. If the first command is refused, the second is not set at all.
        s_built = play->GetCommand()->SetJumpTitle(t) &&
                  disc.GetFirstPlayPgc()->AddPreCommand()->SetJumpMenu(VarnelCommand::MENU_VMG_PGC, nullptr, nullptr,
                                                                       nullptr, menuPgc);
        std::filesystem::create_directory(dir / "dvd");
        // Write depends on a prepared disc, so it is tried only after Prepare has succeeded;
        // s_write keeps the result of the last step taken.
        s_write = disc.Prepare(nullptr);
        if (s_write == VARNEL_OK)
            s_write = disc.Write(dir / "dvd/VIDEO_TS", nullptr);
    }
    // The media object owns the temporary folder that holds the VOBs and the finished disc, so it
    // has to live until the last test of the fixture is done.
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }
    // The skip has to come first: without ffmpeg the suite returned before the first stage, and
    // the results still at -1 would show up as failures.
    void SetUp() override
    {
        if (!s_media->ok || !HasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is missing";
        ASSERT_EQ(s_title, VARNEL_OK) << VarnelGetLastMessage();
        ASSERT_EQ(s_menu, VARNEL_OK) << VarnelGetLastMessage();
        ASSERT_TRUE(s_built);
        ASSERT_EQ(s_write, VARNEL_OK);
    }
    static std::string Dir() { return s_media->dir.path(); }

    static TitleMedia* s_media;
    static int s_title;
    static int s_menu;
    static bool s_built;
    static int s_write;
};

// The pointer is set at the start of SetUpTestSuite; the results start as failures, so a stage
// that was never reached cannot pass for a good one.
TitleMedia* MuxedDisc::s_media = nullptr;
int MuxedDisc::s_title = -1;
int MuxedDisc::s_menu = -1;
bool MuxedDisc::s_built = false;
int MuxedDisc::s_write = -1;

TEST_F(MuxedDisc, ListerShowsTheTitleAndItsStreams)
{
    if (!HasTool("lsdvd"))
        GTEST_SKIP() << "lsdvd is missing";
    const std::string out = RunTool("lsdvd -x " + Dir() + "/dvd");
    for (const char* expected :
         {"Title: 01, Length: 00:00:06.000 Chapters: 02, Cells: 02, Audio streams: 03, Subpictures: 02",
          "Audio: 1, Language: en - English, Format: ac3, Frequency: 48000",
          "Audio: 2, Language: de - Deutsch, Format: mpeg1, Frequency: 48000",
          "Audio: 3, Language: fr - Francais, Format: lpcm , Frequency: 48000, Quantization: 16bit, Channels: 2",
          "Subtitle: 01, Language: en - English", "Subtitle: 02, Language: it - Italiano"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    // The menu must stay a menu: the disc has exactly one title.
    EXPECT_EQ(out.find("Title: 02"), std::string::npos) << out;
}

TEST_F(MuxedDisc, IndependentReaderAndDecoderReadEverything)
{
#ifdef TQ_IFO_CHECKER
    // Starts at -1 so that the check for 0 cannot pass by way of the start value. This part is
    // compiled only where the build names a checker.
    int status = -1;
    const std::string out = RunTool(std::string(TQ_IFO_CHECKER) + " " + Dir() + "/dvd", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("title 1: title set 1, chapters 2"), std::string::npos) << out;
#endif
    // The first file holds the menu, the second the title, so the packs are decoded as the disc
    // writer left them and not as the multiplexer wrote them.
    for (const char* vob : {"VIDEO_TS.VOB", "VTS_01_1.VOB"})
        EXPECT_EQ(RunTool("ffmpeg -nostdin -v error -i " + Dir() + "/dvd/VIDEO_TS/" + vob + " -map 0:v -map 0:a -f null -"), "")
            << vob;
}

// The replay checker has to accept both multiplexed files and has to refuse a damaged copy;
// without the second half, a checker that accepts everything would pass too.
TEST_F(MuxedDisc, BufferReplayAndNavigationPacksCheckOut)
{
    for (const char* vob : {"title.vob", "menu.vob"}) {
        SCOPED_TRACE(vob);
        int status = -1;
        const std::string out = RunTool(std::string(TQ_MUX_CHECKER) + " " + Dir() + "/" + vob, &status);
        EXPECT_EQ(status, 0) << out;
    }
    // The checker notices a wrong VOBU end address and a wrong next-VOBU pointer.
    std::filesystem::copy_file(Dir() + "/title.vob", Dir() + "/damaged.vob",
                               std::filesystem::copy_options::overwrite_existing);
    {
        // Opened for reading and writing together, so the existing bytes stay and just the two
        // patched ones change.
        std::fstream f(Dir() + "/damaged.vob", std::ios::in | std::ios::out | std::ios::binary);
        // The lowest byte of the big-endian end address of the first VOBU, which then reads as 5,
        // the number looked for in the report.
        f.seekp(1042);
        f.put('\x05');
        // The second byte of the big-endian next-VOBU pointer at 1345, worth 65536 sectors for
        // each unit, which is far past the end of this short file.
        f.seekp(1346);
        f.put('\x01');
    }
    // Starts at 0 here because a non-zero status is expected: the start value must not satisfy the
    // check.
    int status = 0;
    const std::string out = RunTool(std::string(TQ_MUX_CHECKER) + " " + Dir() + "/damaged.vob", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("VOBU 0: VOBU_EA 5"), std::string::npos) << out;
    EXPECT_NE(out.find("VOBU 0: next/previous pointers"), std::string::npos) << out;
}

TEST_F(MuxedDisc, StillMenuScansWithItsAudioAndHighlight)
{
    VarnelVob menu(Dir() + "/menu.vob");
    ASSERT_EQ(menu.Scan(0, nullptr), VARNEL_OK);
    std::uint32_t mask = 0;
    EXPECT_EQ(menu.GetAudioCount(&mask), 1);
    // The first audio stream is MPEG audio, so its id is 0xC0 + 0.
    EXPECT_EQ(menu.GetAudioStream(0).id, 0xC0);
    EXPECT_EQ(menu.GetSubpictureCount(&mask), 1);
    EXPECT_EQ(mask, 1u);
    // The picture's VOBU, then audio-only VOBUs of about 0.5 s for 3 s of audio.
    std::vector<VarnelVobu*> vobus;
    for (VarnelVobu* v = menu.GetVobus(); v != nullptr; v = v->Next())
        vobus.push_back(v);
    // 3 s of audio in steps of 0.5 s make about six audio VOBUs; the bounds leave room for how the
    // sound is shared out at both ends.
    ASSERT_GE(vobus.size(), 5u);
    EXPECT_LE(vobus.size(), 7u);
    // Leaves out the picture's VOBU at the front and the last one, which has no follower to
    // measure against.
    for (std::size_t i = 1; i + 1 < vobus.size(); ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t length = vobus[i + 1]->m_startPtm - vobus[i]->m_startPtm;
        // 0.5 s is 45000 ticks. The slack of 2500 ticks is a little more than one MPEG audio
        // frame, 24 ms or 2160 ticks, since a VOBU takes whole frames.
        EXPECT_NEAR(length, 45000, 2500);
        EXPECT_GE(vobus[i]->m_startPtm, vobus[i - 1]->m_endPtm);
    }
    // A further check where the tool is installed; it does not skip the test, as the checks above
    // need no tool.
    if (HasTool("dvdauthor")) {
        TempDir out;
        const std::string log = RunTool("VIDEO_FORMAT=PAL dvdauthor -o " + out.path() + "/d -t " + Dir() + "/menu.vob");
        EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    }
}

TEST_F(MuxedDisc, SecondAuthoringToolTakesTheTitle)
{
    if (!HasTool("dvdauthor"))
        GTEST_SKIP() << "dvdauthor is missing";
    TempDir out;
    // The title set, then the table of contents: a whole disc.
    std::string log = RunTool("VIDEO_FORMAT=PAL dvdauthor -o " + out.path() + "/d -t " + Dir() + "/title.vob");
    // The first run writes the title set and this one the disc's own table, so VIDEO_TS.IFO exists
    // only after both.
    log += RunTool("VIDEO_FORMAT=PAL dvdauthor -o " + out.path() + "/d -T");
    EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(out.path() + "/d/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_TRUE(std::filesystem::exists(out.path() + "/d/VIDEO_TS/VTS_01_1.VOB"));
}

// The subtitles come back from the title as the bitmaps, places, times and colours we wrote.
TEST_F(MuxedDisc, SubtitlesComeBackFromTheExtractor)
{
    if (!HasTool("spuunmux"))
        GTEST_SKIP() << "spuunmux is missing";
    TempDir out;
    {
        // Palette entries 0..3: black, white, red, blue.
        std::ofstream palette(out / "p.rgb");
        // The entries have to come in this order, because the colours of the extracted image are
        // looked up by entry number. The rest is filled up to 16 entries, and the enclosing block
        // closes the file before spuunmux reads it.
        palette << "000000\nffffff\nff0000\n0000ff\n";
        for (int i = 4; i < 16; ++i)
            palette << "000000\n";
    }
    // The same values that TitleMedia writes into s0.sup and s1.sup. The rows of one stream have
    // to be in order of time, since they are matched with the extractor's list by position.
    struct Row {
        int stream;
        Subtitle subtitle;
    } rows[] = {
        {0, {0.5, 1.0, 100, 400, 300, 60}},
        {0, {2.0, 1.5, 120, 420, 200, 40}},
        {1, {1.0, 2.9, 60, 380, 400, 80}},
    };
    // How many rows of each stream have been dealt with, which is the position of the next one in
    // that stream's list.
    int index[2] = {0, 0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subtitle.start);
        const std::string base = out / ("s" + std::to_string(row.stream));
        const std::string xml = RunTool("cd " + out.path() + " && spuunmux -F PAL -p p.rgb -s " +
                                        std::to_string(row.stream) + " -o " + base + " " + Dir() + "/title.vob && cat " +
                                        base + ".xml");
        // <spu image="..." start="00:00:00.50" end="00:00:01.49" xoffset="100" yoffset="400" />
        std::size_t at = 0;
        // Steps from one element to the next until the wanted one: for the second subtitle of
        // stream 0 the count is 1, so the loop searches twice.
        for (int k = 0; k <= index[row.stream]; ++k)
            at = xml.find("<spu ", at + 1);
        ++index[row.stream];
        ASSERT_NE(at, std::string::npos) << xml;
        // Reads a value from the chosen element on: the search starts at its place in the text,
        // and the 2 skips the equals sign and the opening quote.
        const auto attribute = [&](const std::string& name) {
            const std::size_t b = xml.find(name + "=\"", at) + name.size() + 2;
            return xml.substr(b, xml.find('"', b) - b);
        };
        // Hours, minutes, then seconds with their fraction: "00:00:01.49" gives 1.49.
        const auto seconds = [](const std::string& t) {
            return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stod(t.substr(6));
        };
        const Subtitle& s = row.subtitle;
        // The end is stored in steps of 1024 ticks, rounded down: 1.0 s is 90000 / 1024 = 87.9, so
        // 87 steps or 0.990 s, and a start at 0.5 s ends at 1.49 s.
        const double end = s.start + std::floor(s.duration * 90000 / 1024) * 1024 / 90000;
        // The tool prints hundredths of a second, so a value may be off by one of them.
        EXPECT_NEAR(seconds(attribute("start")), s.start, 0.011);
        EXPECT_NEAR(seconds(attribute("end")), end, 0.011);
        EXPECT_EQ(attribute("xoffset"), std::to_string(s.x));
        EXPECT_EQ(attribute("yoffset"), std::to_string(s.y));
        std::string image = attribute("image");
        if (image.empty() || image[0] != '/')
            image = out / image;
        RunTool("ffmpeg -v error -y -i " + image + " -f rawvideo -pix_fmt rgba " + image + ".raw");
        std::ifstream in(image + ".raw", std::ios::binary);
        const std::vector<std::uint8_t> rgba{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Fatal, because the loop below indexes the pixels by the size of the subtitle.
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(s.width * s.height * 4));
        // Wrong pixels are counted and checked once, as one fault could otherwise report thousands
        // of failures: the first bitmap alone has 300 * 60 = 18000 pixels.
        int wrong = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const int row = s.height - 1 - y; // the bitmap we wrote is bottom-up
                // A checkerboard of 8 by 8 squares inside a 3-pixel margin, which has to agree
                // with what WriteSubtitles draws. At x = 8, row = 8 the sum is 1 + 1, so the pixel
                // is set; at x = 8, row = 3 it is 1 + 0, so it is background.
                const bool pattern = (x / 8 + row / 8) % 2 == 0 && x > 2 && row > 2 && x < s.width - 3 && row < s.height - 3;
                // Contrast has 16 steps, spread over the 8-bit alpha by 17: 5 * 17 = 85 = 0x55.
                // Background pixels are judged by their alpha alone.
                const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * s.width + x) * 4)];
                // Pattern: palette entry 1 (white) at contrast 5; background: transparent.
                const bool ok = pattern ? (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0x55) : p[3] == 0;
                wrong += ok ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace

namespace {

// Runs the stream checker on one file and returns its report; the status is 0 when it accepts the
// file.
std::string Checker(const std::string& vob, int* status)
{
    return RunTool(std::string(TQ_MUX_CHECKER) + " " + vob, status);
}

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// The string's own length counts, so zero bytes are written like any others.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The user's files reach the multiplexer as they are: bad ones fail the run with
// a reason, good ones of every coding make streams the checkers accept.
TEST(CMuxSessionRun, UserFilesGoodAndBad)
{
    if (!HasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    // 30 frames are 1.2 s at 25 frames per second, the length of the sounds made below.
    MovingSource source(30);
    ASSERT_EQ(VarnelEncodeFrames(&source, false, true, (dir / "v.m2v").c_str(), nullptr), VARNEL_OK);
    const auto ffmpeg = [&](const std::string& args, const std::string& name) {
        // The argument text is appended straight after "sample_rate=", so it has to begin with the
        // rate: "48000 -ac 2 ..." and so on.
        RunTool("ffmpeg -v error -y -f lavfi -i sine=duration=1.2:sample_rate=" + args + " " + (dir / name));
    };
    ffmpeg("48000 -ac 2 -strict -2 -c:a dca -f dts", "good.dts");
    ffmpeg("44100 -ac 2 -c:a ac3 -f ac3", "44k.ac3");
    ffmpeg("44100 -ac 2 -c:a mp2 -f mp2", "44k.mpa");
    ffmpeg("48000 -ac 1 -c:a pcm_u8", "8bit.wav");
    ffmpeg("48000 -ac 2 -c:a ac3 -f ac3", "good.ac3");
    ffmpeg("48000 -ac 2 -c:a pcm_s24le", "24bit.wav");
    RunTool("ffmpeg -v error -y -f lavfi -i testsrc=s=352x288:r=25 -frames:v 30 -c:v mpeg1video -g 12 -bf 2 " +
            (dir / "mpeg1.m1v"));
    // A stream whose later GOPs come without a sequence header: our stream with
    // the headers of every GOP but the first cut out.
    {
        std::ifstream in(dir / "v.m2v", std::ios::binary);
        const std::string es{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string cut;
        std::size_t from = 0;
        // Starts at 1 to pass over the header at the very front, which has to stay. The length 4
        // is given because the code begins with zero bytes, which would end a plain C string at
        // once.
        for (std::size_t at = es.find(std::string("\0\0\1\xB3", 4), 1); at != std::string::npos;
             at = es.find(std::string("\0\0\1\xB3", 4), at + 1)) {
            // Keeps what lies before the header and goes on at the following GOP header, so
            // everything that belongs to the sequence header goes with it.
            cut += es.substr(from, at - from);
            from = es.find(std::string("\0\0\1\xB8", 4), at); // keep the GOP header
        }
        cut += es.substr(from);
        WriteBytes(dir / "noseq.m2v", cut);
        ASSERT_EQ(cut.find(std::string("\0\0\1\xB3", 4), 1), std::string::npos); // one header left, at the start
    }
    // Noise from a formula rather than a random source, so each run meets the same bytes.
    std::string garbage(20000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) >> 3);
    WriteBytes(dir / "garbage.bin", garbage);
    // Eight zero bytes, then the unit: its size field says 2, less than the four bytes its own
    // size and offset fields take.
    WriteBytes(dir / "bad.sup", std::string(8, '\0') + std::string("\x00\x02\x00\x01", 4)); // a 2-byte unit
    // Garbage around good frames is passed over.
    {
        // The good stream is cut at half its byte count, which need not be a frame boundary, so
        // the multiplexer may have to find its place again from inside a frame.
        std::ifstream in(dir / "good.ac3", std::ios::binary);
        const std::string frames{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        WriteBytes(dir / "padded.ac3", garbage.substr(0, 999) + frames.substr(0, frames.size() / 2) +
                                           garbage.substr(0, 333) + frames.substr(frames.size() / 2));
    }

    // One run per row. A null audio or subpicture leaves that stream out, and the message is a
    // part the last message must contain; the empty one of the good rows is found in any text. A
    // row that expects VARNEL_OK must name an audio file, because the checks after the run read
    // that name.
    struct Row {
        const char* name;
        const char* video;
        const char* audio;
        int type;
        const char* subpicture;
        int result;
        const char* message;
    } rows[] = {
        {"DTS", "v.m2v", "good.dts", CMuxSession::AUDIO_DTS, nullptr, VARNEL_OK, ""},
        {"coding found from the file", "v.m2v", "good.dts", CMuxSession::AUDIO_UNSPECIFIED, nullptr, VARNEL_OK, ""},
        {"AC-3 with garbage between frames", "v.m2v", "padded.ac3", CMuxSession::AUDIO_AC3, nullptr, VARNEL_OK, ""},
        {"24-bit LPCM", "v.m2v", "24bit.wav", CMuxSession::AUDIO_LPCM, nullptr, VARNEL_OK, ""},
        {"MPEG-1 video", "mpeg1.m1v", "good.ac3", CMuxSession::AUDIO_AC3, nullptr, VARNEL_OK, ""},
        {"GOPs without sequence headers", "noseq.m2v", "good.ac3", CMuxSession::AUDIO_AC3, nullptr, VARNEL_OK, ""},
        {"garbage as video", "garbage.bin", nullptr, 0, nullptr, VARNEL_MUX_ERROR, "no MPEG video sequence"},
        {"missing video", "none.m2v", nullptr, 0, nullptr, VARNEL_MUX_ERROR, "cannot open"},
        {"AC-3 at 44.1 kHz", "v.m2v", "44k.ac3", CMuxSession::AUDIO_AC3, nullptr, VARNEL_MUX_ERROR, "48 kHz"},
        {"MPEG audio at 44.1 kHz", "v.m2v", "44k.mpa", CMuxSession::AUDIO_MPEG, nullptr, VARNEL_MUX_ERROR, "48 kHz"},
        {"8-bit WAVE", "v.m2v", "8bit.wav", CMuxSession::AUDIO_LPCM, nullptr, VARNEL_MUX_ERROR, "16, 20 or 24 bits"},
        {"garbage as DTS", "v.m2v", "garbage.bin", CMuxSession::AUDIO_DTS, nullptr, VARNEL_MUX_ERROR, "no data"},
        {"garbage of unknown coding", "v.m2v", "garbage.bin", CMuxSession::AUDIO_UNSPECIFIED, nullptr, VARNEL_MUX_ERROR,
         "no audio stream the disc can carry"},
        {"damaged subpicture unit", "v.m2v", nullptr, 0, "bad.sup", VARNEL_MUX_ERROR, "damaged subpicture unit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMuxSession session;
        session.SetVideo((dir / row.video).c_str(), false);
        if (row.audio != nullptr)
            session.AddAudio((dir / row.audio).c_str(), row.type);
        if (row.subpicture != nullptr)
            session.AddSubpicture((dir / row.subpicture).c_str(), true);
        const std::string out = dir / "out.vob";
        EXPECT_EQ(session.Run(out.c_str(), nullptr), row.result);
        const std::string message = VarnelGetLastMessage();
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        // Good rows go on to the checker, a full decode, a count of headers and the stream scan.
        if (row.result == VARNEL_OK) {
            int status = -1;
            const std::string report = Checker(out, &status);
            EXPECT_EQ(status, 0) << report;
            EXPECT_EQ(RunTool("ffmpeg -v error -i " + out + " -map 0:v -map 0:a -f null -"), "");
            // Every VOBU's GOP opens with a sequence header, copied where the file had none.
            RunTool("ffmpeg -v error -y -i " + out + " -map 0:v -c copy -f mpeg2video " + (dir / "video.es"));
            std::ifstream es(dir / "video.es", std::ios::binary);
            const std::string video{std::istreambuf_iterator<char>(es), std::istreambuf_iterator<char>()};
            // Counts a four-byte start code, zero bytes included, stepping on by one byte after
            // each find.
            const auto count = [&](const char* code) {
                int n = 0;
                for (std::size_t at = video.find(std::string(code, 4)); at != std::string::npos;
                     at = video.find(std::string(code, 4), at + 1))
                    ++n;
                return n;
            };
            // Sequence headers against GOP headers. For noseq.m2v, whose source has a single
            // sequence header, the numbers agree only if the multiplexer has put one before each
            // later GOP.
            EXPECT_EQ(count("\0\0\1\xB3"), count("\0\0\1\xB8"));
            if (std::string(row.audio).find("24bit") != std::string::npos) {
                EXPECT_NE(RunTool("ffprobe -v error -show_entries stream=codec_name,bits_per_raw_sample -of csv=p=0 " + out)
                              .find("pcm_dvd,24"), std::string::npos);
                continue; // the stream scan takes 16-bit LPCM only
            }
            VarnelVob scan(out);
            ASSERT_EQ(scan.Scan(0, nullptr), VARNEL_OK);
            std::uint32_t mask = 0;
            EXPECT_EQ(scan.GetAudioCount(&mask), 1);
        }
    }
}

TEST(CMuxSessionRun, StopEndsTheRunStopped)
{
    TitleMedia media(100, 4.0);
    ASSERT_TRUE(media.ok);
    struct Stop : VarnelEncodeProgress {
        int calls = 0;
        // Allows two questions and refuses the third.
        bool CanContinue(int, const char*) override { return ++calls < 3; }
    } stop;
    CMuxSession session;
    session.SetVideo((media.dir / "v.m2v").c_str(), false);
    session.AddAudio((media.dir / "a.wav").c_str(), CMuxSession::AUDIO_LPCM);
    EXPECT_EQ(session.Run((media.dir / "out.vob").c_str(), &stop), VARNEL_USER_INTERRUPT);
    // Exactly three, so the run does not ask again after it has been refused.
    EXPECT_EQ(stop.calls, 3);
    // A stopped run leaves neither the file nor its temporary form, as BufferedFileSink drops what
    // it was writing.
    EXPECT_FALSE(std::filesystem::exists(media.dir / "out.vob"));
    EXPECT_FALSE(std::filesystem::exists(media.dir / "out.vob.part"));
}

TEST(CMuxSessionRun, StreamsOverTheMuxRateFailWithAReason)
{
    if (!HasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    // Noise at about 20 Mbit/s.
    RunTool("ffmpeg -v quiet -y -f lavfi -i \"nullsrc=s=720x576:r=25,geq=random(1)*255:128:128\" -frames:v 40 "
            "-c:v mpeg2video -b:v 14M -minrate 14M -maxrate 14M -bufsize 1835008 -g 15 -bf 2 " + (dir / "fast.m2v"));
    CMuxSession session;
    session.SetVideo((dir / "fast.m2v").c_str(), false);
    EXPECT_EQ(session.Run((dir / "out.vob").c_str(), nullptr), VARNEL_MUX_ERROR);
    // The result alone would not tell this case from a file that cannot be opened or a damaged
    // subpicture, so the reason is checked as well.
    EXPECT_NE(std::string(VarnelGetLastMessage()).find("more than the multiplex rate"), std::string::npos)
        << VarnelGetLastMessage();
}

TEST(CMuxSessionRun, SplitOutputContinuesAtVobuStarts)
{
    // Long enough to fill at least three files of the size set below.
    TitleMedia media(150, 6.0);
    ASSERT_TRUE(media.ok);
    // The multiplexer is driven directly here, since a session always asks for unsplit output.
    // This sink names the follow-up files s001.vob, s002.vob and so on.
    MpegSetOutputStreamFactory(BufferedFileSink::Create);
    MuxSettings settings;
    MpegMuxDefaultSettings(&settings, kMuxProfileDvd);
    // Set after the defaults, which would otherwise overwrite it. A file consists of whole
    // 2048-byte packs, so at most 488 of them fit: 488 * 2048 = 999424.
    settings.splitSize = 1000000;
    MpegMux* mux = MpegMuxCreate(VarnelGetCallback, &settings);
    ASSERT_NE(mux, nullptr);
    // The records are built by hand as the session builds them: kind 0x10020 for the title's
    // video, low byte first, then ids 0xBD and 0x80 with kind 0x20000 for the AC-3.
    std::uint8_t video[kMuxStreamRecordSize] = {};
    video[kMuxRecordKind] = 0x20, video[kMuxRecordKind + 1] = 0x00, video[kMuxRecordKind + 2] = 0x01;
    std::uint8_t audio[kMuxStreamRecordSize] = {0xBD, 0x80};
    audio[kMuxRecordKind + 2] = 0x02;
    ASSERT_EQ(MpegMuxSetOutput(mux, 0, (media.dir / "s.vob").c_str()), MPEGMUX_OK);
    ASSERT_EQ(MpegMuxAddStream(mux, video, (media.dir / "v.m2v").c_str(), 0), MPEGMUX_OK);
    ASSERT_EQ(MpegMuxAddStream(mux, audio, (media.dir / "a.ac3").c_str(), 0), MPEGMUX_OK);
    EXPECT_EQ(MpegMuxRun(mux), MPEGMUX_OK) << VarnelGetLastMessage();
    // The files get their final names when the output is ended as whole, so the names are looked
    // for only after this.
    EXPECT_EQ(MpegMuxEnd(mux, 0), MPEGMUX_OK);
    MpegMuxFree(mux);
    int files = 0;
    // Follows the names in order and stops at the first that does not exist. Each file has to pass
    // the checker and the scan on its own, which it can do only if it begins with a VOBU.
    for (const char* name : {"s.vob", "s001.vob", "s002.vob", "s003.vob", "s004.vob"}) {
        const std::string path = media.dir / name;
        if (!std::filesystem::exists(path))
            break;
        ++files;
        SCOPED_TRACE(name);
        EXPECT_LE(std::filesystem::file_size(path), 1000000u);
        int status = -1;
        const std::string report = Checker(path, &status);
        EXPECT_EQ(status, 0) << report;
        VarnelVob scan(path);
        EXPECT_EQ(scan.Scan(0, nullptr), VARNEL_OK);
    }
    EXPECT_GE(files, 3);
}

// An audio stream given a start against the picture plays from there: 0.3 s
// later starts 0.3 s after the first picture; 0.3 s earlier leaves out the
// frames that start before the picture and keeps the rest at their own time,
// so the first one kept starts within one frame after the picture (MPEG
// audio 24 ms, AC-3 32 ms frames; LPCM to the sample). Read back by ffprobe
// and the checker; a sound that ends before the picture fails with a reason.
// The scan of a VOB whose first stream starts after its second lists them in
// the title's order.
TEST(CMuxSessionRun, AudioStartsKeepTheirPlaceAgainstThePicture)
{
    if (!HasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    TitleMedia media(75, 3.0);
    ASSERT_TRUE(media.ok);
    constexpr std::int64_t kLater = 27000; // 0.3 s in 90 kHz ticks
    // For the earlier rows the expected time is the first frame start at or after the picture.
    // MPEG audio: frame 12 would start at 0.288 - 0.3, before it, so frame 13 is first, at 0.312 -
    // 0.3 = 0.012 s. AC-3: frame 10, at 0.320 - 0.3 = 0.020 s. LPCM can be cut at the sample, so
    // nothing is left over.
    const struct {
        const char* name;
        const char* audio;
        int type;
        std::int64_t start;
        double seconds; // from the first picture to the first sound on the disc
    } rows[] = {
        {"MPEG audio 0.3 s later", "a.mpa", CMuxSession::AUDIO_MPEG, kLater, 0.300},
        {"MPEG audio 0.3 s earlier", "a.mpa", CMuxSession::AUDIO_MPEG, -kLater, 13 * 0.024 - 0.3},
        {"AC-3 0.3 s later", "a.ac3", CMuxSession::AUDIO_AC3, kLater, 0.300},
        {"AC-3 0.3 s earlier", "a.ac3", CMuxSession::AUDIO_AC3, -kLater, 10 * 0.032 - 0.3},
        {"LPCM 0.3 s later", "a.wav", CMuxSession::AUDIO_LPCM, kLater, 0.300},
        {"LPCM 0.3 s earlier", "a.wav", CMuxSession::AUDIO_LPCM, -kLater, 0.0},
    };
    const std::string out = media.dir / "start.vob";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMuxSession session;
        session.SetVideo((media.dir / "v.m2v").c_str(), false);
        ASSERT_TRUE(session.AddAudio((media.dir / row.audio).c_str(), row.type, row.start));
        ASSERT_EQ(session.Run(out.c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
        // Both start below zero, so a stream that ffprobe does not list fails the checks after the
        // loop.
        double video = -1, audio = -1;
        std::istringstream starts(
            RunTool("ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 " + out));
        // One line for each stream, such as "video,0.28"; the name before the comma decides which
        // of the two times is set.
        for (std::string line; std::getline(starts, line);) {
            const std::size_t comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            (line.compare(0, comma, "video") == 0 ? video : audio) = std::atof(line.c_str() + comma + 1);
        }
        ASSERT_GT(video, 0);
        ASSERT_GT(audio, 0);
        EXPECT_NEAR(audio - video, row.seconds, 0.001);
        int status = -1;
        const std::string report = Checker(out, &status);
        EXPECT_EQ(status, 0) << report;
    }
    {
        // The title's first stream starting after its second: the scan still
        // lists them in the title's order, as the title's tables count them.
        CMuxSession session;
        session.SetVideo((media.dir / "v.m2v").c_str(), false);
        // 45000 ticks put the AC-3 0.5 s after the MPEG audio, so the packets of the second stream
        // come first in the file.
        session.AddAudio((media.dir / "a.ac3").c_str(), CMuxSession::AUDIO_AC3, 45000);
        session.AddAudio((media.dir / "a.mpa").c_str(), CMuxSession::AUDIO_MPEG, 0);
        ASSERT_EQ(session.Run(out.c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
        VarnelVob scan(out);
        ASSERT_EQ(scan.Scan(0, nullptr), VARNEL_OK);
        ASSERT_EQ(scan.GetAudioCount(nullptr), 2);
        EXPECT_EQ(scan.GetAudioStream(0).id, 0x80);
        EXPECT_EQ(scan.GetAudioStream(1).id, 0xC1);
    }
    CMuxSession session;
    session.SetVideo((media.dir / "v.m2v").c_str(), false);
    // Ten seconds earlier than the picture, for a sound of 3 s: no frame is left to play.
    session.AddAudio((media.dir / "a.mpa").c_str(), CMuxSession::AUDIO_MPEG, -10 * 90000);
    EXPECT_EQ(session.Run(out.c_str(), nullptr), VARNEL_MUX_ERROR);
    EXPECT_NE(std::string(VarnelGetLastMessage()).find("ends before its picture starts"), std::string::npos)
        << VarnelGetLastMessage();
}

// A sound placed at a point after a break of its source's clock: from the
// point's offset on its frames play at the point's time, a later time leaving
// no sound between and an earlier one leaving out the frames that would
// start before the sound before it ends, for MPEG audio, AC-3 and LPCM. A
// player reads the frames' times as ffprobe does: each packet's stamp for its
// first frame, the frames after it following on, so a unit after the break
// opens a packet of its own.
TEST(CMuxSessionRun, AudioPartsAfterABreakPlayAtTheirTimes)
{
    if (!HasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    TitleMedia media(75, 3.0);
    ASSERT_TRUE(media.ok);
    // The offset is a frame count times the frame's bytes, and the natural time the same count
    // times its length: 62 * 0.024 = 1.488 s, 46 * 0.032 = 1.472 s, 72000 / 48000 = 1.5 s. Moved
    // earlier, the MPEG audio would go on at 1.188 s, but its sound lasts until 1.488 s: 12 more
    // frames reach 1.476, still too early, and 13 reach 1.500.
    const struct {
        const char* name;
        const char* audio;
        int type;
        std::int64_t offset; // of the break: a frame's start
        double natural;      // where that frame plays without a break, s
        double shift;        // the break moves it by, s
        double first;        // the first frame played from the break on, s
    } rows[] = {
        {"MPEG audio 0.3 s later", "a.mpa", CMuxSession::AUDIO_MPEG, 62 * 672, 1.488, 0.3, 1.788},
        {"MPEG audio 0.3 s earlier", "a.mpa", CMuxSession::AUDIO_MPEG, 62 * 672, 1.488, -0.3, 1.188 + 13 * 0.024},
        {"AC-3 0.3 s later", "a.ac3", CMuxSession::AUDIO_AC3, 46 * 768, 1.472, 0.3, 1.772},
        {"AC-3 0.3 s earlier", "a.ac3", CMuxSession::AUDIO_AC3, 46 * 768, 1.472, -0.3, 1.172 + 10 * 0.032},
        {"LPCM 0.3 s later", "a.wav", CMuxSession::AUDIO_LPCM, 72000 * 4, 1.5, 0.3, 1.8},
        {"LPCM 0.3 s earlier", "a.wav", CMuxSession::AUDIO_LPCM, 72000 * 4, 1.5, -0.3, 1.5},
    };
    const std::string out = media.dir / "break.vob";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMuxSession session;
        session.SetVideo((media.dir / "v.m2v").c_str(), false);
        // Rounded, not cut off, so that a binary fraction just below a whole tick does not lose
        // it: (1.488 + 0.3) * 90000 = 160920.
        const auto ticks = static_cast<std::int64_t>(std::llround((row.natural + row.shift) * 90000));
        ASSERT_TRUE(session.AddAudio((media.dir / row.audio).c_str(), row.type, 0, {{row.offset, ticks}}));
        ASSERT_EQ(session.Run(out.c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
        int status = -1;
        const std::string report = Checker(out, &status);
        EXPECT_EQ(status, 0) << report;
        // The frames' times and lengths against the first picture.
        const double video = std::atof(
            RunTool("ffprobe -v error -select_streams v -show_entries stream=start_time -of csv=p=0 " + out).c_str());
        std::istringstream frames(RunTool("ffprobe -v error -select_streams a -show_entries frame=pts_time,nb_samples "
                                          "-of csv=p=0 " + out));
        // Start against the first picture and length, both in seconds; the length is the number of
        // samples at 48 kHz.
        std::vector<std::pair<double, double>> played;
        for (std::string line; std::getline(frames, line);) {
            const std::size_t comma = line.find(',');
            if (comma != std::string::npos)
                played.push_back({std::atof(line.c_str()) - video, std::atof(line.c_str() + comma + 1) / 48000});
        }
        ASSERT_FALSE(played.empty());
        // The first frame at or after the break's natural time, with 1 ms allowed for the rounding
        // of printed times. When the break moves the sound later, this is the frame behind the
        // silence.
        const auto at = std::find_if(played.begin(), played.end(),
                                     [&](const auto& frame) { return frame.first > row.natural - 0.001; });
        ASSERT_NE(at, played.end());
        // ffprobe times an LPCM packet from its first sample, not from the
        // unit its stamp is for: up to a unit (1/600 s) early.
        constexpr double kWithin = 0.002;
        EXPECT_NEAR(at->first, row.first, kWithin) << "the first frame from the break on";
        // The next check looks at the frame before this one, so there has to be one.
        ASSERT_NE(at, played.begin());
        // The sound must run right up to the break: for MPEG audio frame 61 starts at 1.464 s and
        // ends at 1.488 s.
        EXPECT_NEAR((at - 1)->first + (at - 1)->second, row.natural, kWithin) << "the sound before the break ends";
        // Holds over the whole stream: a gap between frames is allowed, an overlap is not.
        for (std::size_t i = 1; i < played.size(); ++i)
            EXPECT_GE(played[i].first, played[i - 1].first + played[i - 1].second - kWithin) << "frames overlap at " << i;
    }
}

} // namespace
