// The track and menu steps on a project of media made with the ffmpeg tool: a
// program-stream track (video and MPEG audio extracted), an elementary-stream
// track with AC-3, a 44.1 kHz WAVE file and two subtitle streams, a still menu
// and 10-second motion menus; what the disc reader sees, what a second build
// reuses, what a stop leaves and what a changed source rebuilds.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "core/text/CResString.h"
#include "create/pipeline/CBuildStep.h"
#include "create/pipeline/CEncodeCache.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "platform/imaging/PLDIBSection.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CPart.h"
#include "model/menus/CVisualSource.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "varnel/VarnelMpegCalls.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

using namespace buildtest;

namespace {

std::string Text(UINT id)
{
    return S(CResString(id));
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

/// The line is the text with its one placeholder filled.
bool Matches(const std::string& line, UINT id)
{
    const std::string text = Text(id);
    const std::size_t at = text.find('%');
    const std::string head = text.substr(0, at);
    const std::string tail = at == std::string::npos ? "" : text.substr(at + 2);
    return line.size() >= head.size() + tail.size() && StartsWith(line, head) &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}


// The steps alone: the project mixes PAL and NTSC menus to test both
// encodings, which no disc can hold, so the authoring is left out here.
class StepsOnlyTask : public CBuildTask {
public:
    int AuthorDisc(CDvdProject&, const CString&, CBuildPathMap&, CBuildPathMap&) override { return 0; }
};

class BuildStepsTest : public BuildTest {
protected:
    StepsOnlyTask m_stepsTask;
    bool Build() { return BuildTest::Build(m_stepsTask); }
    /// Builds with a fourth subtitle stream on `clip`, the second track, so
    /// that the project's streams 1, 2 and 4 are its multiplex's first,
    /// second and third, `stand` changing the multiplexer's entry points.
    void BuildWithAFourthSubtitleStream(CDvdTrack& clip, const std::function<void(VarnelMpegCalls&)>& stand)
    {
        ASSERT_EQ(clip.ImportSubtitles(Token("b.srt"), 3, nullptr), 0);
        const VarnelMpegCalls saved = VarnelMpegLibrary();
        stand(VarnelMpegLibrary());
        const bool built = Build();
        VarnelMpegLibrary() = saved;
        ASSERT_TRUE(built);
    }
    void SetUp() override
    {
        BuildTest::SetUp();
        const std::string v = "-f lavfi -i testsrc=size=720x576:rate=25:duration=2 ";
        ASSERT_TRUE(Ffmpeg(v + "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:v mpeg2video "
                               "-b:v 4M -maxrate 9M -bufsize 1835k -g 12 -c:a mp2 -b:a 192k -f vob " +
                           Media("film.mpg")));
        ASSERT_TRUE(Ffmpeg(v + "-c:v mpeg2video -b:v 4M -maxrate 9M -bufsize 1835k -g 12 -f mpeg2video " +
                           Media("clip.m2v")));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=550:sample_rate=48000:duration=2 -c:a ac3 -b:a 192k " +
                           Media("tone.ac3")));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=660:sample_rate=48000:duration=2 -ac 2 -c:a pcm_s16le " +
                           Media("tone.wav")));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i smptebars=size=720x576:rate=25:duration=2 -c:v mpeg2video -g 12 -f vob " +
                           Media("loop.mpg")));
        std::ofstream(Media("a.srt")) << "1\n00:00:00,200 --> 00:00:01,000\nFirst\n\n"
                                         "2\n00:00:09,000 --> 00:00:09,500\nAfter the end\n\n";
        std::ofstream(Media("b.srt")) << "1\n00:00:00,500 --> 00:00:01,500\nSecond\n\n";

        CDvdTrack* film = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(film->SetVideo(Token("film.mpg"), TRUE), 0);
        ASSERT_EQ(film->SetAudio(Token("film.mpg"), 0, 0), 0);
        CDvdTrack* clip = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(clip->SetVideo(Token("clip.m2v"), TRUE), 0);
        ASSERT_EQ(clip->SetAudio(Token("tone.ac3"), 0, 0), 0);
        ASSERT_EQ(clip->SetAudio(Token("tone.wav"), 0, 1), 0);
        ASSERT_EQ(clip->ImportSubtitles(Token("a.srt"), 0, nullptr), 0);
        ASSERT_EQ(clip->ImportSubtitles(Token("b.srt"), 1, nullptr), 0);

        CDvdMenu* still = m_project.AddMenu(-1, nullptr);
        ASSERT_TRUE(still->IsStill());
        for (bool pal : {true, false}) {
            CDvdMenu* motion = m_project.AddMenu(-1, nullptr);
            motion->SetPAL(pal ? TRUE : FALSE);
            ASSERT_EQ(motion->GetBackground()->GetVisual()->SetSource(Token("loop.mpg")), 0);
            motion->GetBackground()->OnPartChanged(CPart::kPartVisual);
            motion->SetDuration(10.0);
            ASSERT_FALSE(motion->IsStill());
        }
        // The WAVE file the project took at 48 kHz is replaced by one of 44.1 kHz
        // (the checks refuse that rate, the build converts it).
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=660:sample_rate=44100:duration=2 -ac 2 -c:a pcm_s16le " +
                           Media("tone.wav")));
        CAssetManager::Instance().Purge(false, true);
        m_project.SetFirstPlay(film);
        CStringList warnings, errors;
        const int valid = m_project.Validate(warnings, errors);
        for (POSITION pos = errors.GetHeadPosition(); pos;)
            ADD_FAILURE() << S(errors.GetNext(pos));
        ASSERT_EQ(valid, 1);
    }

    std::map<std::string, Stamp> Cache() const { return Stamps(CacheFolder()); }

    void ExpectNoPartFiles()
    {
        for (const auto& [name, stamp] : Cache())
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    /// Every file the cache map names exists with data.
    void ExpectMapNamesFinishedFiles()
    {
        CEncodeCache cache(U(CacheFolder().string() + "/"));
        POSITION pos = cache.GetMap().GetStartPosition();
        while (pos) {
            CString key, value;
            cache.GetMap().GetNextAssoc(pos, key, value);
            if (key[0] != u'h') {
                EXPECT_GT(fs::exists(S(value)) ? fs::file_size(S(value)) : 0, 0u) << S(key) << " -> " << S(value);
            }
        }
    }
    void ExpectDone()
    {
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    }
    /// A build from an empty cache, stopped inside the first message for
    /// which stopHere answers true; it must end cancelled.
    void BuildStoppedAt(const std::function<bool(const Row&)>& stopHere)
    {
        std::error_code ec;
        fs::remove_all(CacheFolder(), ec);
        m_owner.onMessage = [&](const Row& row) {
            if (stopHere(row))
                m_stepsTask.Stop(0);
        };
        const bool built = Build();
        m_owner.onMessage = nullptr;
        ASSERT_TRUE(built);
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->value, CProgressTask::OUTCOME_CANCELLED) << end->text;
    }
    /// Every progress row (a step without a heading) is named by the very
    /// next message, before anything that may see a stop request.
    void ExpectEveryRowNamedAsItBegins()
    {
        const std::vector<Row>& rows = m_owner.rows;
        int named = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].message != CProgressTask::WM_TASK_BEGINSTEP || !rows[i].text.empty())
                continue;
            ASSERT_LT(i + 1, rows.size());
            const Row& next = rows[i + 1];
            EXPECT_EQ(next.message, CProgressTask::WM_TASK_TEXT) << "the row begun as message " << i;
            EXPECT_EQ(next.value, 0);
            EXPECT_FALSE(next.text.empty());
            ++named;
        }
        EXPECT_GT(named, 0);
    }
    /// The kind-0 lines that start with the text's lead.
    int Count(UINT id) const
    {
        int n = 0;
        for (const std::string& line : m_owner.Lines(0))
            n += Matches(line, id);
        return n;
    }
};

} // namespace

TEST_F(BuildStepsTest, StreamsMenusAndASecondBuildThatReEncodesNothing)
{
    ASSERT_TRUE(Build());
    ExpectDone();
    ExpectNoPartFiles();
    ExpectEveryRowNamedAsItBegins();
    const fs::path cache = CacheFolder();
    // Extracted: film.mpv and film.mpa; converted: tone.mpa; the AC-3 file and the
    // elementary video go in from their own places.
    for (const char* name : {"film.mpv", "film.mpa", "tone.mpa", "Track2-1.sup", "Track2-2.sup", "Menu1.mpv",
                             "Menu2.mpv", "Menu3.mpv", "Menu1-1.sup"})
        EXPECT_TRUE(fs::is_regular_file(cache / name)) << name;
    EXPECT_FALSE(fs::exists(cache / "tone.ac3"));
    EXPECT_FALSE(fs::exists(cache / "clip.mpv"));
    const std::vector<std::string> done = m_owner.Lines(1);
    const std::string listed = (cache / "[Track2-1.sup,Track2-2.sup]").string();
    EXPECT_NE(std::find_if(done.begin(), done.end(),
                           [&](const std::string& line) { return line.find(listed) != std::string::npos; }),
              done.end());

    // The disc reader sees video, AC-3, MPEG audio as the second stream and two subtitle streams.
    const std::string streams = Capture("ffprobe -v error -show_entries stream=id,codec_name -of csv=p=0 '" +
                                        (cache / "Track2.vob").string() + "'");
    for (const char* id : {"0x1e0", "0x80", "0x1c1", "0x20", "0x21"})
        EXPECT_NE(streams.find(id), std::string::npos) << id << " in\n" << streams;
    EXPECT_NE(streams.find("mp2"), std::string::npos) << streams;
    // A still menu is one picture; 10 s of motion are 251 PAL and 300 NTSC pictures.
    const auto frames = [&](const char* name) {
        return Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                       "-of default=nw=1:nk=1 '" + (cache / name).string() + "'");
    };
    EXPECT_EQ(std::atoi(frames("Menu1.mpv").c_str()), 1);
    EXPECT_EQ(std::atoi(frames("Menu2.mpv").c_str()), 251);
    EXPECT_EQ(std::atoi(frames("Menu3.mpv").c_str()), 300);
    // The subtitle after the end of the video is not written: one unit in stream 1.
    EXPECT_EQ(Capture("ffprobe -v error -count_packets -select_streams s:0 -show_entries stream=nb_read_packets "
                      "-of default=nw=1:nk=1 '" + (cache / "Track2.vob").string() + "'").substr(0, 1),
              "1");

    auto before = Cache();
    ASSERT_TRUE(Build());
    ExpectDone();
    ExpectEveryRowNamedAsItBegins();
    EXPECT_EQ(Count(CBuildStep::kUnchangedText), 5);
    EXPECT_EQ(m_owner.Lines(0).size(), 6u) << "only the check and the unchanged lines";
    auto after = Cache();
    before.erase("cache.map");
    after.erase("cache.map");
    EXPECT_EQ(after, before);

    // An empty VOB is no cache hit: the track is made again.
    fs::resize_file(cache / "Track2.vob", 0);
    ASSERT_TRUE(Build());
    ExpectDone();
    EXPECT_EQ(Count(CBuildStep::kMultiplexingText), 1);
    EXPECT_GT(fs::file_size(cache / "Track2.vob"), 0u);

    // A deleted VOB is made again from the streams in the cache.
    fs::remove(cache / "Track1.vob");
    ASSERT_TRUE(Build());
    ExpectDone();
    EXPECT_EQ(Count(CBuildStep::kExtractingText), 0);
    EXPECT_EQ(Count(CBuildStep::kMultiplexingText), 1);
    EXPECT_TRUE(fs::is_regular_file(cache / "Track1.vob"));

    // A source rewritten in place rebuilds only its track, under a new unique name.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=770:sample_rate=44100:duration=2 -ac 2 -c:a pcm_s16le " +
                       Media("tone.wav")));
    fs::last_write_time(Media("tone.wav"), fs::last_write_time(Media("tone.wav")) + std::chrono::seconds(3));
    CAssetManager::Instance().Purge(false, true);
    ASSERT_TRUE(Build());
    ExpectDone();
    EXPECT_EQ(Count(CBuildStep::kConvertingText), 1);
    EXPECT_EQ(Count(CBuildStep::kMultiplexingText), 1);
    EXPECT_EQ(Count(CBuildStep::kUnchangedText), 4);
    EXPECT_TRUE(fs::is_regular_file(cache / "tone1.mpa"));
}

TEST_F(BuildStepsTest, AStopInEveryKindOfWorkLeavesOnlyFinishedFiles)
{
    // The kind of work by its line, and which such line (the first subpicture
    // row is the track's subtitles, the second the still menu's highlights; the
    // first encoding is the still menu, the second a motion menu).
    const struct {
        UINT text;
        int occurrence;
        const char* name;
    } kinds[] = {
        {CBuildStep::kExtractingText, 1, "extraction"},  {CBuildStep::kConvertingText, 1, "conversion"},
        {CBuildStep::kSubpicturesText, 1, "subtitles"},  {CBuildStep::kEncodingText, 1, "still encoding"},
        {CBuildStep::kEncodingText, 2, "motion encoding"}, {CBuildStep::kSubpicturesText, 2, "highlights"},
        {CBuildStep::kMultiplexingText, 1, "multiplex"},
    };
    for (const auto& kind : kinds) {
        for (int nth : {1, 3}) {
            SCOPED_TRACE(std::string(kind.name) + " #" + std::to_string(nth));
            int lines = 0;
            int seen = -1;
            BuildStoppedAt([&](const Row& row) {
                if (seen < 0 && row.message == CProgressTask::WM_TASK_TEXT && row.value == 0 &&
                    Matches(row.text, kind.text) && ++lines == kind.occurrence)
                    seen = 0;
                return seen >= 0 && ++seen == nth;
            });
            ExpectNoPartFiles();
            ExpectMapNamesFinishedFiles();
            ASSERT_TRUE(Build());
            ExpectDone();
            ExpectNoPartFiles();
        }
    }
}

// A stop that arrives just as a row begins still leaves the row named: the
// job list shows which work was stopped, not a bare "Cancelled".
TEST_F(BuildStepsTest, ARowStoppedAsItBeginsIsNamed)
{
    // The project check's row, the first extraction's, the first multiplex's.
    for (int nth : {1, 2, 4}) {
        SCOPED_TRACE(nth);
        int begun = 0;
        BuildStoppedAt([&](const Row& row) {
            return row.message == CProgressTask::WM_TASK_BEGINSTEP && row.text.empty() && ++begun == nth;
        });
        EXPECT_EQ(begun, nth) << "no row begins after the stop";
        ExpectEveryRowNamedAsItBegins();
    }
}

TEST_F(BuildStepsTest, MenuHighlightsAudioAndLayers)
{
    // A button, so the highlight has something to show; 16:9 with letterbox and pan-scan layers.
    CDvdMenu* menu = m_project.GetMenuAt(0);
    CDvdMenuButton prototype;
    ASSERT_NE(menu->AddItem(&prototype, -1), nullptr);
    menu->SetDisplayMode(3);
    ASSERT_EQ(menu->GetSubpicStreamCount(), 3);
    for (int slot = 0; slot < 4; ++slot) {
        menu->SetButtonColorIndex(0, 0, slot, static_cast<BYTE>(4 + slot));
        menu->SetButtonContrast(0, 0, slot, static_cast<BYTE>(15 - slot));
    }
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:a pcm_s16le " +
                       Media("menu.wav")));
    ASSERT_EQ(menu->SetAudio(Token("menu.wav")), 0);
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 -c:a pcm_s16le " +
                       Media("menu.wav")));
    CAssetManager::Instance().Purge(false, true);

    ASSERT_TRUE(Build());
    ExpectDone();
    const fs::path cache = CacheFolder();
    EXPECT_TRUE(fs::is_regular_file(cache / "Menu1.mpa")) << "44.1 kHz menu audio is converted";
    const std::string listed = (cache / "[Menu1-1.sup,Menu1-2.sup,Menu1-3.sup]").string();
    const std::vector<std::string> done = m_owner.Lines(1);
    EXPECT_NE(std::find_if(done.begin(), done.end(),
                           [&](const std::string& line) { return line.find(listed) != std::string::npos; }),
              done.end());
    // Each layer carries group 0's normal colours and contrasts: SET_COLOR and
    // SET_CONTR take pixel values 3, 2, 1, 0 as nibbles.
    for (int k = 1; k <= 3; ++k) {
        std::ifstream in((cache / ("Menu1-" + std::to_string(k) + ".sup")).string(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string colours("\x03\x76\x54", 3);
        const std::string contrasts("\x04\xCD\xEF", 3);
        EXPECT_NE(bytes.find(colours), std::string::npos) << k;
        EXPECT_NE(bytes.find(contrasts), std::string::npos) << k;
    }

    // A highlight-only change keeps the encoded picture and makes the VOB again.
    const auto mpv = Stamps(cache)["Menu1.mpv"];
    const auto vob = Stamps(cache)["Menu1.vob"];
    menu->GetButtonAt(0)->SetHiliteWidth(menu->GetButtonAt(0)->GetHiliteWidth() + 3);
    ASSERT_TRUE(Build());
    ExpectDone();
    EXPECT_EQ(Stamps(cache)["Menu1.mpv"], mpv);
    EXPECT_NE(Stamps(cache)["Menu1.vob"], vob);
}

TEST_F(BuildStepsTest, AudioStreamsOfOneFileSubtitleNamesAndRateConversionInsideMpeg)
{
    // Two AC-3 streams in one file; AC-3 at 44.1 kHz inside an MPEG file
    // (the project took it at 48 kHz, then the file was replaced).
    const std::string v = "-f lavfi -i testsrc=size=720x576:rate=25:duration=1 ";
    ASSERT_TRUE(Ffmpeg(v + "-f lavfi -i sine=frequency=300:sample_rate=48000:duration=1 "
                           "-f lavfi -i sine=frequency=900:sample_rate=48000:duration=1 -map 0 -map 1 -map 2 "
                           "-c:v mpeg2video -g 12 -c:a ac3 -f vob " + Media("dual.mpg")));
    const auto ac3 = [&](int rate) {
        return Ffmpeg(v + "-f lavfi -i sine=frequency=300:sample_rate=" + std::to_string(rate) +
                      ":duration=1 -c:v mpeg2video -g 12 -c:a ac3 -f vob " + Media("surround.mpg"));
    };
    ASSERT_TRUE(ac3(48000));
    CDvdTrack* dual = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(dual->SetVideo(Token("dual.mpg"), TRUE), 0);
    ASSERT_EQ(dual->SetAudio(Token("dual.mpg"), 0, 0), 0);
    ASSERT_EQ(dual->SetAudio(Token("dual.mpg"), 1, 1), 0);
    CDvdTrack* surround = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(surround->SetVideo(Token("surround.mpg"), TRUE), 0);
    ASSERT_EQ(surround->SetAudio(Token("surround.mpg"), 0, 0), 0);
    ASSERT_EQ(m_project.GetTrackAt(0)->ImportSubtitles(Token("b.srt"), 0, nullptr), 0);
    CAssetManager::Instance().Purge(false, true);
    ASSERT_TRUE(ac3(44100));
    fs::last_write_time(Media("surround.mpg"), fs::last_write_time(Media("surround.mpg")) + std::chrono::seconds(3));

    ASSERT_TRUE(Build());
    ExpectDone();
    const fs::path cache = CacheFolder();
    EXPECT_TRUE(fs::is_regular_file(cache / "dual.ac3"));
    EXPECT_TRUE(fs::is_regular_file(cache / "dual1.ac3")) << "the second stream of the file gets the next name";
    EXPECT_TRUE(fs::is_regular_file(cache / "surround.mpa")) << "44.1 kHz AC-3 becomes MPEG audio";
    EXPECT_FALSE(fs::exists(cache / "surround.ac3"));
    const std::string streams = Capture("ffprobe -v error -show_entries stream=id,codec_name -of csv=p=0 '" +
                                        (cache / "Track4.vob").string() + "'");
    EXPECT_NE(streams.find("mp2,0x1c0"), std::string::npos) << streams;
    const std::vector<std::string> done = m_owner.Lines(1);
    const std::string single = (cache / "Track1-1.sup").string();
    EXPECT_NE(std::find_if(done.begin(), done.end(),
                           [&](const std::string& line) {
                               return line.size() >= single.size() &&
                                      line.compare(line.size() - single.size(), single.size(), single) == 0 &&
                                      line.find('[') == std::string::npos;
                           }),
              done.end())
        << "one subtitle stream is named without brackets";
}

// The real multiplexer, except that one given three or more subtitle streams
// reports the first unit of its third as sent before its VOBU, as it does when
// the rate has no room to hold it (the multiplexer tests make that happen).
struct ThirdSubtitleStreamEarly {
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<const MpegMux*, int>& Timed() // guarded by Lock
    {
        static std::map<const MpegMux*, int> timed;
        return timed;
    }
    static int Add(MpegMux* mux, const std::uint8_t* record, const char* path, int reserved)
    {
        const std::uint32_t kind = record[kMuxRecordKind] | record[kMuxRecordKind + 1] << 8 |
                                   record[kMuxRecordKind + 2] << 16 |
                                   static_cast<std::uint32_t>(record[kMuxRecordKind + 3]) << 24;
        if (kind == MPEGMUX_KIND_TIMED_SUBPICTURE) {
            std::lock_guard<std::mutex> hold(Lock());
            ++Timed()[mux];
        }
        return MpegMuxAddStream(mux, record, path, reserved);
    }
    static int Early(const MpegMux* mux, MpegMuxEarlyUnit* units, int capacity)
    {
        std::lock_guard<std::mutex> hold(Lock());
        if (Timed()[mux] < 3)
            return 0;
        if (capacity > 0)
            units[0] = {2, 45000};
        return 1;
    }
    static void Free(MpegMux* mux)
    {
        {
            std::lock_guard<std::mutex> hold(Lock());
            Timed().erase(mux);
        }
        MpegMuxFree(mux);
    }
};

// A subtitle the multiplex had to send early is a warning in the build's log
// that names the track, the project's subtitle stream and the subtitle's start.
TEST_F(BuildStepsTest, ASubtitleSentEarlyIsLoggedWithItsTrackStreamAndStart)
{
    CDvdTrack* clip = m_project.GetTrackAt(1);
    ASSERT_NO_FATAL_FAILURE(BuildWithAFourthSubtitleStream(*clip, [](VarnelMpegCalls& calls) {
        calls.muxAddStream = ThirdSubtitleStreamEarly::Add;
        calls.muxEarlyUnits = ThirdSubtitleStreamEarly::Early;
        calls.muxFree = ThirdSubtitleStreamEarly::Free;
    }));
    ExpectDone();
    CString expected;
    expected.Format(CResString(CBuildStep::kEarlySubtitleText), clip->GetName(), 4, 0.5);
    const std::string lead = Text(CBuildStep::kEarlySubtitleText).substr(0, 15); // "Warning: track "
    std::vector<std::string> warnings;
    for (const std::string& line : m_owner.Lines(1))
        if (StartsWith(line, lead))
            warnings.push_back(line);
    EXPECT_EQ(warnings, std::vector<std::string>{S(expected)}) << "only the multiplex with the early subtitle warns";
}

// The real multiplexer, except that one given three or more subtitle streams
// fails as when the unit of 1.88 s of its third could not enter the
// subpicture buffer in time (the multiplexer tests make that happen).
struct ThirdSubtitleStreamLate : ThirdSubtitleStreamEarly {
    static int Run(MpegMux* mux)
    {
        {
            std::lock_guard<std::mutex> hold(Lock());
            if (Timed()[mux] >= 3)
                return MPEGMUX_ERROR;
        }
        return MpegMuxRun(mux);
    }
    static int Late(const MpegMux* mux, MpegMuxLateUnit* late)
    {
        std::lock_guard<std::mutex> hold(Lock());
        *late = Timed()[mux] >= 3 ? MpegMuxLateUnit{MPEGMUX_LATE_SUBTITLE_BUFFER, 2, 169200} : MpegMuxLateUnit{};
        return MPEGMUX_OK;
    }
};

// A multiplex a subtitle fails names the track, the subtitle's stream as the
// track editor's rows name it and its start on the track.
TEST_F(BuildStepsTest, AMultiplexASubtitleFailsNamesTheTrackStreamAndStart)
{
    CDvdTrack* clip = m_project.GetTrackAt(1);
    ASSERT_NO_FATAL_FAILURE(BuildWithAFourthSubtitleStream(*clip, [](VarnelMpegCalls& calls) {
        calls.muxAddStream = ThirdSubtitleStreamLate::Add;
        calls.muxRun = ThirdSubtitleStreamLate::Run;
        calls.muxLateUnit = ThirdSubtitleStreamLate::Late;
        calls.muxFree = ThirdSubtitleStreamLate::Free;
    }));
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_FAILED);
    const std::string expected = "Track \"" + S(clip->GetName()) +
                                 "\": the subtitle at 1.88 seconds of Subtitles 4 cannot enter the subtitle buffer "
                                 "before it is shown";
    EXPECT_EQ(end->text.substr(0, expected.size()), expected) << end->text;
}

TEST_F(BuildStepsTest, RenderingAMenuWithoutAJobReplacesABitmapOfAnotherSize)
{
    CMenuBuildStep step;
    PLDIBSection bitmap;
    bitmap.Create(10, 10, 32, false);
    ASSERT_EQ(step.RenderMenuToBitmap(*m_project.GetMenuAt(0), 400, 300, bitmap), 0);
    EXPECT_EQ(bitmap.GetWidth(), 400);
    EXPECT_EQ(bitmap.GetHeight(), 300);
    EXPECT_TRUE(bitmap.HasAlpha());
    EXPECT_TRUE(step.CanContinue(0, nullptr)) << "a step without a job is never stopped";
}
