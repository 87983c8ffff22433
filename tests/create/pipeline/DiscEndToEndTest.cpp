// The end-to-end project built into a disc through the build task and read
// back with independent checkers: the disc library's table reader, lsdvd, the
// ffmpeg decoder and a navigation replay over the disc reader library.

#include "tests/create/pipeline/EndToEndProject.h"

#include "tests/create/pipeline/DiscCommandTable.h"
#include "tests/create/pipeline/DiscSubpictures.h"
#include "tests/fixtures/PlayerCheck.h"

#include <regex>

using namespace buildtest;

using DiscEndToEndTest = EndToEndTest;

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

TEST_F(DiscEndToEndTest, ReadsBackWithTheCheckers)
{
    ASSERT_NO_FATAL_FAILURE(BuildEndToEndDisc());
    const fs::path out = OutputFolder();
    EXPECT_TRUE(fs::is_directory(out / "AUDIO_TS"));

#ifdef TQ_IFO_CHECKER
    // The reader's own library notes come first; the checker's lines end the output.
    const std::string checked = Capture(std::string(TQ_IFO_CHECKER) + " '" + out.string() + "' 2>/dev/null; echo exit $?");
    const std::string expected = "\ntitle sets 3\ntitle 1: title set 1, chapters 3\ntitle 2: title set 2, chapters 1\n"
                                 "title 3: title set 3, chapters 1\nOK\nexit 0\n";
    EXPECT_TRUE(checked.size() >= expected.size() &&
                checked.compare(checked.size() - expected.size(), expected.size(), expected) == 0)
        << checked;
#else
    ADD_FAILURE() << "the table reader was not built (libdvdread-dev missing)";
#endif

    const std::string lsdvd = Capture("lsdvd -x '" + out.string() + "' 2>/dev/null");
    const std::regex title(R"(Title: (\d+), Length: [^ ]+ Chapters: (\d+))");
    std::vector<int> chapters;
    for (auto it = std::sregex_iterator(lsdvd.begin(), lsdvd.end(), title); it != std::sregex_iterator(); ++it)
        chapters.push_back(std::stoi((*it)[2]));
    EXPECT_EQ(chapters, (std::vector<int>{3, 1, 1})) << lsdvd;
    const std::size_t title2At = lsdvd.find("Title: 02");
    const std::size_t title3At = lsdvd.find("Title: 03");
    ASSERT_NE(title3At, std::string::npos) << lsdvd;
    const std::string first = lsdvd.substr(0, title2At);
    const std::string third = lsdvd.substr(title3At);
    // Title 1: AC-3 "en" in the first private stream, MPEG audio "de" in the
    // second MPEG stream (the slot's number), subtitles "en".
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(Audio: 1, Language: en - [^,]*, Format: ac3, .*Stream id: 0x80\n)")))
        << first;
    EXPECT_TRUE(
        std::regex_search(first, std::regex(R"(Audio: 2, Language: de - [^,]*, Format: mpeg1, .*Stream id: 0xc1\n)")))
        << first;
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(Subtitle: 01, Language: en - )"))) << first;
    // Title 3: 16:9, letterbox only, its 44.1 kHz WAVE converted to MPEG audio.
    EXPECT_NE(third.find("Aspect ratio: 16/9"), std::string::npos) << third;
    EXPECT_NE(third.find("DF: Letterbox\n"), std::string::npos) << third;
    EXPECT_TRUE(std::regex_search(third, std::regex(R"(Audio: 1, [^\n]*Format: mpeg1, Frequency: 48000)"))) << third;

    // The decoder has nothing to say about any VOB of the disc.
    for (const char* vob : {"VIDEO_TS.VOB", "VTS_01_1.VOB", "VTS_02_1.VOB", "VTS_03_1.VOB"}) {
        ASSERT_TRUE(fs::is_regular_file(VideoTs() / vob)) << vob;
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i '" + (VideoTs() / vob).string() + "' -f null - 2>&1"), "")
            << vob;
    }

    {
        // First-play, pre, post, cell and button commands as dvdunauthor reads
        // them, against the table our navigation rules write from the links.
        SCOPED_TRACE("dvdunauthor");
        disccheck::ExpectCommandTable(m_project, VideoTs(), m_root / "decompiled");
    }
    {
        SCOPED_TRACE("spuunmux, menus");
        disccheck::ExpectMenuHighlights(m_project, VideoTs(), m_root / "highlights");
    }
    {
        SCOPED_TRACE("spuunmux, subtitles");
        std::vector<std::pair<double, double>> entries;
        for (const EndToEndProject::Subtitle& s : m_disc.subtitles)
            entries.emplace_back(s.startMs / 1000.0, s.endMs / 1000.0);
        disccheck::ExpectSubtitleUnits(VideoTs() / "VTS_01_1.VOB", 0, entries, 1.0 / 25, m_root / "subtitles");
    }
}

// A player plays every title through without a complaint about time stamps.
TEST_F(DiscEndToEndTest, PlaysInAPlayerWithoutTimestampFaults)
{
    if (!fixtures::HasPlayer())
        GTEST_SKIP() << "mpv missing";
    ASSERT_NO_FATAL_FAILURE(BuildEndToEndDisc());
    const std::string lsdvd = Capture("lsdvd '" + OutputFolder().string() + "' 2>/dev/null");
    const std::regex length(R"(Title: (\d+), Length: (\d+):(\d+):([\d.]+))");
    int titles = 0;
    for (auto it = std::sregex_iterator(lsdvd.begin(), lsdvd.end(), length); it != std::sregex_iterator(); ++it) {
        const double seconds = std::stoi((*it)[2]) * 3600 + std::stoi((*it)[3]) * 60 + std::stod((*it)[4]);
        ++titles;
        EXPECT_EQ(fixtures::PlayerTimestampFaults(OutputFolder().string(), std::stoi((*it)[1]), seconds), "")
            << "title " << (*it)[1];
    }
    EXPECT_EQ(titles, 3) << lsdvd;
}

// Each script played from a fresh start. Lines name the domain, title,
// chapter, PGC (video-manager PGC 1 is the play list, 2 the still menu, 3 the
// motion menu), highlighted button, audio stream and subpicture stream (-128:
// none shown; -1: the title has none).
TEST_F(DiscEndToEndTest, PlaysThroughItsLinks)
{
#ifdef TQ_NAV_REPLAY
    ASSERT_NO_FATAL_FAILURE(BuildEndToEndDisc());
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "' ";
    const std::string still1 = "VMGM title 0 chapter 0 pgc 2 button 1 audio 0 subpicture 0\n";
    const struct {
        const char* script;
        std::string arrivals;
    } rows[] = {
        // First play: the still menu, button 1 lit.
        {"", still1},
        // Track 1 with audio slot 1 and subtitles shown; the chapter at 2 s
        // ends in the motion menu through its cell command.
        {"activate", still1 + "VTS title 1 chapter 1 pgc 1 button 1 audio 1 subpicture 0\n"
                              "VTS title 1 chapter 2 pgc 1 button 1 audio 1 subpicture 0\n"
                              "VMGM title 0 chapter 0 pgc 3 button 1 audio 0 subpicture 0\n"},
        // The motion menu (a link to a whole menu keeps the number lit, but
        // the motion menu has no fourth button: its first is lit), its button
        // aimed at the still menu's button 2, and that chapter-3 button: title
        // 1 from chapter 3 to its end, whose post command leads to the still
        // menu, which keeps the button that started the title.
        {"select 4 activate select 1 activate activate",
         still1 + "selected 4\n"
                  "VMGM title 0 chapter 0 pgc 3 button 1 audio 0 subpicture 0\n"
                  "selected 1\n"
                  "VMGM title 0 chapter 0 pgc 2 button 2 audio 0 subpicture 0\n"
                  "VTS title 1 chapter 3 pgc 1 button 2 audio 0 subpicture -128\n"
                  "VMGM title 0 chapter 0 pgc 2 button 2 audio 0 subpicture 0\n"},
        // The root key in title 1 (whose end would lead to the still menu)
        // leads to the motion menu.
        {"select 2 until 1 activate menu root", still1 + "selected 2\n"
                                                         "VTS title 1 chapter 3 pgc 1 button 2 audio 0 subpicture -128\n"
                                                         "VMGM title 0 chapter 0 pgc 3 button 2 audio 0 subpicture 0\n"},
        // The play list: title 3, title 2, then its end, the still menu.
        {"select 3 activate", still1 + "selected 3\n"
                                       "VTS title 3 chapter 1 pgc 1 button 3 audio 0 subpicture -1\n"
                                       "VTS title 2 chapter 1 pgc 1 button 3 audio 0 subpicture -1\n"
                                       "VMGM title 0 chapter 0 pgc 2 button 3 audio 0 subpicture 0\n"},
        // The title key in title 2 (whose end would lead to the motion menu)
        // leads to the still menu.
        {"activate select 3 until 2 activate menu title",
         still1 + "VTS title 1 chapter 1 pgc 1 button 1 audio 1 subpicture 0\n"
                  "VTS title 1 chapter 2 pgc 1 button 1 audio 1 subpicture 0\n"
                  "VMGM title 0 chapter 0 pgc 3 button 1 audio 0 subpicture 0\n"
                  "selected 3\n"
                  "VTS title 2 chapter 1 pgc 1 button 3 audio 0 subpicture -1\n"
                  "VMGM title 0 chapter 0 pgc 2 button 3 audio 0 subpicture 0\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Arrivals(Capture(replay + row.script + " 2>/dev/null")), row.arrivals) << row.script;
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}
