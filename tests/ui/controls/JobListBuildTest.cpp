// The job list after a build, read as the user reads it: its rows and cells
// as shown, not the messages the build sent. Every line that names a subtitle
// left out keeps a cell of its own, whatever the step writes after it.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "ControlsTestSupport.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/mfc/CObList.h"
#include "ui/controls/CCtrlProgressList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class JobListBuildTest : public buildtest::BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        ASSERT_TRUE(m_parent.Make(900, 400));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 900, 400}, &m_parent, 0xFFFF, WM_USER));
        m_list.SetOwner(&m_parent);
        m_list.Clear();
        m_owner.shown = &m_list;
    }
    void TearDown() override
    {
        m_owner.shown = nullptr;
        BuildTest::TearDown();
    }
    /// Every cell of the list that shows text, as "row.column: text".
    std::vector<std::string> Cells() const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            for (int column = 0; column < 3; ++column) {
                const std::string text = buildtest::S(m_list.GetItemText(row, column));
                if (!text.empty())
                    cells.push_back(std::to_string(row) + "." + std::to_string(column) + ": " + text);
            }
        return cells;
    }
    /// The place ("row.column") of the cell whose text starts with start and
    /// ends with end, or "" (with all cells for the message).
    std::string CellShowing(const std::string& start, const std::string& end, std::string& all) const
    {
        std::string found;
        all.clear();
        for (const std::string& cell : Cells()) {
            all += cell + "\n";
            const std::string text = cell.substr(cell.find(": ") + 2);
            if (text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
                text.compare(text.size() - end.size(), end.size(), end) == 0)
                found = cell.substr(0, cell.find(": "));
        }
        return found;
    }

    TestParent m_parent;
    CCtrlProgressList m_list;
};

// An image script of four cues on a PAL track: the second's picture is gone
// by the build, the third is columns of three key colours in turn that no
// simpler coding brings under a row's limit. Both are named in rows of their own after the
// build, beside the line that says the subpicture file was written.
TEST_F(JobListBuildTest, EverySubtitleLeftOutIsStillNamedAfterTheBuild)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=4 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    for (const char* name : {"cue1.png", "cue2.png", "cue4.png"})
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=black:s=160x40 -frames:v 1 " + Media(name)));
    ASSERT_TRUE(ColumnsPicture(Media("cue3.png")));
    std::ofstream(Media("cues.sst")) << "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n"
                                        "1 00:00:00:10 00:00:01:00 cue1.png\n2 00:00:01:05 00:00:01:20 cue2.png\n"
                                        "3 00:00:02:00 00:00:02:10 cue3.png\n4 00:00:03:00 00:00:03:10 cue4.png\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cues.sst"), 0, nullptr), 0);
    ASSERT_EQ(track->GetSubpicList(0)->GetCount(), 4);
    buildtest::fs::remove(Media("cue2.png"));
    CAssetManager::Instance().Purge(false, true);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string name = buildtest::S(track->GetName());
    std::string all;
    const std::string notDrawn = CellShowing("Track \"" + name + "\": the subtitle of Subtitles 1 at 1.20 seconds could not "
                                             "be drawn (code ", ") and is left out.", all);
    EXPECT_FALSE(notDrawn.empty()) << all;
    const std::string leftOut = CellShowing("Track \"" + name + "\": the subtitle of Subtitles 1 at 2.00 seconds holds "
                                            "more detail than a DVD subpicture can code, even shown more simply, and "
                                            "is left out.", "", all);
    EXPECT_FALSE(leftOut.empty()) << all;
    EXPECT_NE(notDrawn, leftOut);
    EXPECT_NE(all.find("Track1-1.sup"), std::string::npos) << all;
}

} // namespace
