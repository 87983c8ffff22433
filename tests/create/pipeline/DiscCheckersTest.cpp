// Every kind of link the navigation knows, built into a disc through the build
// task and read back with independent tools: the commands as dvdunauthor
// decompiles them against the table the project's links ask for, the menu
// highlights and the subtitles as spuunmux extracts them, the highlight
// pictures' pixels as a player decodes them and the streams a button chooses
// as libdvdnav reports them.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscCommandTable.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CWidget.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>

using namespace buildtest;

using DiscCheckersTest = BuildTest;

namespace {

// Outline and box highlights in turn, the buttons in the three colour sets,
// with every slot of every state a colour and contrast of its own.
void DrawHighlightsInEveryColour(CDvdMenu* menu)
{
    for (int b = 0; b < menu->GetButtonCount(); ++b) {
        CDvdMenuButton* button = menu->GetButtonAt(b);
        button->SetHiliteMode(b % 2 ? CDvdMenuButton::HILITE_BOX : CDvdMenuButton::HILITE_OUTLINE);
        button->SetColorGroup(b % 3);
    }
    for (int group = 0; group < 3; ++group)
        for (int state = 0; state < 3; ++state)
            for (int slot = 0; slot < 4; ++slot) {
                menu->SetButtonColorIndex(group, state, slot, static_cast<BYTE>((5 * group + 4 * state + slot) % 16));
                menu->SetButtonContrast(group, state, slot, static_cast<BYTE>(slot == 0 ? 0 : 15 - 3 * state - slot));
            }
}

} // namespace

TEST_F(DiscCheckersTest, EveryKindOfLinkReadsBackThroughTheDecompilerAndTheExtractor)
{
    InstallShapePicture();
    LoadSample();
    CDvdTrack* t1 = m_project.GetTrackAt(0);
    CDvdTrack* t2 = m_project.GetTrackAt(1);
    CDvdMenu* main = m_project.GetMenuAt(0);
    CDvdMenu* second = m_project.GetMenuAt(1);
    // Chapters at 1 s (ending in the second menu) and 2 s (ending in a play
    // list of track 2 and that chapter, which ends in the main menu).
    CDvdTrackMark* m2 = t1->AddMark(0, 25, u"Second");
    CDvdTrackMark* m3 = t1->AddMark(0, 50, u"Third");
    ASSERT_TRUE(m2 && m3);
    m2->SetTarget(second);
    CDvdPlayList* list = m_project.AddPlayList(-1, nullptr);
    list->InsertAt(t2, -1);
    list->InsertAt(m3, -1);
    list->SetTarget(main);
    m3->SetTarget(list);
    // Ends and keys into other title sets, the own title and chapters.
    t1->SetTarget(m3);
    t2->SetTarget(m2);
    main->SetTarget(list);
    second->SetReturnTarget(t2);
    m_project.SetFirstPlay(m2);
    m_project.GetRemoteCtrl().SetKeyTarget(2, list);
    t2->GetRemoteCtrl().SetKeyTarget(3, m3);
    t1->GetRemoteCtrl().SetKeyTarget(4, m3);
    second->GetButtonAt(0)->SetTarget(m3);
    for (CDvdMenu* menu : {main, second})
        DrawHighlightsInEveryColour(menu);

    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    const fs::path videoTs = OutputFolder() / "VIDEO_TS";
    {
        SCOPED_TRACE("dvdunauthor");
        disccheck::ExpectCommandTable(m_project, videoTs, m_root / "decompiled");
    }
    {
        SCOPED_TRACE("spuunmux, menus");
        disccheck::ExpectMenuHighlights(m_project, videoTs, m_root / "highlights");
    }
    {
        // The third subtitle (1.8-2.5 s) crosses the chapter at 2 s: the
        // project's checks move its start to the chapter.
        SCOPED_TRACE("spuunmux, subtitles");
        disccheck::ExpectSubtitleUnits(videoTs / "VTS_01_1.VOB", 0, {{0.2, 0.9}, {1.0, 1.6}, {2.0, 2.5}}, 0.04,
                                       m_root / "subtitles");
    }
}

// WAVE files as audio programs write them (the extensible form) reach the
// disc: 24-bit and 96 kHz PCM converted to 48 kHz MPEG audio, as the build
// does for every PCM that is not 16-bit 48 kHz, and six 16-bit channels at
// 48 kHz as they are.
TEST_F(DiscCheckersTest, ExtensibleWaveFilesReachTheDisc)
{
    LoadSample();
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 ";
    ASSERT_TRUE(Ffmpeg(tone + "-ac 2 -c:a pcm_s24le " + Media("deep.wav")));
    ASSERT_TRUE(Ffmpeg(tone + "-ac 2 -c:a pcm_s16le -ar 96000 " + Media("high.wav")));
    ASSERT_TRUE(Ffmpeg(tone + "-ac 6 -c:a pcm_s16le " + Media("six.wav")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -b:v 1500k -maxrate 3M "
                       "-bufsize 1835k -g 12 -f mpeg2video " + Media("low.m2v")));
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("low.m2v"), TRUE), 0);
    const char* const files[] = {"deep.wav", "high.wav", "six.wav"};
    for (int slot = 0; slot < 3; ++slot)
        ASSERT_EQ(track->SetAudio(Token(files[slot]), 0, slot), 0) << files[slot];
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;

    const std::string listing = Capture("lsdvd -x '" + OutputFolder().string() + "' 2>/dev/null");
    const std::size_t title = listing.find("Title: 03");
    ASSERT_NE(title, std::string::npos) << listing;
    const std::string third = listing.substr(title, listing.find("Title: 04", title) - title);
    for (const char* expected : {R"(Length: 00:00:02)", R"(Audio streams: 03)",
                                 R"(Audio: 1, [^\n]*Format: mpeg1, Frequency: 48000)",
                                 R"(Audio: 2, [^\n]*Format: mpeg1, Frequency: 48000)",
                                 R"(Audio: 3, [^\n]*Format: lpcm , Frequency: 48000, Quantization: 16bit, Channels: 6)"})
        EXPECT_TRUE(std::regex_search(third, std::regex(expected))) << expected << "\n" << third;
}

// The menu's encoded video is made again only for a change to what is drawn
// into it; a change to its audio, colours or targets rebuilds the menu's VOB
// from the video in the cache, and the disc reads back right.
TEST_F(DiscCheckersTest, AMenuKeepsItsEncodedVideoUnlessItsPicturesChange)
{
    InstallShapePicture();
    LoadSample();
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=300:sample_rate=48000:duration=2 -c:a ac3 -b:a 192k " +
                       Media("other.ac3")));
    CDvdMenu* main = m_project.GetMenuAt(0);
    for (int m = 0; m < m_project.GetMenuCount(); ++m)
        DrawHighlightsInEveryColour(m_project.GetMenuAt(m));
    ASSERT_TRUE(Build());
    ASSERT_NE(m_owner.End(), nullptr);
    ASSERT_EQ(m_owner.End()->value, CProgressTask::OUTCOME_DONE) << m_owner.End()->text;

    const auto lines = [&](const std::string& lead) {
        int n = 0;
        for (const std::string& line : m_owner.Lines(0))
            n += line == lead + "Main menu";
        return n;
    };
    CDvdMenuButton* first = main->GetButtonAt(0);
    const struct {
        const char* name;
        std::function<void()> change;
        bool encodes;
        bool multiplexes; // a target lives in the navigation only: the VOB stays
    } cases[] = {
        {"the audio", [&] { ASSERT_EQ(main->SetAudio(Token("other.ac3")), 0); }, false, true},
        {"one select colour", [&] { main->SetButtonColorIndex(1, 1, 2, 13); }, false, true},
        {"a button's target", [&] { first->SetTarget(m_project.GetTrackAt(1)); }, false, false},
        {"a button moved", [&] { first->Offset(16, 8); }, true, true},
        {"a button's text", [&] { first->GetText().SetText(u"Play the film"); }, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(Build());
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
        EXPECT_EQ(lines("Encoding the picture of "), c.encodes ? 1 : 0);
        EXPECT_EQ(lines("Multiplexing "), c.multiplexes ? 1 : 0);
        ++n;
        disccheck::ExpectMenuHighlights(m_project, OutputFolder() / "VIDEO_TS",
                                        m_root / ("highlights" + std::to_string(n)));
        disccheck::ExpectCommandTable(m_project, OutputFolder() / "VIDEO_TS", m_root / ("decompiled" + std::to_string(n)));
    }
}

// A 2 x 3 grid of buttons with their neighbours set by hand and none past the
// edges: libdvdread reads each edge direction as the button itself, and the
// arrow keys of libdvdnav keep the highlight there.
TEST_F(DiscCheckersTest, AnEdgeOfAButtonGridNamesTheButtonItself)
{
    LoadSample();
    CDvdMenu* main = m_project.GetMenuAt(0);
    CDvdTrack* film = m_project.GetTrackAt(0);
    while (main->GetButtonCount() < 6) {
        CDvdMenuButton prototype;
        static_cast<CDvdMenuButton*>(main->AddItem(&prototype, -1))->SetTarget(film);
    }
    ASSERT_EQ(main->GetButtonCount(), 6);
    // Buttons 1-3 on the top row, 4-6 below, left to right.
    for (int b = 0; b < 6; ++b) {
        const int left = 90 + 210 * (b % 3);
        const int top = 100 + 200 * (b / 3);
        main->GetButtonAt(b)->SetButtonRect({left, top, left + 120, top + 60});
    }
    for (int b = 0; b < 6; ++b) {
        CDvdMenuButton* button = main->GetButtonAt(b);
        button->SetAutoNavigation(FALSE);
        for (int d = 0; d < 4; ++d)
            button->SetNeighbour(d, nullptr);
        if (b >= 3)
            button->SetNeighbour(0, main->GetButtonAt(b - 3));
        if (b < 3)
            button->SetNeighbour(1, main->GetButtonAt(b + 3));
        if (b % 3 != 0)
            button->SetNeighbour(2, main->GetButtonAt(b - 1));
        if (b % 3 != 2)
            button->SetNeighbour(3, main->GetButtonAt(b + 1));
    }
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    const fs::path videoTs = OutputFolder() / "VIDEO_TS";

    std::vector<disccheck::NavHighlight> highlights;
    std::string error;
    ASSERT_TRUE(disccheck::ReadHighlights(videoTs / "VIDEO_TS.VOB", highlights, error)) << error;
    ASSERT_FALSE(highlights.empty());
    ASSERT_EQ(highlights.front().buttons.size(), 6u);
    for (int b = 0; b < 6; ++b) {
        SCOPED_TRACE("button " + std::to_string(b + 1));
        const disccheck::NavButton& nav = highlights.front().buttons[static_cast<std::size_t>(b)];
        const int self = b + 1;
        EXPECT_EQ(nav.up, b >= 3 ? self - 3 : self);
        EXPECT_EQ(nav.down, b < 3 ? self + 3 : self);
        EXPECT_EQ(nav.left, b % 3 != 0 ? self - 1 : self);
        EXPECT_EQ(nav.right, b % 3 != 2 ? self + 1 : self);
    }

#ifdef TQ_NAV_REPLAY
    // First play runs the film, whose end leads to this menu.
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "' ";
    const struct {
        const char* keys;
        const char* highlights;
    } rows[] = {
        {"select 1 up left right down", "1 1 2 5"},
        {"select 6 down right left up", "6 6 5 2"},
        {"select 3 right up", "3 3"},
        {"select 4 left down", "4 4"},
    };
    for (const auto& row : rows) {
        std::string lit;
        std::istringstream lines(Capture(replay + row.keys + " 2>/dev/null"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("highlight ", 0) == 0)
                lit += (lit.empty() ? "" : " ") + line.substr(10);
            EXPECT_EQ(line.rfind("refused", 0), std::string::npos) << line;
        }
        EXPECT_EQ(lit, row.highlights) << row.keys;
    }
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}

// A main menu of six buttons whose sixth leads to a menu of four (the menu,
// none of its buttons). A menu entered without a named button keeps the
// button the player holds where it has one (a title's end comes back to the
// button that started it), else lights one of its own, so the arrow keys move
// the highlight and Enter presses a button: the first of the four has no
// target, so the second is lit. The smaller menu loops after a second, keeping
// the button lit. Built once plain and once with forced-select buttons (the
// main menu's sixth, the smaller menu's second), lit on every entry, over a
// named button too, but not over the viewer's button across the loop, and
// never following the player into the other menu.
TEST_F(DiscCheckersTest, AMenuEnteredWithoutANamedButtonKeepsTheViewersOrLightsOneOfItsOwn)
{
    LoadSample();
    CDvdMenu* main = m_project.GetMenuAt(0);
    CDvdMenu* chapters = m_project.GetMenuAt(1);
    CDvdTrack* film = m_project.GetTrackAt(0);
    CDvdTrack* extra = m_project.GetTrackAt(1);
    for (CDvdMenu* menu : {main, chapters})
        while (menu->GetButtonCount() < (menu == main ? 6 : 4)) {
            CDvdMenuButton prototype;
            ASSERT_NE(menu->AddItem(&prototype, -1), nullptr);
        }
    // The main menu's buttons in a column, the chapter menu's in a 2 x 2 grid.
    for (int b = 0; b < 6; ++b)
        main->GetButtonAt(b)->SetButtonRect({90, 40 + 85 * b, 270, 100 + 85 * b});
    for (int b = 0; b < 4; ++b) {
        const int left = 120 + 300 * (b % 2);
        const int top = 150 + 200 * (b / 2);
        chapters->GetButtonAt(b)->SetButtonRect({left, top, left + 180, top + 60});
    }
    CDvdTgtProjObj* const mainTargets[6] = {film, film, extra, chapters->GetButtonAt(2)->GetTargetProxy(), extra,
                                            chapters};
    for (int b = 0; b < 6; ++b)
        main->GetButtonAt(b)->SetTarget(mainTargets[b]);
    CDvdTgtProjObj* const chapterTargets[4] = {nullptr, main->GetButtonAt(1)->GetTargetProxy(), film, extra};
    for (int b = 0; b < 4; ++b)
        chapters->GetButtonAt(b)->SetTarget(chapterTargets[b]);
    chapters->SetStillTime(1);
    chapters->SetTarget(chapters);
    // The extra's end and its Menu key lead to the chapter menu.
    extra->SetTarget(chapters);
    extra->GetRemoteCtrl().SetKeyTarget(1, chapters);
    m_project.SetFirstPlay(main);

#ifdef TQ_NAV_REPLAY
    // Arrivals as "<domain> <title or PGC> <button>" and the button lit after
    // each arrow, built plain and with forced-select buttons.
    const struct {
        const char* name;
        const char* keys;
        const char* plain;
        const char* forced;
    } rows[] = {
        {"the main menu's sixth button", "select 6 activate down left activate",
         "VMGM 1 1, VMGM 2 2, 4, 3, VTS 1 3, VMGM 1 3", "VMGM 1 6, VMGM 2 2, 4, 3, VTS 1 3, VMGM 1 6"},
        {"a title's end back to the button that started it", "select 2 activate",
         "VMGM 1 1, VTS 1 2, VMGM 1 2", "VMGM 1 6, VTS 1 2, VMGM 1 6"},
        {"the end of a title started from the fifth", "select 5 activate down left activate",
         "VMGM 1 1, VTS 2 5, VMGM 2 2, 4, 3, VTS 1 3, VMGM 1 3", "VMGM 1 6, VTS 2 5, VMGM 2 2, 4, 3, VTS 1 3, VMGM 1 6"},
        {"the Menu key in that title", "select 5 until 2 activate menu root down left activate",
         "VMGM 1 1, VTS 2 5, VMGM 2 2, 4, 3, VTS 1 3, VMGM 1 3", "VMGM 1 6, VTS 2 5, VMGM 2 2, 4, 3, VTS 1 3, VMGM 1 6"},
        {"a jump that names the third button, and a title's end back to the fourth",
         "select 4 activate select 4 activate", "VMGM 1 1, VMGM 2 3, VTS 2 4, VMGM 2 4",
         "VMGM 1 6, VMGM 2 2, VTS 2 4, VMGM 2 2"},
        {"a jump that names the main menu's second button", "select 6 activate select 2 activate",
         "VMGM 1 1, VMGM 2 2, VMGM 1 2", "VMGM 1 6, VMGM 2 2, VMGM 1 6"},
        {"the smaller menu's loop", "select 6 activate down wait up", "VMGM 1 1, VMGM 2 2, 4, VMGM 2 4, 2",
         "VMGM 1 6, VMGM 2 2, 4, VMGM 2 4, 2"},
    };
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "' ";
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced-select buttons" : "plain");
        main->SetForcedSelectButton(forced ? main->GetButtonAt(5) : nullptr);
        chapters->SetForcedSelectButton(forced ? chapters->GetButtonAt(1) : nullptr);
        ASSERT_TRUE(Build());
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
        m_owner.rows.clear();
        disccheck::ExpectCommandTable(m_project, OutputFolder() / "VIDEO_TS",
                                      m_root / (forced ? "decompiled-forced" : "decompiled"));
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            std::string seen;
            std::istringstream lines(Capture(replay + row.keys + " 2>/dev/null"));
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::string domain, word;
                int title = 0, pgc = 0, button = 0;
                words >> domain;
                if (domain == "highlight") {
                    words >> button;
                    seen += (seen.empty() ? "" : ", ") + std::to_string(button);
                } else if (domain == "refused" || domain == "stop") {
                    seen += (seen.empty() ? "" : ", ") + line;
                } else if (domain == "VMGM" || domain == "VTS") {
                    words >> word >> title >> word >> word >> word >> pgc >> word >> button;
                    seen += (seen.empty() ? "" : ", ") + domain + " " +
                            std::to_string(domain == "VTS" ? title : pgc) + " " + std::to_string(button);
                }
            }
            EXPECT_EQ(seen, forced ? row.forced : row.plain) << row.keys;
        }
    }
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}

// Every way a button's highlight is drawn, on menus of three highlight
// layers (16:9, letterbox and pan-scan; the wizard's tests read 4:3 menus):
// an outline, a box, a shipped shape's highlight picture, a shape file
// without one (the XML description's buttons) and a plain picture as the
// widget. A player finds pixels under every button of every layer, in values
// the selected state shows, and nothing outside the buttons.
TEST_F(DiscCheckersTest, EveryKindOfHighlightDrawsItsButtonOnEveryLayer)
{
    InstallShapePicture();
    for (const char* file : {"roundbox.dsh", "roundbox_icon.png", "roundbox_highlight.png", "roundbox_mask.png",
                             "roundbox_shape.png"})
        fs::copy_file(fs::path(TQ_TEST_SOURCE_DIR) / "resources" / "shapes" / file,
                      m_root / "program" / "shapes" / file);
    LoadSample();
    CDvdMenu* wide = m_project.GetMenuAt(0);
    CDvdMenu* plain = m_project.GetMenuAt(1);
    for (CDvdMenu* menu : {wide, plain}) {
        menu->SetDisplayMode(3);
        ASSERT_EQ(menu->GetSubpicStreamCount(), 3);
    }
    CWidget shipped;
    ASSERT_EQ(shipped.Load(CAssetToken(u"\\shapes\\roundbox.dsh")), 0);
    CWidget picture;
    ASSERT_EQ(picture.Load(Token("pictures/thumb.png")), 0);
    wide->GetButtonAt(0)->SetHiliteMode(CDvdMenuButton::HILITE_OUTLINE);
    wide->GetButtonAt(1)->SetHiliteMode(CDvdMenuButton::HILITE_BOX);
    wide->GetButtonAt(2)->SetWidget(&shipped);
    plain->GetButtonAt(1)->SetWidget(&picture);
    // The second menu's key colours are not the reference colours.
    const COLORREF keys[4] = {0x00E0E0E0, 0x0000C000, 0x0000FFFF, 0x00800000};
    for (int slot = 0; slot < 4; ++slot)
        plain->SetColorRGB(slot, keys[slot]);
    for (CDvdMenu* menu : {wide, plain})
        for (int b = 0; b < menu->GetButtonCount(); ++b)
            menu->GetButtonAt(b)->SetColorGroup(b % 3);
    ASSERT_EQ(wide->GetButtonAt(2)->GetHiliteMode(), CDvdMenuButton::HILITE_WIDGET);
    ASSERT_EQ(plain->GetButtonAt(0)->GetWidget()->GetHighlight(), nullptr) << "the sample's shape has a highlight";

    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    const fs::path videoTs = OutputFolder() / "VIDEO_TS";
    disccheck::ExpectHighlightPixels(m_project, videoTs);
    // Every shape here is drawn in the key of value 3, the one the Highlight
    // page colours, whatever the keys are.
    for (int k = 0; k < 3; ++k) {
        std::vector<disccheck::SpuPicture> pictures;
        std::string error;
        ASSERT_TRUE(disccheck::ReadSpuPictures(videoTs / "VIDEO_TS.VOB", k, pictures, error)) << error;
        ASSERT_EQ(pictures.size(), 2u);
        for (std::size_t m = 0; m < pictures.size(); ++m) {
            int count[4] = {};
            for (std::uint8_t value : pictures[m].pixels)
                ++count[value & 3];
            EXPECT_EQ((std::vector<int>{count[1], count[2]}), (std::vector<int>{0, 0}))
                << "menu " << m + 1 << ", stream " << k;
            EXPECT_GT(count[3], 0) << "menu " << m + 1 << ", stream " << k;
        }
    }
}

// A chapter button's audio and subtitle choice reaches the title as a track
// button's does: libdvdnav reports the chosen audio stream and the subtitles
// shown after "Show subtitles" with the second audio slot, and the first audio
// with the subtitles hidden after a plain button pressed next (the title clears
// the choice once it applied it).
TEST_F(DiscCheckersTest, AChapterButtonsStreamChoiceReachesItsTitle)
{
    LoadSample();
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=660:sample_rate=48000:duration=3 -ac 2 -c:a mp2 -b:a 192k " +
                       Media("film-de.mp2")));
    CDvdMenu* main = m_project.GetMenuAt(0);
    CDvdTrack* film = m_project.GetTrackAt(0);
    ASSERT_EQ(film->SetAudio(Token("film-de.mp2"), 0, 1), 0);
    CDvdTrackMark* second = film->AddMark(0, 25, u"Second");
    ASSERT_NE(second, nullptr);
    m_project.SetFirstPlay(main);
    CDvdMenuButton* shown = main->GetButtonAt(0);
    CDvdMenuButton* plain = main->GetButtonAt(1);
    shown->SetTarget(second);
    shown->SetAudioStream(1);
    shown->SetSubpicStream(0, TRUE);
    plain->SetTarget(second);
    plain->SetAudioStream(0);
    plain->SetSubpicStream(0, FALSE);
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    {
        SCOPED_TRACE("dvdunauthor");
        disccheck::ExpectCommandTable(m_project, OutputFolder() / "VIDEO_TS", m_root / "decompiled");
    }

#ifdef TQ_NAV_REPLAY
    // Audio and subpicture as libdvdnav reports them: the stream number, the
    // subpicture's with -128 added while it is hidden.
    std::vector<std::string> arrivals;
    std::istringstream lines(Capture(std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() +
                                     "' select 1 activate select 2 activate 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("VTS ", 0) == 0)
            arrivals.push_back(line);
    EXPECT_EQ(arrivals, (std::vector<std::string>{"VTS title 1 chapter 2 pgc 1 button 1 audio 1 subpicture 0",
                                                  "VTS title 1 chapter 2 pgc 1 button 2 audio 0 subpicture -128"}));
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}

namespace {

// A 10-second film of five chapters (closed GOPs of 10 pictures, so every
// chapter opens a VOBU of its own) at 8 Mbit/s, so that the multiplex has room
// to spare while the video waits for its buffer, whose subtitles begin on a
// chapter's first picture, a picture later, and 0.2 and 0.92 s after a
// chapter's start. A multiplexer that sends each subtitle as soon as it may (a
// second early) puts them into the cell before. The chapters start between
// whole seconds, where a start kept only to a whole 1/27 s falls before the
// chapter's first picture.
struct ChapterCue {
    int frame;    // the chapter's first picture
    double start; // the subtitle's start in seconds
};
constexpr ChapterCue kChapterCues[] = {{0, 0.6}, {60, 2.4}, {110, 4.6}, {160, 7.32}, {210, 8.44}};

class ChapterSubtitlesTest : public BuildTest {
protected:
    // The film, its subtitles and a main menu whose button n jumps to chapter n
    // with the subtitles shown, built into a disc.
    void BuildChapterFilm()
    {
        LoadSample();
        ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=10 "
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v mpeg2video -g 10 -bf 2 "
                           "-flags +cgop -sc_threshold 1000000000 -b:v 8M -minrate 8M -maxrate 8M -bufsize 1835k "
                           "-c:a ac3 -b:a 192k -f vob " + Media("chapters.mpg")));
        std::ofstream srt(Media("chapters.srt"));
        for (std::size_t n = 0; n < std::size(kChapterCues); ++n) {
            const auto time = [](double seconds) {
                const int ms = static_cast<int>(seconds * 1000 + 0.5);
                char text[32];
                std::snprintf(text, sizeof text, "00:00:%02d,%03d", ms / 1000, ms % 1000);
                return std::string(text);
            };
            srt << n + 1 << "\n" << time(kChapterCues[n].start) << " --> " << time(kChapterCues[n].start + 1.0)
                << "\nChapter " << n + 1 << "\n\n";
        }
        srt.close();
        CDvdTrack* film = m_project.GetTrackAt(0);
        ASSERT_EQ(film->SetVideo(Token("chapters.mpg"), TRUE), 0);
        ASSERT_EQ(film->SetAudio(Token("chapters.mpg"), 0, 0), 0);
        ASSERT_EQ(film->ImportSubtitles(Token("chapters.srt"), 0, nullptr), 0);
        std::vector<CDvdTrackMark*> chapters{film->GetMarkAt(film->GetFirstMarkPosition())};
        for (std::size_t n = 1; n < std::size(kChapterCues); ++n)
            chapters.push_back(film->AddMark(0, kChapterCues[n].frame, u"Chapter"));
        CDvdMenu* main = m_project.GetMenuAt(0);
        while (main->GetButtonCount() < static_cast<int>(chapters.size())) {
            CDvdMenuButton prototype;
            ASSERT_NE(main->AddItem(&prototype, -1), nullptr);
        }
        for (int b = 0; b < main->GetButtonCount(); ++b) {
            CDvdMenuButton* button = main->GetButtonAt(b);
            ASSERT_NE(chapters[static_cast<std::size_t>(b)], nullptr);
            button->SetButtonRect({90, 60 + 90 * b, 270, 120 + 90 * b});
            button->SetTarget(chapters[static_cast<std::size_t>(b)]);
            button->SetSubpicStream(0, TRUE);
        }
        m_project.SetFirstPlay(main);
        ASSERT_TRUE(Build());
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    }
};

} // namespace

// Every subtitle packet of the title lies in the cell (as the title set's IFO
// gives the cells) whose time holds the start of its unit.
TEST_F(ChapterSubtitlesTest, EachCellHoldsTheSubtitlesThatBeginInIt)
{
    ASSERT_NO_FATAL_FAILURE(BuildChapterFilm());
    const fs::path videoTs = OutputFolder() / "VIDEO_TS";
    std::vector<disccheck::CellSpan> cells;
    std::string error;
    ASSERT_TRUE(disccheck::ReadTitleCells(videoTs, 1, cells, error)) << error;
    ASSERT_EQ(cells.size(), std::size(kChapterCues));
    std::vector<disccheck::SpuPacket> packets;
    ASSERT_TRUE(disccheck::ReadSpuPackets(videoTs / "VTS_01_1.VOB", packets, error)) << error;
    const auto cellOf = [&cells](auto holds) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (holds(cells[c]))
                return static_cast<int>(c) + 1;
        return 0;
    };
    std::vector<std::int64_t> starts;
    for (const disccheck::SpuPacket& packet : packets) {
        if (starts.empty() || starts.back() != packet.pts)
            starts.push_back(packet.pts);
        const int timed = cellOf([&](const disccheck::CellSpan& c) { return c.start <= packet.pts && packet.pts < c.end; });
        const int placed = cellOf([&](const disccheck::CellSpan& c) {
            return c.firstSector <= packet.sector && packet.sector <= c.lastSector;
        });
        EXPECT_EQ(placed, timed) << "the subtitle packet at sector " << packet.sector << " of the unit shown from "
                                 << (packet.pts - cells.front().start) / 90000.0 << " s";
    }
    EXPECT_EQ(starts.size(), std::size(kChapterCues));
}

// Pressing each chapter button with the subtitles shown, libdvdnav hands over,
// in the chapter's cell, the subtitle that begins in the chapter.
TEST_F(ChapterSubtitlesTest, AChapterButtonMeetsTheSubtitleOfItsChapter)
{
    ASSERT_NO_FATAL_FAILURE(BuildChapterFilm());
#ifdef TQ_NAV_REPLAY
    std::string keys = " subtitles";
    std::vector<std::string> expected;
    for (std::size_t n = 1; n <= std::size(kChapterCues); ++n) {
        keys += " select " + std::to_string(n) + " activate";
        expected.push_back("chapter " + std::to_string(n) + ": subtitle " + std::to_string(n));
    }
    // The subtitle whose start the unit's time is.
    const auto cue = [](double seconds) {
        for (std::size_t n = 0; n < std::size(kChapterCues); ++n)
            if (seconds > kChapterCues[n].start - 0.002 && seconds < kChapterCues[n].start + 0.002)
                return std::to_string(n + 1);
        return "at " + std::to_string(seconds);
    };
    // After each button, the subtitles that arrive before the next cell does.
    std::vector<std::string> met;
    std::istringstream lines(Capture(std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "'" + keys +
                                     " 2>/dev/null"));
    bool jumped = false, inChapter = false;
    std::string chapter;
    for (std::string text; std::getline(lines, text);) {
        if (text.rfind("selected ", 0) == 0) {
            jumped = true;
        } else if (text.rfind("subtitle 0 at ", 0) == 0) {
            if (inChapter)
                met.push_back(chapter + ": subtitle " + cue(std::atof(text.c_str() + 14)));
        } else {
            inChapter = jumped && text.rfind("VTS title 1 chapter ", 0) == 0;
            if (inChapter)
                chapter = text.substr(12, text.find(' ', 20) - 12);
            jumped = false;
        }
    }
    EXPECT_EQ(met, expected);
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}
