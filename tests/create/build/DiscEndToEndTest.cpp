// The sample description built into a disc through the build task and read
// back with independent checkers: the disc library's table reader, lsdvd and
// the ffmpeg decoder.

#include "tests/create/build/BuildTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <regex>

using namespace buildtest;

using DiscEndToEndTest = BuildTest;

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
    const std::string expected = "\ntitle sets 2\ntitle 1: title set 1, chapters 2\ntitle 2: title set 2, chapters 1\nOK\nexit 0\n";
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
    ASSERT_EQ(titles.size(), 2u) << lsdvd;
    EXPECT_EQ(titles[0].second, 2) << lsdvd;
    EXPECT_EQ(titles[1].second, 1) << lsdvd;

    // The decoder has nothing to say about any VOB of the disc.
    for (const char* vob : {"VIDEO_TS.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB"}) {
        ASSERT_TRUE(fs::is_regular_file(videoTs / vob)) << vob;
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i '" + (videoTs / vob).string() + "' -f null - 2>&1"), "")
            << vob;
    }
}
