// The sample description built into a disc through the build task and read
// back with independent checkers: the disc library's table reader, lsdvd and
// the ffmpeg decoder.

#include "tests/create/build/BuildTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CPart.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <regex>

using namespace buildtest;

using DiscEndToEndTest = BuildTest;

namespace {

// The replay's own lines; the disc reader library writes notes of its own to the same output.
std::string Arrivals(const std::string& output)
{
    std::string lines;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        for (const char* lead : {"FP ", "VMGM ", "VTSM ", "VTS ", "selected ", "refused ", "stop", "limit", "error"})
            if (line.rfind(lead, 0) == 0) {
                lines += line;
                break;
            }
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

} // namespace

TEST_F(DiscEndToEndTest, TheSampleDiscReadsBackCleanly)
{
    LoadSample();
    // Added in code: a chapter at 1 s ending in the second menu, and a play
    // list [track 2, track 1] ending in the first menu.
    CDvdTrack* t1 = m_project.GetTrackAt(0);
    CDvdTrack* t2 = m_project.GetTrackAt(1);
    CDvdTrackMark* mark = t1->AddMark(0, static_cast<int>(t1->GetFrameRate()), u"Second");
    ASSERT_NE(mark, nullptr);
    mark->SetTarget(m_project.GetMenuAt(1));
    CDvdPlayList* list = m_project.AddPlayList(-1, nullptr);
    list->InsertAt(t2, -1);
    list->InsertAt(t1, -1);
    list->SetTarget(m_project.GetMenuAt(0));
    m_project.GetRemoteCtrl().SetKeyTarget(2, list); // the subpicture key starts it
    // Languages set through the model, and a third track: 16:9, letterbox
    // only, with 44.1 kHz WAVE audio (which the build converts).
    t1->SetAudioLanguage(0, 29);  // "en"
    t1->SetSubpicLanguage(0, 29);
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -aspect 16:9 -c:v mpeg2video -g 12 "
                       "-f mpeg2video " + Media("wide.m2v")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=500:sample_rate=48000:duration=2 -ac 2 -c:a pcm_s16le " +
                       Media("wide.wav")));
    // Track 1 gets MPEG audio "de" in slot 1; the second menu becomes a 3 s motion menu.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=700:sample_rate=48000:duration=2 -ac 2 -c:a mp2 -b:a 192k " +
                       Media("de.mp2")));
    ASSERT_EQ(t1->SetAudio(Token("de.mp2"), 0, 1), 0);
    t1->SetAudioLanguage(1, 39); // "de"
    ASSERT_TRUE(Ffmpeg("-f lavfi -i smptebars=size=720x576:rate=25:duration=3 -c:v mpeg2video -g 12 -f vob " +
                       Media("loop.mpg")));
    CDvdMenu* motion = m_project.GetMenuAt(1);
    ASSERT_EQ(motion->GetBackground()->GetVisual()->SetSource(Token("loop.mpg")), 0);
    motion->GetBackground()->OnPartChanged(CPart::kPartVisual);
    motion->SetDuration(3.0);
    ASSERT_FALSE(motion->IsStill());
    CDvdTrack* t3 = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(t3->SetVideo(Token("wide.m2v"), TRUE), 0);
    ASSERT_EQ(t3->SetAudio(Token("wide.wav"), 0, 0), 0);
    // The checks take only 48 kHz; the file is then replaced by one of 44.1 kHz.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=500:sample_rate=44100:duration=2 -ac 2 -c:a pcm_s16le " +
                       Media("wide.wav")));
    CAssetManager::Instance().Purge(false, true);
    t3->SetWideDisplayModes(TRUE, FALSE);
    t3->SetTarget(m_project.GetMenuAt(0));
    list->InsertAt(t3, 0);

    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    for (const std::string& line : m_owner.Lines(1))
        EXPECT_EQ(line.find("Warning"), std::string::npos) << line;

    const fs::path out = OutputFolder();
    const fs::path videoTs = out / "VIDEO_TS";
    ASSERT_TRUE(fs::is_regular_file(videoTs / "VIDEO_TS.IFO"));
    EXPECT_TRUE(fs::is_directory(out / "AUDIO_TS"));

#ifdef TQ_IFO_CHECKER
    // The reader's own library notes come first; the checker's lines end the output.
    const std::string checked = Capture(std::string(TQ_IFO_CHECKER) + " '" + out.string() + "' 2>/dev/null; echo exit $?");
    const std::string expected = "\ntitle sets 3\ntitle 1: title set 1, chapters 2\ntitle 2: title set 2, chapters 1\n"
                                 "title 3: title set 3, chapters 1\nOK\nexit 0\n";
    EXPECT_TRUE(checked.size() >= expected.size() &&
                checked.compare(checked.size() - expected.size(), expected.size(), expected) == 0)
        << checked;
#else
    ADD_FAILURE() << "the table reader was not built (libdvdread-dev missing)";
#endif

    // Two titles; the first with its two chapters.
    const std::string lsdvd = Capture("lsdvd -x '" + out.string() + "' 2>/dev/null");
    const std::regex title(R"(Title: (\d+), Length: [^ ]+ Chapters: (\d+))");
    std::vector<std::pair<int, int>> titles;
    for (auto it = std::sregex_iterator(lsdvd.begin(), lsdvd.end(), title); it != std::sregex_iterator(); ++it)
        titles.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    ASSERT_EQ(titles.size(), 3u) << lsdvd;
    EXPECT_EQ(titles[0].second, 2) << lsdvd;
    EXPECT_EQ(titles[1].second, 1) << lsdvd;
    EXPECT_EQ(titles[2].second, 1) << lsdvd;
    // Title 1: AC-3 "en" and a subpicture stream "en"; title 3: 16:9, letterbox.
    const std::size_t title2At = lsdvd.find("Title: 02");
    const std::size_t title3At = lsdvd.find("Title: 03");
    ASSERT_NE(title3At, std::string::npos);
    const std::string first = lsdvd.substr(0, title2At);
    const std::string third = lsdvd.substr(title3At);
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(Audio: 1, Language: en - [^,]*, Format: ac3)"))) << first;
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(Audio: 2, Language: de - [^,]*, Format: mpeg1)"))) << first;
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(Subtitle: 01, Language: en)"))) << first;
    EXPECT_NE(third.find("Aspect ratio: 16/9"), std::string::npos) << third;
    EXPECT_NE(third.find("DF: Letterbox"), std::string::npos) << third;

    // The decoder has nothing to say about any VOB of the disc.
    for (const char* vob : {"VIDEO_TS.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB", "VTS_03_1.VOB"}) {
        ASSERT_TRUE(fs::is_regular_file(videoTs / vob)) << vob;
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i '" + (videoTs / vob).string() + "' -f null - 2>&1"), "")
            << vob;
    }

    // Played from a fresh start each time: first play runs title 1, its
    // chapter 2 ends in the second menu (PGC 3 after the play list's and the
    // first menu's); its first button leads to the first menu, its second to
    // the first menu's second button.
#ifdef TQ_NAV_REPLAY
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + out.string() + "' ";
    const std::string start = "VTS title 1 chapter 1 pgc 1 button 1 audio 0 subpicture -128\n"
                              "VTS title 1 chapter 2 pgc 1 button 1 audio 0 subpicture -128\n"
                              "VMGM title 0 chapter 0 pgc 3 button 1 audio 0 subpicture 0\n";
    EXPECT_EQ(Arrivals(Capture(replay + "2>/dev/null")), start);
    EXPECT_EQ(Arrivals(Capture(replay + "activate 2>/dev/null")),
              start + "VMGM title 0 chapter 0 pgc 2 button 1 audio 0 subpicture 0\n");
    EXPECT_EQ(Arrivals(Capture(replay + "select 2 activate 2>/dev/null")),
              start + "selected 2\nVMGM title 0 chapter 0 pgc 2 button 2 audio 0 subpicture 0\n");
#else
    ADD_FAILURE() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}
