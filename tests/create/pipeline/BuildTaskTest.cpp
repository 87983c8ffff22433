// The build task: a whole build of the sample project, a second build that
// reuses every file, and the outcomes, messages and rows of its edge cases.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/fixtures/SampleDescription.h"

#include "core/text/CResString.h"
#include "model/import/ProjectDescription.h"
#include "model/menus/CDvdMenu.h"
#include "model/tracks/CDvdTrack.h"

#include <algorithm>

using namespace buildtest;

namespace {

// The prefix.size() limit is cut to the text's length, so a text shorter than the prefix compares
// unequal and gives false.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Text(UINT id)
{
    return S(CResString(id));
}

// The first words of a text, up to its first placeholder.
std::string Lead(UINT id)
{
    // A text with no placeholder is returned whole, because find then gives npos and substr takes
    // everything.
    const std::string text = Text(id);
    return text.substr(0, text.find('%'));
}

using BuildTaskTest = BuildTest;

} // namespace

TEST_F(BuildTaskTest, TheSampleBuildsAndASecondBuildReusesEveryFile)
{
    LoadSample();
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    EXPECT_EQ(end->text, "");
    for (const char* name : {"Track1.vob", "Track2.vob", "Menu1.vob", "Menu2.vob", "Menu1.mpv", "Track1-1.sup",
                             "Menu1-1.sup", "cache.map"})
        EXPECT_TRUE(fs::is_regular_file(CacheFolder() / name)) << name;
    // The extension is compared with itself unless it is ".part", which is compared with "" and
    // fails, so just a leftover part file breaks this check.
    for (const auto& [name, stamp] : Stamps(CacheFolder()))
        EXPECT_EQ(fs::path(name).extension(), fs::path(name).extension() == ".part" ? "" : fs::path(name).extension())
            << name << " is a part file";
    // Taken before the second build, since that build's stamps must be compared with these.
    const auto before = Stamps(CacheFolder());

    ASSERT_TRUE(Build());
    end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    // What is being done: only the check, one "unchanged" line per track and
    // menu, and the disc structure.
    std::vector<std::string> doing = m_owner.Lines(0);
    // One check, two tracks, two menus and one disc structure make 6 lines, so the loop below
    // covers indexes 1 to 4.
    ASSERT_EQ(doing.size(), 6u);
    EXPECT_EQ(doing[0], Text(CBuildTask::kVerifyingText));
    // The first two characters of text 386 are dropped and the rest is looked for anywhere in the
    // line, so the track or menu name need not be known.
    for (std::size_t i = 1; i + 1 < doing.size(); ++i)
        EXPECT_NE(doing[i].find(Text(386).substr(2)), std::string::npos) << doing[i];
    EXPECT_EQ(doing.back(), Text(384));
    for (const std::string& line : m_owner.Lines(1))
        EXPECT_TRUE(line == Text(CBuildTask::kVerifiedText) || StartsWith(line, Lead(387)) ||
                    StartsWith(line, Lead(382)))
            << line;
    EXPECT_TRUE(fs::is_regular_file(OutputFolder() / "VIDEO_TS" / "VIDEO_TS.IFO"));
    EXPECT_TRUE(fs::is_directory(OutputFolder() / "AUDIO_TS"));
    auto after = Stamps(CacheFolder());
    // The map is left out on both sides, so it may be rewritten. For the others the inode, size
    // and time must match, so even a file rewritten with the same bytes would show.
    after.erase("cache.map");
    auto unchanged = before;
    unchanged.erase("cache.map");
    EXPECT_EQ(after, unchanged) << "no file of the cache changed";
}

TEST_F(BuildTaskTest, EditsOfTheLiveProjectDuringABuildDoNotReachIt)
{
    LoadSample();
    // The names are copied now because the callback renames or deletes their owners while the
    // build runs.
    const CString firstTrack = m_project.GetTrackAt(0)->GetName();
    const CString secondTrack = m_project.GetTrackAt(1)->GetName();
    const CString secondMenu = m_project.GetMenuAt(1)->GetName();
    int round = 0;
    // The callback acts only on steps that have a heading; rows without text are passed over and
    // do not advance the round.
    m_owner.onMessage = [&](const Row& row) {
        if (row.message != CProgressTask::WM_TASK_BEGINSTEP || row.text.empty())
            return;
        // Each heading: edit or delete something of the live project.
        switch (round++) {
        // The first heading is round 0 and changes nothing, so the edits start at the second one,
        // when the build is already under way.
        case 1:
            m_project.DeleteTrack(m_project.GetTrackAt(1));
            m_project.GetTrackAt(0)->SetName(u"Renamed while building");
            break;
        case 2:
            m_project.DeleteMenu(m_project.GetMenuAt(1));
            break;
        // Round 1 has left one track, so this removes the last and the live project ends with
        // none.
        case 3:
            if (m_project.GetTrackCount() > 0)
                m_project.DeleteTrack(m_project.GetTrackAt(0));
            break;
        default:
            break;
        }
    };
    ASSERT_TRUE(Build());
    // The callback refers to the local counter, while m_owner belongs to the fixture and outlives
    // this function.
    m_owner.onMessage = nullptr;
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    std::vector<std::string> headings;
    for (const Row& row : m_owner.rows)
        if (row.message == CProgressTask::WM_TASK_BEGINSTEP && !row.text.empty())
            headings.push_back(row.text);
    const auto heading = [](const CString& name) {
        CString text;
        text.Format(CResString(127), name.GetString());
        return S(text);
    };
    // These are the names from before the edits, so a build reading the live project would miss
    // the deleted track and menu.
    for (const CString& name : {firstTrack, secondTrack, secondMenu})
        EXPECT_NE(std::find(headings.begin(), headings.end(), heading(name)), headings.end()) << S(name);
    // All four VOBs must exist although the live project ends with no track and one menu, as the
    // counts below confirm.
    for (const char* name : {"Track1.vob", "Track2.vob", "Menu1.vob", "Menu2.vob"})
        EXPECT_TRUE(fs::is_regular_file(CacheFolder() / name)) << name;
    EXPECT_EQ(m_project.GetTrackCount(), 0);
    EXPECT_EQ(m_project.GetMenuCount(), 1);
}
