// The multiplex job: its calling contract against a stand-in multiplexer, and
// real program streams read back by the stream scan, ffmpeg and the checkers.
#include "varnel/CMuxSession.h"

#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"
#include "varnel/VarnelVob.h"

#include "tests/varnel/MuxTestMedia.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace muxmedia;

namespace {

// A stand-in multiplexer recording the stream records and the end flag.
struct FakeMux {
    struct Added {
        int id, subId;
        std::uint32_t kind;
        std::string path;
    };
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
    static int Add(MpegMux*, const std::uint8_t* record, const char* path, int)
    {
        Streams().push_back({record[0], record[1],
                             static_cast<std::uint32_t>(record[14] | record[15] << 8 | record[16] << 16 | record[17] << 24),
                             path});
        return 0;
    }
    static int Run(MpegMux*)
    {
        // A stop asked for through the progress print ends the run stopped.
        auto print = reinterpret_cast<MpegProgressPrintFunction>(VarnelGetCallback("prg_printf"));
        if (print(50, "half") != 0)
            return MPEGMUX_STOPPED;
        return RunResult();
    }
    static int End(MpegMux*, int stopped)
    {
        EndFlag() = stopped;
        return EndResult();
    }
    static void Free(MpegMux*) {}
};

struct StopAt : VarnelEncodeProgress {
    bool stop = false;
    bool CanContinue(int, const char*) override { return !stop; }
};

TEST(CMuxSession, StreamRecordsAndResults)
{
    const VarnelMpegCalls saved = VarnelMpegLibrary();
    VarnelMpegCalls& calls = VarnelMpegLibrary();
    calls.muxCreate = FakeMux::Create;
    calls.muxSetOutput = FakeMux::SetOutput;
    calls.muxAddStream = FakeMux::Add;
    calls.muxRun = FakeMux::Run;
    calls.muxEnd = FakeMux::End;
    calls.muxFree = FakeMux::Free;

    {
        FakeMux::Streams().clear();
        CMuxSession session;
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_MUX_VIDEO_UNSPECIFIED);
        session.SetVideo("v.m2v", false);
        EXPECT_EQ(session.Run(nullptr, nullptr), VARNEL_NULL_PTR);
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_OK);
        ASSERT_EQ(FakeMux::Streams().size(), 1u); // video alone is one stream
        EXPECT_EQ(FakeMux::Streams()[0].kind, 0x10020u);
        EXPECT_EQ(FakeMux::EndFlag(), 0);
    }
    {
        FakeMux::Streams().clear();
        CMuxSession session;
        session.SetVideo("menu.m2v", true);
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
        EXPECT_FALSE(session.AddAudio("a8.ac3", 2)); // a ninth
        for (int n = 0; n < 4; ++n)
            EXPECT_TRUE(session.AddSubpicture(("s" + std::to_string(n)).c_str(), n % 2 == 1));
        EXPECT_EQ(session.GetAudioCount(), 8);
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_OK);
        const auto& s = FakeMux::Streams();
        ASSERT_EQ(s.size(), 13u);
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
        FakeMux::RunResult() = 3;
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_MUX_ERROR);
        FakeMux::RunResult() = 0;
        FakeMux::EndResult() = MPEGMUX_ERROR; // the file could not be completed
        EXPECT_EQ(session.Run("out.vob", nullptr), VARNEL_WRITE_FILE_FAILURE);
        FakeMux::EndResult() = 0;
    }
    VarnelMpegLibrary() = saved;
}

} // namespace

namespace {

// The title of the end-to-end cases: our video, ffmpeg's AC-3, our MP2, a 16-bit
// WAVE file and two timed subtitle streams.
struct TitleMedia {
    TempDir dir;
    bool ok = false;
    explicit TitleMedia(int frames = 100, double seconds = 4.0)
    {
        MovingSource source(frames);
        ok = VarnelEncodeFrames(&source, true, false, (dir / "v.m2v").c_str(), nullptr) == VARNEL_OK &&
             WriteAc3(dir / "a.ac3", seconds) && WriteMpegAudio(dir / "a.mpa", seconds) &&
             WriteWave(dir / "a.wav", seconds) &&
             WriteSubtitles(dir / "s0.sup", {{0.5, 1.0, 100, 400, 300, 60}, {2.0, 1.5, 120, 420, 200, 40}}) &&
             WriteSubtitles(dir / "s1.sup", {{1.0, 2.9, 60, 380, 400, 80}});
    }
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
    EXPECT_EQ(std::filesystem::file_size(vob) % 2048, 0u);
    EXPECT_EQ(RunTool("ffmpeg -v error -i " + vob + " -map 0:v -map 0:a -f null -"), "");

    VarnelVob scan(vob);
    ASSERT_EQ(scan.Scan(0, nullptr), VARNEL_OK);
    std::uint32_t mask = 0;
    EXPECT_EQ(scan.GetAudioCount(&mask), 3);
    EXPECT_EQ(scan.GetSubpictureCount(&mask), 2);
    EXPECT_EQ(mask & 3u, 3u);
    EXPECT_EQ(scan.GetAudioStream(0).id, 0x80);
    int vobus = 0;
    for (VarnelVobu* v = scan.GetVobus(); v != nullptr; v = v->Next())
        ++vobus;
    EXPECT_EQ(vobus, 7); // 100 frames in GOPs of 15
}

} // namespace
