// Every kind of link the navigation knows, built into a disc through the build
// task and read back with independent tools: the commands as dvdunauthor
// decompiles them against the table the project's links ask for, the menu
// highlights and the subtitles as spuunmux extracts them.

#include "tests/create/build/BuildTestSupport.h"
#include "tests/create/build/DiscCommandTable.h"
#include "tests/create/build/DiscSubpictures.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

using namespace buildtest;

using DiscCheckersTest = BuildTest;

TEST_F(DiscCheckersTest, EveryKindOfLinkReadsBackThroughTheDecompilerAndTheExtractor)
{
    // The outline and box highlights are drawn with the program's shape picture.
    fs::create_directories(m_root / "program" / "shapes");
    fs::copy_file(fs::path(TQ_TEST_SOURCE_DIR) / "resources" / "shapes" / "GenericBlack.bmp",
                  m_root / "program" / "shapes" / "GenericBlack.bmp");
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
    // Outline and box highlights, the buttons in the three colour sets, with
    // every slot of every state a colour and contrast of its own.
    for (CDvdMenu* menu : {main, second}) {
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
