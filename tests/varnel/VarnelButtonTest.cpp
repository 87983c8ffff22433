/*
 * Checks buttons added to a menu PGC: how they are named, how their state is packed into the
 * record, and how the selected and activated marks move between them. Command targets are held as
 * references and turned into numbers when WriteRecord runs, which is why a setter can succeed and
 * the later write still report failure.
 */
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelMenuDomain.h"
#include "varnel/VarnelPgc.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct MenuFixture {
    // Must stay declared before pgc: members are initialised in declaration order and pgc's
    // initialiser calls into the domain.
    VarnelMenuDomain domain{false};
    VarnelPgc* pgc = domain.GetLangUnit("en")->AddPgc(3);
};

} // namespace

TEST(VarnelButtonTest, UnnamedButtonsAreNumbered)
{
    MenuFixture f;
    VarnelButton* a = f.pgc->AddButton(nullptr);
    VarnelButton* named = f.pgc->AddButton("Play");
    VarnelButton* b = f.pgc->AddButton("");
    ASSERT_EQ(a->GetName().rfind("__BTN_", 0), 0u);
    const int n = std::stoi(a->GetName().substr(6));
    // The named button in between uses up no number, and an empty name is treated like null.
    EXPECT_EQ(b->GetName(), "__BTN_" + std::to_string(n + 1));
    EXPECT_EQ(named->GetName(), "Play");
    EXPECT_EQ(a->GetCommand()->GetDomain(), 2);
    EXPECT_EQ(a->GetCommand()->GetPlace(), VarnelCommand::PLACE_BUTTON);
}

TEST(VarnelButtonTest, RecordBytes)
{
    MenuFixture f;
    VarnelButton* up = f.pgc->AddButton("up");
    VarnelButton* b = f.pgc->AddButton("b");
    f.pgc->AddButton("right");
    b->SetRect(100, 50, 200, 40, 0);
    b->SetRect(1000, 1000, 30, 30, 1);
    ASSERT_TRUE(b->SetColourSet(2));
    EXPECT_FALSE(b->SetColourSet(4));
    EXPECT_EQ(b->GetColourSet(), 2);
    b->SetAutoAction(true);
    b->SetNeighbour(VarnelButton::UP, "up");
    b->SetNeighbour(VarnelButton::DOWN, "nobody");
    b->SetNeighbour(VarnelButton::RIGHT, "right");
    ASSERT_TRUE(b->GetCommand()->SetButton(2, 3 * 1024));
    std::uint8_t rec[VarnelButton::RECORD_SIZE];
    EXPECT_TRUE(b->WriteRecord(rec, 0));
    // X 100 to 300 with colour set 2 packs as 86 41 2C: two colour bits, then two 10-bit
    // positions. Y 50 to 90 follows with the auto-action bit as 43 20 5A. The neighbours are up,
    // down, left, right, counted from 1; the unknown name gives 00. The last eight bytes are the
    // command.
    EXPECT_EQ(ToHex(rec, 18), "86 41 2C 43 20 5A 01 00 00 03 56 00 00 00 0C 00 00 00");
    // Ends past 1023 wrap within their 10 bits.
    EXPECT_TRUE(b->WriteRecord(rec, 1));
    EXPECT_EQ(ToHex(rec, 6), "BE 80 06 7E 80 06");
    EXPECT_EQ(up->FindByName("right")->Index(), 2);

    // A command that cannot be resolved leaves a no-operation in the record.
    std::unique_ptr<VarnelPgc> stray(VarnelPgc::Create(0, f.domain.GetFirstLangUnit()));
    ASSERT_TRUE(b->GetCommand()->SetLinkPgc(stray.get()));
    EXPECT_FALSE(b->WriteRecord(rec, 0));
    EXPECT_EQ(ToHex(rec + 10, 8), "00 00 00 00 00 00 00 00");
}

TEST(VarnelButtonTest, SelectionMarksMove)
{
    MenuFixture f;
    VarnelButton* a = f.pgc->AddButton("a");
    VarnelButton* b = f.pgc->AddButton("b");
    EXPECT_EQ(a->FindSelected(), nullptr);
    a->SetSelected(true);
    b->SetActivated(true);
    EXPECT_EQ(b->FindSelected(), a);
    b->SetSelected(true);
    EXPECT_EQ(a->FindSelected(), b);
    EXPECT_EQ(a->FindActivated(), b);
    // Clearing the mark does not hand it back to the button that had it before.
    b->SetSelected(false);
    EXPECT_EQ(a->FindSelected(), nullptr);
    a->SetGroupCount(3);
    a->SetGroupType(2, 1);
    EXPECT_EQ(a->GetGroupCount(), 3);
    EXPECT_EQ(a->GetGroupType(2), 1);
    EXPECT_EQ(a->GetGroupType(3), 0);
}
