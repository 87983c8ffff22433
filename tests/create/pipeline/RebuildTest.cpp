// Changing a project and building again, as users do: after tracks are
// deleted, added and moved and menus reordered, every title and every menu of
// the new disc plays its own source (frame count and picture size as ffprobe
// reads them); a build stopped while the disc is written leaves the last disc
// as it was; a failure names its track or menu and says what is wrong (with
// which file); the project's own files in the cache folder stay as they are.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "create/pipeline/CBuildStep.h"
#include "create/pipeline/CEncodeCache.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CPart.h"
#include "model/menus/CVisualSource.h"
#include "model/tracks/CDvdTrack.h"
#include "varnel/VarnelError.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>

using namespace buildtest;

namespace {

struct Picture {
    int frames = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Picture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Picture& p)
{
    return out << p.frames << " frames of " << p.width << "x" << p.height;
}

Picture Probe(const fs::path& file)
{
    const std::string out = Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=width,height,nb_read_frames -of csv=p=0 '" + file.string() + "'");
    Picture p;
    std::sscanf(out.c_str(), "%d,%d,%d", &p.width, &p.height, &p.frames);
    return p;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size && at + i < bytes.size(); ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

class RebuildTest : public BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        // Sources that differ in length and picture size, all PAL 4:3.
        const struct {
            const char* name;
            const char* size;
            int frames;
        } sources[] = {{"a", "720x576", 4}, {"b", "352x576", 6}, {"c", "704x576", 8}, {"d", "352x288", 10}};
        for (const auto& s : sources)
            ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=" + std::string(s.size) + ":rate=25 -frames:v " +
                               std::to_string(s.frames) + " -aspect 4:3 -c:v mpeg2video -b:v 2M -g 12 -f mpeg2video " +
                               Media(std::string(s.name) + ".m2v")));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i smptebars=size=720x576:rate=25:duration=1 -c:v mpeg2video -g 12 -f vob " +
                           Media("loop.mpg")));
    }

    /// A PAL program stream of a few frames with 48 kHz MPEG audio: the
    /// build extracts both into the cache (name.mpv, name.mpa).
    static bool MakeClip(const std::string& file, int frames)
    {
        return Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                      "-frames:v " + std::to_string(frames) + " -t " + std::to_string(frames / 25.0) +
                      " -aspect 4:3 -c:v mpeg2video -b:v 2M -g 12 -c:a mp2 -b:a 192k -f vob " + file);
    }
    /// A track of a clip's video and sound.
    CDvdTrack* AddClipTrack(const std::string& clip)
    {
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        EXPECT_EQ(track->SetVideo(Token(clip), TRUE), 0) << clip;
        EXPECT_EQ(track->SetAudio(Token(clip), 0, 0), 0) << clip;
        return track;
    }
    /// The build's end message (it must have failed).
    std::string FailedBuildMessage()
    {
        m_project.SetFirstPlay(m_project.GetTrackAt(0));
        EXPECT_TRUE(Build());
        const Row* end = m_owner.End();
        if (!end)
            return "<no end>";
        EXPECT_EQ(end->value, CProgressTask::OUTCOME_FAILED) << end->text;
        return end->text;
    }

    CDvdTrack* AddTrack(const std::string& source)
    {
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        EXPECT_EQ(track->SetVideo(Token(source + ".m2v"), TRUE), 0) << source;
        return track;
    }
    /// A PAL motion menu of the seconds given: 25 frames a second and one.
    CDvdMenu* AddMenu(double seconds)
    {
        CDvdMenu* menu = m_project.AddMenu(-1, nullptr);
        menu->SetPAL(TRUE);
        EXPECT_EQ(menu->GetBackground()->GetVisual()->SetSource(Token("loop.mpg")), 0);
        menu->GetBackground()->OnPartChanged(CPart::kPartVisual);
        menu->SetDuration(seconds);
        return menu;
    }
    void BuildDone()
    {
        m_project.SetFirstPlay(m_project.GetTrackAt(0));
        ASSERT_TRUE(Build());
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        std::string lines;
        for (const std::string& line : m_owner.Lines(1))
            lines += line + "\n";
        ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text << "\n" << lines;
    }
    fs::path VideoTs() const { return OutputFolder() / "VIDEO_TS"; }

    /// Title n of the disc plays sources[n - 1].
    void ExpectTitlesPlay(const std::vector<std::string>& sources)
    {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "VTS_%02d_1.VOB", static_cast<int>(i + 1));
            EXPECT_EQ(Probe(VideoTs() / name), Probe(Media(sources[i] + ".m2v")))
                << "title " << i + 1 << " should play " << sources[i];
        }
        EXPECT_FALSE(fs::exists(VideoTs() / ("VTS_0" + std::to_string(sources.size() + 1) + "_1.VOB")));
    }

    /// The pictures of each menu of the disc in menu order: VIDEO_TS.VOB cut
    /// where the video manager's cell address table puts each menu VOB.
    std::vector<Picture> MenuPictures()
    {
        const std::string ifo = ReadAll(VideoTs() / "VIDEO_TS.IFO");
        const std::string vob = ReadAll(VideoTs() / "VIDEO_TS.VOB");
        const std::size_t table = BigEndian(ifo, 0xD8, 4) * 2048;
        const std::size_t last = table + BigEndian(ifo, table + 4, 4);
        std::map<int, std::pair<std::size_t, std::size_t>> sectors; // VOB id -> first, last
        for (std::size_t at = table + 8; at + 12 <= last + 1; at += 12) {
            const int id = static_cast<int>(BigEndian(ifo, at, 2));
            const std::size_t first = BigEndian(ifo, at + 4, 4);
            const std::size_t end = BigEndian(ifo, at + 8, 4);
            auto [it, added] = sectors.try_emplace(id, first, end);
            it->second.first = std::min(it->second.first, first);
            it->second.second = std::max(it->second.second, end);
        }
        std::vector<Picture> pictures;
        for (const auto& [id, range] : sectors) {
            const fs::path piece = m_root / ("menu" + std::to_string(id) + ".vob");
            std::ofstream(piece, std::ios::binary)
                << vob.substr(range.first * 2048, (range.second - range.first + 1) * 2048);
            pictures.push_back(Probe(piece));
        }
        return pictures;
    }
};

} // namespace

TEST_F(RebuildTest, TitlesPlayTheirOwnSourcesAfterTracksAreDeletedAddedAndMoved)
{
    // Delete the first track, add two: the second track's cached file keeps
    // its place and the new track at its old position takes another name.
    CDvdTrack* a = AddTrack("a");
    AddTrack("b");
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    ExpectTitlesPlay({"a", "b"});
    m_project.DeleteTrack(a);
    AddTrack("c");
    AddTrack("d");
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    ExpectTitlesPlay({"b", "c", "d"});
    // A third build reuses every file and still plays the same.
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    ExpectTitlesPlay({"b", "c", "d"});

    // From a fresh cache: move the last track to the top in the tree and
    // change the one that now stands where a reused track's file was made.
    m_project.Reset();
    std::error_code ec;
    fs::remove_all(OutputFolder(), ec);
    CDvdTrack* first = AddTrack("a");
    AddTrack("b");
    CDvdTrack* last = AddTrack("c");
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    ExpectTitlesPlay({"a", "b", "c"});
    m_project.MoveObject(CDvdProject::TYPE_TRACK, last, 0);
    ASSERT_EQ(first->SetVideo(Token("d.m2v"), TRUE), 0);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    ExpectTitlesPlay({"c", "d", "b"});
}

TEST_F(RebuildTest, MenusPlayTheirOwnPicturesAfterTheyAreReordered)
{
    AddTrack("a");
    CDvdMenu* shorter = AddMenu(0.2); // 6 frames
    CDvdMenu* longer = AddMenu(0.4);  // 11 frames
    shorter->SetName(u"Shorter");
    longer->SetName(u"Longer");
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    std::vector<Picture> menus = MenuPictures();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].frames, 6);
    EXPECT_EQ(menus[1].frames, 11);

    // The longer menu moves to the top and is reused; the shorter one, now
    // second and changed, is made again beside the longer one's file.
    m_project.MoveObject(CDvdProject::TYPE_MENU, longer, 0);
    shorter->SetDuration(0.28); // 8 frames
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    menus = MenuPictures();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].frames, 11) << "the first menu plays the longer menu";
    EXPECT_EQ(menus[1].frames, 8) << "the second menu plays the changed shorter menu";
}

TEST_F(RebuildTest, EachMenuLastsAsItsOwnSoundSaysHoweverTheCacheWasFilled)
{
    // 48 kHz sounds of 0.48 s (13 pictures at 25 a second and one) and two of 0.96 s (25).
    const auto sound = [&](const std::string& name, int hertz, double seconds) {
        return Ffmpeg("-f lavfi -i sine=frequency=" + std::to_string(hertz) +
                      ":sample_rate=48000:duration=" + std::to_string(seconds) + " -ac 2 -c:a pcm_s16le " +
                      Media(name));
    };
    ASSERT_TRUE(sound("short.wav", 440, 0.48));
    ASSERT_TRUE(sound("long.wav", 440, 0.96));
    ASSERT_TRUE(sound("other.wav", 660, 0.96));
    const auto pictures = [](const CDvdMenu* menu) { return static_cast<int>(menu->GetDuration() * 25 + 1); };

    // Two menus of one background and one stored length: one lasts as its sound.
    AddTrack("a");
    CDvdMenu* sounded = AddMenu(0.2);
    CDvdMenu* silent = AddMenu(0.2); // 6 pictures
    ASSERT_EQ(sounded->SetAudio(Token("short.wav")), 0);
    ASSERT_EQ(pictures(sounded), 13);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    std::vector<Picture> menus = MenuPictures();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].frames, 13) << "the menu with a sound";
    EXPECT_EQ(menus[1].frames, pictures(silent)) << "the menu without a sound has its stored length";

    // A sound of another length is a video of that length.
    ASSERT_EQ(sounded->SetAudio(Token("long.wav")), 0);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    menus = MenuPictures();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].frames, 25) << "the menu whose sound was replaced by a longer one";
    EXPECT_EQ(menus[1].frames, 6);

    // A sound of the same length keeps the encoded video.
    std::map<std::string, Stamp> videos;
    for (const auto& [name, stamp] : Stamps(CacheFolder()))
        if (fs::path(name).extension() == ".mpv")
            videos[name] = stamp;
    ASSERT_EQ(sounded->SetAudio(Token("other.wav")), 0);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    std::map<std::string, Stamp> after;
    for (const auto& [name, stamp] : Stamps(CacheFolder()))
        if (fs::path(name).extension() == ".mpv")
            after[name] = stamp;
    EXPECT_EQ(after, videos) << "no menu video is encoded again";
    EXPECT_EQ(MenuPictures()[0].frames, 25);
}

TEST_F(RebuildTest, TextSubtitlesFollowTheTvSafeAreaWhenBuiltAgain)
{
    ASSERT_NO_FATAL_FAILURE(LoadSample());
    CGlobal& global = CGlobal::Instance();
    const int safe = global.GetSettingInt(CGlobal::SETTING_TVSAFE);
    struct Restore {
        int percent;
        ~Restore() { CGlobal::Instance().SetSettingInt(CGlobal::SETTING_TVSAFE, percent); }
    } restore{safe};
    // The sample's first title has text subtitles at the bottom of the picture:
    // the first and last rows its first unit draws on.
    const auto inkRows = [&]() {
        std::vector<disccheck::SpuPicture> units;
        std::string error;
        EXPECT_TRUE(disccheck::ReadSpuPictures(VideoTs() / "VTS_01_1.VOB", 0, units, error)) << error;
        std::pair<int, int> rows{-1, -1};
        if (units.empty())
            return rows;
        const disccheck::SpuPicture& unit = units.front();
        for (int y = unit.y0; y <= unit.y1; ++y)
            for (int x = unit.x0; x <= unit.x1; ++x)
                if (unit.At(x, y) != 0) {
                    rows.first = rows.first < 0 ? y : rows.first;
                    rows.second = y;
                }
        return rows;
    };
    global.SetSettingInt(CGlobal::SETTING_TVSAFE, 80);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const std::pair<int, int> narrow = inkRows();
    ASSERT_GE(narrow.first, 0) << "the subtitle draws nothing";

    // A wider safe area puts them nearer the picture's bottom edge.
    global.SetSettingInt(CGlobal::SETTING_TVSAFE, 95);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const std::pair<int, int> wide = inkRows();
    EXPECT_GT(wide.second, narrow.second) << "the subtitle stays where the 80 % area put it";
    EXPECT_EQ(wide.second - wide.first, narrow.second - narrow.first);
}

TEST_F(RebuildTest, ABuildStoppedWhileTheDiscIsWrittenLeavesTheLastDisc)
{
    AddTrack("a");
    CDvdTrack* b = AddTrack("b");
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const auto before = Digests(VideoTs());
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(b->SetVideo(Token("c.m2v"), TRUE), 0);
    std::atomic<bool> writing = false;
    bool stopped = false;
    m_owner.onMessage = [&](const Row& row) {
        if (row.message == CProgressTask::WM_TASK_BEGINSTEP && row.text == S(CResString(383)))
            writing = true;
    };
    m_task.onProgress = [&](int position) {
        if (writing && !stopped && position > 50) {
            stopped = true;
            m_task.Stop(0);
        }
    };
    ASSERT_TRUE(Build());
    m_owner.onMessage = nullptr;
    m_task.onProgress = nullptr;
    ASSERT_TRUE(stopped);
    ASSERT_NE(m_owner.End(), nullptr);
    EXPECT_EQ(m_owner.End()->value, CProgressTask::OUTCOME_CANCELLED);
    EXPECT_EQ(Digests(VideoTs()), before);
    EXPECT_FALSE(fs::exists(OutputFolder() / "VIDEO_TS.part"));
    ExpectTitlesPlay({"a", "b"});

    // The next whole build puts the new disc in place.
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    ExpectTitlesPlay({"a", "c"});
    EXPECT_FALSE(fs::exists(OutputFolder() / "VIDEO_TS.part"));
}

TEST_F(RebuildTest, AMenuVideoThatGivesNoPictureIsNamedWithItsMenu)
{
    // The background video is replaced behind the project's back by a file
    // of sound alone.
    AddTrack("a");
    AddMenu(0.2)->SetName(u"Main");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a mp2 -f vob " +
                       Media("loop.mpg")));
    CAssetManager::Instance().Purge(false, true);
    m_project.SetFirstPlay(m_project.GetTrackAt(0));
    ASSERT_TRUE(Build());
    ASSERT_NE(m_owner.End(), nullptr);
    EXPECT_EQ(m_owner.End()->value, CProgressTask::OUTCOME_FAILED);
    EXPECT_EQ(m_owner.End()->text,
              "Menu \"Main\": the video " + Media("loop.mpg") + " gives no picture (MPEG_NO_VIDEO)");
}

TEST_F(RebuildTest, AFailedMultiplexNamesItsTrack)
{
    // A folder where the multiplexer writes its output.
    AddTrack("a")->SetName(u"Film");
    fs::create_directories(CacheFolder() / "Track1.vob.part");
    m_project.SetFirstPlay(m_project.GetTrackAt(0));
    ASSERT_TRUE(Build());
    ASSERT_NE(m_owner.End(), nullptr);
    EXPECT_EQ(m_owner.End()->value, CProgressTask::OUTCOME_FAILED);
    const std::string& message = m_owner.End()->text;
    EXPECT_EQ(message.rfind("Track \"Film\": ", 0), 0u) << message;
    EXPECT_NE(message.find("Track1.vob.part"), std::string::npos) << "the multiplexer's reason follows: " << message;
}

TEST_F(RebuildTest, AFailedStreamNamesItsTrackOrMenuTheFileAndWhatHappened)
{
    // Each case breaks one file after the project was made; the message
    // reads 'Track "Film": <what became of which file> (<code>)'. A media
    // file goes once the check before the build has passed it (one gone
    // before that is the check's to name, as at a fresh start). A full
    // disk is a product's part file that leads to /dev/full; on the disc, a
    // file of the folder the disc is written into (VIDEO_TS.part, made anew
    // by each build) that leads there, put in place once that folder is
    // there, while the build waits for its first report of the writing.
    const std::string cache = CacheFolder().string() + "/";
    const std::string disc = (OutputFolder() / "VIDEO_TS").string() + "/";
    const auto full = [&](const std::string& name) {
        fs::create_directories(CacheFolder());
        fs::create_symlink("/dev/full", CacheFolder() / (name + ".part"));
    };
    const auto fullOnDisc = [&](const std::string& name) {
        m_task.onProgress = [this, name, planted = false](int) mutable {
            const fs::path written = OutputFolder() / "VIDEO_TS.part";
            if (!planted && fs::is_directory(written)) {
                fs::create_symlink("/dev/full", written / name);
                planted = true;
            }
        };
    };
    const auto afterTheCheck = [&](std::function<void()> change) {
        m_owner.onMessage = [change, done = false](const Row& row) mutable {
            if (!done && row.message == CProgressTask::WM_TASK_ENDSTEP) {
                done = true;
                change();
            }
        };
    };
    const auto mainMenu = [&] { AddMenu(0.2)->SetName(u"Main"); };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"the video extracted onto a full disk", [&] { full("clip.mpv"); },
         "Track \"Film\": the disk is full: " + cache + "clip.mpv could not be written (WRITE_FILE_ERR)"},
        {"the audio extracted onto a full disk", [&] { full("clip.mpa"); },
         "Track \"Film\": the disk is full: " + cache + "clip.mpa could not be written (WRITE_FILE_ERR)"},
        {"the video deleted after it was added", [&] { afterTheCheck([&] { fs::remove(Media("clip.mpg")); }); },
         "Track \"Film\": the file " + Media("clip.mpg") + " is missing (READ_FILE_ERR)"},
        {"an elementary video deleted after it was added",
         [&] {
             m_project.GetTrackAt(0)->SetVideo(Token("a.m2v"), TRUE);
             afterTheCheck([&] { fs::remove(Media("a.m2v")); });
         },
         "Track \"Film\": the file " + Media("a.m2v") + " is missing (READ_FILE_ERR)"},
        {"the video replaced by a folder",
         [&] {
             afterTheCheck([&] {
                 fs::remove(Media("clip.mpg"));
                 fs::create_directories(Media("clip.mpg"));
             });
         },
         "Track \"Film\": the file " + Media("clip.mpg") + " cannot be read (READ_FILE_ERR)"},
        {"the menu's audio extracted onto a full disk",
         [&] {
             CDvdMenu* menu = AddMenu(0.2);
             menu->SetName(u"Main");
             ASSERT_EQ(menu->SetAudio(Token("clip.mpg")), 0);
             full("Menu1.mpa");
         },
         "Menu \"Main\": the disk is full: " + cache + "Menu1.mpa could not be written (WRITE_FILE_ERR)"},
        {"the track multiplexed onto a full disk", [&] { full("Track1.vob"); },
         "Track \"Film\": the disk is full: " + cache + "Track1.vob could not be written (WRITE_FILE_ERR)"},
        {"the menu's video encoded onto a full disk",
         [&] {
             mainMenu();
             full("Menu1.mpv");
         },
         "Menu \"Main\": the disk is full: " + cache + "Menu1.mpv could not be written (WRITE_FILE_ERR)"},
        {"the menu multiplexed onto a full disk",
         [&] {
             mainMenu();
             full("Menu1.vob");
         },
         "Menu \"Main\": the disk is full: " + cache + "Menu1.vob could not be written (WRITE_FILE_ERR)"},
        {"a title of the disc written onto a full disk",
         [&] {
             AddClipTrack("clip.mpg")->SetName(u"Second");
             fullOnDisc("VTS_02_1.VOB");
         },
         "Track \"Second\": the disk is full: " + disc +
             "VTS_02_1.VOB could not be written (Varnel:-104) WRITE_FILE_FAILURE"},
        {"a title set's information file written onto a full disk",
         [&] {
             AddClipTrack("clip.mpg")->SetName(u"Second");
             fullOnDisc("VTS_02_0.IFO");
         },
         "Track \"Second\": the disk is full: " + disc +
             "VTS_02_0.IFO could not be written (Varnel:-104) WRITE_FILE_FAILURE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_project.Reset();
        std::error_code ec;
        fs::remove_all(OutputFolder(), ec);
        fs::remove_all(Media("clip.mpg"), ec);
        ASSERT_TRUE(MakeClip(Media("clip.mpg"), 8));
        CAssetManager::Instance().Purge(true, true);
        AddClipTrack("clip.mpg")->SetName(u"Film");
        c.prepare();
        EXPECT_EQ(FailedBuildMessage(), c.message);
        m_owner.onMessage = nullptr;
        m_task.onProgress = nullptr;
        for (const auto& [name, stamp] : Stamps(CacheFolder()))
            EXPECT_FALSE(name.ends_with(".part")) << "a part file was left behind: " << name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(OutputFolder() / "VIDEO_TS.part")));
    }
}

TEST_F(RebuildTest, StreamsOfSourcesNoTrackUsesAreForgottenWithTheirFiles)
{
    // Track 2 is given a new clip again and again: the cache keeps what the
    // project can ask for, no more. A file of the project's inside the cache
    // folder (track 1's first video) is never deleted.
    fs::create_directories(CacheFolder());
    fs::copy_file(Media("a.m2v"), CacheFolder() / "own.m2v");
    CAssetToken own;
    ASSERT_EQ(CAssetManager::Instance().MakeToken(U((CacheFolder() / "own.m2v").string()), own), 0);
    CDvdTrack* first = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(first->SetVideo(own, TRUE), 0);
    ASSERT_TRUE(MakeClip(Media("clip0.mpg"), 4));
    CDvdTrack* second = AddClipTrack("clip0.mpg");
    std::size_t files = 0;
    int entries = 0;
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const std::string clip = "clip" + std::to_string(cycle) + ".mpg";
        ASSERT_TRUE(MakeClip(Media(clip), 4 + cycle));
        ASSERT_EQ(second->SetVideo(Token(clip), TRUE), 0);
        ASSERT_EQ(second->SetAudio(Token(clip), 0, 0), 0);
        if (cycle == 3) {
            ASSERT_EQ(first->SetVideo(Token("b.m2v"), TRUE), 0);
        }
        ASSERT_NO_FATAL_FAILURE(BuildDone());
        EXPECT_EQ(Probe(VideoTs() / "VTS_02_1.VOB").frames, 4 + cycle);
        const auto stamps = Stamps(CacheFolder());
        EXPECT_EQ(stamps.count("clip" + std::to_string(cycle) + ".mpv"), 1u);
        EXPECT_EQ(stamps.count("clip" + std::to_string(cycle - 1) + ".mpv"), 0u) << "the last clip's video stays";
        EXPECT_EQ(stamps.count("clip" + std::to_string(cycle - 1) + ".mpa"), 0u) << "the last clip's audio stays";
        EXPECT_EQ(stamps.count("own.m2v"), 1u) << "a file the project read was deleted";
        CEncodeCache cache(U(CacheFolder().string() + "/"));
        if (cycle == 1) {
            files = stamps.size();
            entries = cache.GetMap().GetCount();
        }
        EXPECT_EQ(stamps.size(), files);
        EXPECT_EQ(cache.GetMap().GetCount(), entries);
    }

    // An unchanged rebuild makes nothing and touches no file.
    auto before = Stamps(CacheFolder());
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    for (const std::string& line : m_owner.Lines(0))
        for (UINT made : {CBuildStep::kExtractingText, CBuildStep::kConvertingText, CBuildStep::kMultiplexingText}) {
            const std::string text = S(CResString(made));
            EXPECT_NE(line.rfind(text.substr(0, text.find('%')), 0), 0u) << "made again: " << line;
        }
    auto after = Stamps(CacheFolder());
    before.erase("cache.map");
    after.erase("cache.map");
    EXPECT_EQ(after, before);
}

TEST_F(RebuildTest, FilesTheProjectKeepsInTheCacheFolderAreNeitherWrittenOverNorCleared)
{
    // The user keeps media in the cache folder: a clip under the name the
    // build gives track 2's file ("Track2.vob", named through a link to the
    // folder, another spelling of the same file), an elementary video and the
    // subtitle file track 1's subtitles were read from. Neither a build nor
    // Build > Clear cache replaces or deletes them.
    fs::create_directories(CacheFolder());
    const fs::path clip = CacheFolder() / "Track2.vob";
    const fs::path own = CacheFolder() / "own.m2v";
    const fs::path subtitles = CacheFolder() / "own.srt";
    ASSERT_TRUE(MakeClip(clip.string(), 8));
    fs::copy_file(Media("a.m2v"), own);
    std::ofstream(subtitles) << "1\n00:00:00,100 --> 00:00:00,300\nHello\n";
    fs::create_directory_symlink(CacheFolder(), m_root / "shelf");
    const auto token = [](const fs::path& file) {
        CAssetToken made;
        EXPECT_EQ(CAssetManager::Instance().MakeToken(U(file.string()), made), 0) << file;
        return made;
    };
    CDvdTrack* first = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(first->SetVideo(token(own), TRUE), 0);
    ASSERT_EQ(first->ImportSubtitles(token(subtitles), 0, nullptr), 0);
    ASSERT_EQ(first->GetSubpicCount(), 1);
    CDvdTrack* second = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(second->SetVideo(token(m_root / "shelf" / "Track2.vob"), TRUE), 0);
    ASSERT_EQ(second->SetAudio(token(m_root / "shelf" / "Track2.vob"), 0, 0), 0);
    const auto md5 = [](const fs::path& file) { return Capture("md5sum < '" + file.string() + "'"); };
    const std::map<fs::path, std::string> kept = {{clip, md5(clip)}, {own, md5(own)}, {subtitles, md5(subtitles)}};
    const auto expectKept = [&](const std::string& after) {
        for (const auto& [file, digest] : kept) {
            ASSERT_TRUE(fs::exists(file)) << after << " deleted " << file;
            EXPECT_EQ(md5(file), digest) << after << " wrote over " << file;
        }
    };

    ASSERT_NO_FATAL_FAILURE(BuildDone());
    expectKept("the build");
    EXPECT_EQ(Probe(VideoTs() / "VTS_01_1.VOB"), Probe(Media("a.m2v")));
    EXPECT_EQ(Probe(VideoTs() / "VTS_02_1.VOB").frames, 8);

    // Clearing leaves the project's files alone, and only them.
    EXPECT_TRUE(m_task.ClearCache());
    expectKept("Clear cache");
    std::set<std::string> left;
    for (const auto& [name, stamp] : Stamps(CacheFolder()))
        left.insert(name);
    EXPECT_EQ(left, (std::set<std::string>{"Track2.vob", "own.m2v", "own.srt"}));

    // From the cleared cache the next build makes everything again beside them.
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    expectKept("the build after clearing");
    EXPECT_EQ(Probe(VideoTs() / "VTS_02_1.VOB").frames, 8);
}

TEST(VarnelFailureTextTest, EveryCodeOfTheLibrarySaysWhatIsWrongBeforeItsCode)
{
    const std::string unknown = S(CResString(739));
    std::set<std::string> words;
#define CHECK_CODE(code, name)                                                                              \
    {                                                                                                      \
        const std::string text = S(VarnelFailureText(code));                                              \
        const std::string tail = " (Varnel:" #code ") " #name;                                            \
        ASSERT_GT(text.size(), tail.size()) << text;                                                       \
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;                                   \
        const std::string said = text.substr(0, text.size() - tail.size());                               \
        EXPECT_NE(said, unknown) << #name " has no words";                                                \
        EXPECT_EQ(said.find('%'), std::string::npos) << text;                                              \
        words.insert(said);                                                                                \
    }
    VARNEL_ERROR_TABLE(CHECK_CODE)
#undef CHECK_CODE
    EXPECT_GE(words.size(), 50u) << "codes share their words only where they mean the same";
    EXPECT_EQ(S(VarnelFailureText(-999)), unknown + " (Varnel:-999) Unknown Error: -999");
    EXPECT_EQ(S(ConcernText(kTrackConcernText, u"Film", u"it failed")), "Track \"Film\": it failed");
}
