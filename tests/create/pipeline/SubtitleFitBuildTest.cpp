// SubRip cues of long single lines built into a disc: each subtitle's
// subpicture, as a player decodes it from the VOB, lies inside the TV-safe
// area and is the one the same words broken into lines by hand give; a cue of
// more lines than the area holds builds, shows the lines that fit and is
// named. A subtitle that cannot be drawn at all is left out and named with
// the drawing's code, and the disc is built.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "model/menus/CDvdText.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/mfc/CObList.h"

#include <algorithm>
#include <fstream>
#include <regex>

using namespace buildtest;
using disccheck::Ink;
using disccheck::InkOf;

namespace {

using SubtitleFitBuildTest = BuildTest;

// The TV-safe area of a PAL 4:3 track at the shipped 80 per cent, in the
// track's square display pixels (768 x 576): 614 x 460 about the centre.
constexpr int kSafeWidth = 614;
constexpr int kSafeHeight = 460;

/// The words of line broken greedily at single blanks into lines no wider
/// than kSafeWidth in style's font, as CalcRect measures them, and only as
/// many lines as kSafeHeight holds.
std::vector<std::string> BreakByHand(const CDvdText& style, const std::string& line)
{
    const auto width = [&](const std::string& text) {
        CDvdText measured(style);
        measured.SetText(CString::FromUtf8(text));
        const RECT r = measured.CalcRect(nullptr, FALSE);
        return static_cast<int>(r.right - r.left);
    };
    std::vector<std::string> lines;
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string word = line.substr(at, end - at);
        at = end + 1;
        if (!current.empty() && width(current + " " + word) > kSafeWidth) {
            lines.push_back(current);
            current = word;
        } else {
            current = current.empty() ? word : current + " " + word;
        }
    }
    lines.push_back(current);
    CDvdText one(style);
    one.SetText(u"X");
    const RECT r = one.CalcRect(nullptr, FALSE);
    lines.resize(std::min<std::size_t>(lines.size(), static_cast<std::size_t>(kSafeHeight / (r.bottom - r.top))));
    return lines;
}

// The area and every pixel value of a unit, for comparing two units.
std::vector<int> Drawing(const disccheck::SpuPicture& picture)
{
    std::vector<int> drawing{picture.x0, picture.y0, picture.x1, picture.y1};
    drawing.insert(drawing.end(), picture.pixels.begin(), picture.pixels.end());
    return drawing;
}

} // namespace

TEST_F(SubtitleFitBuildTest, LongLinesReachTheDiscBrokenInsideTheSafeArea)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=5 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    const std::string shortLong = "This is a long line of subtitle text that goes on and on past the picture width";
    std::string veryLong;
    while (veryLong.size() < 600)
        veryLong += (veryLong.empty() ? "" : " ") + std::string("The quick brown fox jumps over the lazy dog.");
    const std::pair<const char*, const char*> times[] = {{"00:00:00,400", "00:00:02,000"},
                                                         {"00:00:02,400", "00:00:04,000"}};
    const std::string cues[] = {shortLong, veryLong};
    {
        std::ofstream srt(Media("long.srt"), std::ios::binary);
        for (int n = 0; n < 2; ++n)
            srt << n + 1 << "\r\n" << times[n].first << " --> " << times[n].second << "\r\n" << cues[n] << "\r\n\r\n";
    }
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("long.srt"), 0, nullptr), 0);
    ASSERT_EQ(track->GetSubpicList(0)->GetCount(), 2);
    const CDvdText& style = static_cast<CDvdTrackSubpic*>(track->GetSubpicList(0)->GetHead())->GetText();

    // The same words broken by hand, the lines below the area left out.
    std::vector<std::string> byHand[2];
    {
        std::ofstream srt(Media("broken.srt"), std::ios::binary);
        for (int n = 0; n < 2; ++n) {
            byHand[n] = BreakByHand(style, cues[n]);
            srt << n + 1 << "\r\n" << times[n].first << " --> " << times[n].second << "\r\n";
            for (const std::string& line : byHand[n])
                srt << line << "\r\n";
            srt << "\r\n";
        }
    }
    ASSERT_GE(byHand[0].size(), 2u);
    std::string all;
    for (const std::string& line : byHand[1])
        all += (all.empty() ? "" : " ") + line;
    ASSERT_LT(all.size(), veryLong.size()) << "the long cue should hold more lines than the area";
    ASSERT_EQ(track->ImportSubtitles(Token("broken.srt"), 1, nullptr), 0);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) +
                        "\": subtitles of Subtitles 1 with more lines than the TV-safe area holds show only the "
                        "lines that fit (1, at 2.40 seconds)."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("0.40 seconds"), std::string::npos) << said;

    const fs::path vob = OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB";
    std::vector<disccheck::SpuPicture> built, broken;
    std::string error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 0, built, error)) << error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 1, broken, error)) << error;
    ASSERT_EQ(built.size(), 2u);
    ASSERT_EQ(broken.size(), 2u);
    // The safe area on the 720-pixel-wide picture: 307 display pixels either
    // side of the centre, at 720 / 768 of a pixel each; 230 rows either side.
    const int left = 360 - 307 * 720 / 768 - 1;
    const int right = 360 + 307 * 720 / 768 + 1;
    const int top = 288 - kSafeHeight / 2;
    const int bottom = 288 + kSafeHeight / 2;
    for (std::size_t n = 0; n < built.size(); ++n) {
        SCOPED_TRACE("cue " + std::to_string(n + 1));
        const Ink ink = InkOf(built[n]);
        EXPECT_GT(ink.count, 0);
        EXPECT_TRUE(ink.x0 >= left && ink.x1 <= right && ink.y0 >= top && ink.y1 <= bottom)
            << ink.Text() << ", the safe area " << left << ".." << right << " x " << top << ".." << bottom;
        EXPECT_TRUE(Drawing(built[n]) == Drawing(broken[n]))
            << "as built " << ink.Text() << ", broken by hand " << InkOf(broken[n]).Text();
    }
}

// An image-script cue whose picture is gone by the time of the build cannot
// be drawn: the other cues reach the disc, and the job list names the cue,
// its stream, its time and the drawing's own code.
TEST_F(SubtitleFitBuildTest, ACueThatCannotBeDrawnIsLeftOutAndNamed)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=4 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=white:s=160x40 -frames:v 1 " + Media("cue" + std::to_string(n) + ".png")));
    std::ofstream(Media("cues.sst"))
        << "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n"
           "1 00:00:00:10 00:00:01:00 cue1.png\n2 00:00:01:10 00:00:02:00 cue2.png\n"
           "3 00:00:02:10 00:00:03:00 cue3.png\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cues.sst"), 0, nullptr), 0);
    ASSERT_EQ(track->GetSubpicList(0)->GetCount(), 3);
    fs::remove(Media("cue2.png"));
    CAssetManager::Instance().Purge(false, true);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    const std::regex named("Track \"" + S(track->GetName()) +
                           "\": the subtitle of Subtitles 1 at 1.40 seconds could not be drawn \\(code ([0-9]+)\\) "
                           "and is left out\\.");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(said, found, named)) << said;
    EXPECT_NE(std::stoi(found[1].str()), 0);
    disccheck::ExpectSubtitleUnits(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", 0, {{0.4, 1.0}, {2.4, 3.0}}, 1.0 / 25,
                                   m_root / "units");
}

// With the TV-safe area at 0 per cent (the settings file allows it), not one
// letter of a text subtitle fits: the check before the build names the four
// as left out, and none of them reaches the disc as a blank unit. Nor does a
// stream whose one subtitle starts after the video cost the disc.
TEST_F(SubtitleFitBuildTest, SubtitlesTheCheckLeavesOutNeverReachTheDisc)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=5 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    std::ofstream(Media("cues.srt")) << "1\n00:00:00,400 --> 00:00:01,000\nOne\n\n2\n00:00:01,400 --> 00:00:02,000\nTwo\n\n"
                                        "3\n00:00:02,400 --> 00:00:03,000\nThree\n\n"
                                        "4\n00:00:03,400 --> 00:00:04,000\nFour\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cues.srt"), 0, nullptr), 0);
    std::ofstream(Media("late.srt")) << "1\n00:00:06,000 --> 00:00:07,000\nAfter the film\n";
    ASSERT_EQ(track->ImportSubtitles(Token("late.srt"), 1, nullptr), 0);
    CGlobal& global = CGlobal::Instance();
    struct Restore {
        int percent;
        ~Restore() { CGlobal::Instance().SetSettingInt(CGlobal::SETTING_TVSAFE, percent); }
    } restore{global.GetSettingInt(CGlobal::SETTING_TVSAFE)};
    global.SetSettingInt(CGlobal::SETTING_TVSAFE, 0);
    ASSERT_EQ(global.GetSettingInt(CGlobal::SETTING_TVSAFE), 0);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) +
                        "\": subtitles of Subtitles 1 whose letters are larger than the TV-safe area are left out "
                        "(4, at 0.40, 1.40, 2.40, 3.40 seconds)."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) + "\": subtitles of Subtitles 2 that start after its video "
                        "ends at 5.00 seconds are left out (1, the first at 6.00 seconds)."),
              std::string::npos)
        << said;
    for (int stream : {0, 1}) {
        std::vector<disccheck::SpuPicture> units;
        std::string error;
        ASSERT_TRUE(disccheck::ReadSpuPictures(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", stream, units, error))
            << error;
        EXPECT_EQ(units.size(), 0u) << "stream " << stream;
    }
}
