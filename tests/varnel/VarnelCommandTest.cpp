/*
 * Checks the eight command bytes that VarnelCommand produces in each of its domains: 0 for first
 * play, 1 for the manager's menus, 2 for title-set menus and 3 for titles. Commands are filled in
 * two ways. The Encode functions and the register setters take plain numbers and refuse bad ones
 * at once, while the SetLink and SetJump functions take model objects whose numbers are worked out
 * again whenever GetBytes is called. The later tests therefore change the model after setting a
 * command and read the same command again.
 */
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelMenuDomain.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Turns a failed GetBytes into the word "unresolved", so one string comparison covers both the
// bytes and the failure, and the unfilled buffer is never printed.
std::string BytesOf(const VarnelCommand& cmd)
{
    std::uint8_t b[8];
    if (!cmd.GetBytes(b))
        return "unresolved";
    return ToHex(b, 8);
}

// Fills the condition used by the table. Kind 2 compares the general register with an immediate
// value and kind 1 with a system register. The rows show the compare codes 1 for equal, 2 for not
// equal, 3 for at least and 6 for less; the command carries the code plus one, so 3 appears as the
// 4 in C2, whose top bit marks the immediate.
VarnelCondition Cond(int kind, int reg, int value, int compare)
{
    return VarnelCondition{0, kind, reg, value, compare};
}

struct RawRow {
    const char* name;
    int domain;
    // Makes one call on a fresh command and returns its answer. A condition created inside such a
    // lambda is gone before the bytes are read, so the encoder has to take over its values during
    // the call and must not keep the pointer.
    std::function<bool(VarnelCommand&)> set;
    bool accepted;
    const char* bytes; // after the call; refusals keep the previous (no-op) content
};

} // namespace

// Covers the numeric interface, with accepted values next to refused ones at the limits, such as
// PGC 999 and 1000 or button 36 and 37. The same call can give another command in another domain:
// EncodeJumpTitle(3) starts 30 03 in a title-set menu and 30 02 in the manager's menus.
// EncodeJumpMenu writes a JumpSS (30 06) outside titles and a CallSS (30 08) inside them, where
// its second argument is the cell to resume at instead of a title set.
TEST(VarnelCommandTest, RawEncodersAndSetters)
{
    // In the LinkPGCN row this becomes 20 A4 00 0D 00 05 00 01: A is the immediate bit plus the
    // code for equal, 0D the register, 00 05 the value and 00 01 the PGC.
    const VarnelCondition gprm13IsFive = Cond(2, 13, 5, 1);
    // Link kind 4 selects a numbered link action. Number 12 is the resume action and comes out as
    // 10 hex in the last byte, so the number is mapped and not copied.
    const VarnelLinkPart resume{4, 12, 0, nullptr, nullptr};
    // Link kind 0 names a PGC by number. When a condition is given as well, the condition takes
    // the shared bytes: that row has A0 in byte 1 instead of 04. Its final 00 05 cannot tell the
    // two apart, because the compared value and the PGC number are both 5.
    const VarnelLinkPart pgcn5{0, 5, 0, nullptr, nullptr};
    // Program, chapter and cell links share their last two bytes with a button number in the top
    // six bits: button 36 with cell 4 is 36 * 1024 + 4, or 90 04. Chapters of JumpVTS_PTT fill two
    // bytes, so 300 is 01 2C. System registers are marked by adding 80 hex, so SPRM23 reads 97. In
    // menu jumps the low half of the menu byte is the menu type plus one: type 2 gives 83 and type
    // 6 gives 87.
    const RawRow rows[] = {
        {"new command is a no-op", 1, [](VarnelCommand&) { return true; }, true, "00 00 00 00 00 00 00 00"},
        {"LinkPGCN 999", 1, [](VarnelCommand& c) { return c.EncodeLinkPgcn(999); }, true, "20 04 00 00 00 00 03 E7"},
        {"LinkPGCN 1000", 1, [](VarnelCommand& c) { return c.EncodeLinkPgcn(1000); }, false, "00 00 00 00 00 00 00 00"},
        {"LinkPGCN 0", 1, [](VarnelCommand& c) { return c.EncodeLinkPgcn(0); }, false, "00 00 00 00 00 00 00 00"},
        {"LinkPGCN in first play", 0, [](VarnelCommand& c) { return c.EncodeLinkPgcn(1); }, false, "00 00 00 00 00 00 00 00"},
        {"LinkPGCN if GPRM13 == 5", 2, [&](VarnelCommand& c) { return c.EncodeLinkPgcn(1, &gprm13IsFive); }, true, "20 A4 00 0D 00 05 00 01"},
        {"LinkPGCN if GPRM1 < SPRM8", 2, [](VarnelCommand& c) { auto k = Cond(1, 1, 8, 6); return c.EncodeLinkPgcn(2, &k); }, true, "20 74 00 01 00 88 00 02"},
        {"LinkPGN 3 button 1", 2, [](VarnelCommand& c) { return c.EncodeLinkPgn(3, 1); }, true, "20 06 00 00 00 00 04 03"},
        {"LinkCN 4 button 36", 3, [](VarnelCommand& c) { return c.EncodeLinkCn(4, 36); }, true, "20 07 00 00 00 00 90 04"},
        {"LinkCN button 37", 3, [](VarnelCommand& c) { return c.EncodeLinkCn(4, 37); }, false, "00 00 00 00 00 00 00 00"},
        {"LinkPGN 256", 3, [](VarnelCommand& c) { return c.EncodeLinkPgn(256, 0); }, false, "00 00 00 00 00 00 00 00"},
        {"LinkPTTN 5 button 2", 3, [](VarnelCommand& c) { return c.EncodeLinkPttn(5, 2); }, true, "20 05 00 00 00 00 08 05"},
        {"LinkPTTN outside titles", 2, [](VarnelCommand& c) { return c.EncodeLinkPttn(5, 0); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpVTS_TT 3 from a title-set menu", 2, [](VarnelCommand& c) { return c.EncodeJumpTitle(3); }, true, "30 03 00 00 00 03 00 00"},
        {"JumpTT 3 from the manager's menus", 1, [](VarnelCommand& c) { return c.EncodeJumpTitle(3); }, true, "30 02 00 00 00 03 00 00"},
        {"JumpTT 100", 1, [](VarnelCommand& c) { return c.EncodeJumpTitle(100); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpTT if GPRM2 >= 7", 0, [](VarnelCommand& c) { auto k = Cond(2, 2, 7, 3); return c.EncodeJumpTitle(1, &k); }, true, "30 C2 00 00 00 01 02 07"},
        {"jump condition immediate 16", 0, [](VarnelCommand& c) { auto k = Cond(2, 2, 16, 3); return c.EncodeJumpTitle(1, &k); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpVTS_PTT 2:300", 3, [](VarnelCommand& c) { return c.EncodeJumpChapter(2, 300); }, true, "30 05 01 2C 00 02 00 00"},
        {"JumpVTS_PTT from manager menus", 1, [](VarnelCommand& c) { return c.EncodeJumpChapter(2, 3); }, false, "00 00 00 00 00 00 00 00"},
        {"SetGPRM mov 15 to 8", 3, [](VarnelCommand& c) { return c.SetGprm(8, 0, 2, 15); }, true, "71 00 00 08 00 0F 00 00"},
        {"SetGPRM mov SPRM23", 3, [](VarnelCommand& c) { return c.SetGprm(2, 0, 1, 23); }, true, "61 00 00 02 00 97 00 00"},
        {"SetGPRM mov SPRM24", 3, [](VarnelCommand& c) { return c.SetGprm(2, 0, 1, 24); }, false, "00 00 00 00 00 00 00 00"},
        {"SetGPRM and SPRM4", 3, [](VarnelCommand& c) { return c.SetGprm(2, 8, 1, 4); }, true, "69 00 00 02 00 84 00 00"},
        {"SetGPRM add SPRM", 3, [](VarnelCommand& c) { return c.SetGprm(2, 2, 1, 4); }, false, "00 00 00 00 00 00 00 00"},
        {"SetGPRM swap immediate", 3, [](VarnelCommand& c) { return c.SetGprm(2, 1, 2, 4); }, false, "00 00 00 00 00 00 00 00"},
        {"SetGPRM register 16", 3, [](VarnelCommand& c) { return c.SetGprm(16, 0, 2, 4); }, false, "00 00 00 00 00 00 00 00"},
        {"SetGPRM add GPRM3 if GPRM1 != 300", 1, [](VarnelCommand& c) { auto k = Cond(2, 1, 300, 2); return c.SetGprm(0, 2, 0, 3, &k); }, true, "63 B0 01 00 00 03 01 2C"},
        {"SetGPRM with RSM link", 3, [&](VarnelCommand& c) { return c.SetGprm(1, 0, 2, 7, nullptr, &resume); }, true, "71 01 00 01 00 07 00 10"},
        {"SetGPRM with LinkPGCN 5", 2, [&](VarnelCommand& c) { return c.SetGprm(1, 0, 2, 7, nullptr, &pgcn5); }, true, "71 04 00 01 00 07 00 05"},
        {"condition wins over link", 2, [&](VarnelCommand& c) { return c.SetGprm(1, 0, 2, 7, &gprm13IsFive, &pgcn5); }, true, "71 A0 0D 01 00 07 00 05"},
        {"SetSTN audio 8 subpicture 9 from registers", 3, [](VarnelCommand& c) { return c.SetStreams(0, 8, 9, -1); }, true, "41 00 00 88 89 00 00 00"},
        {"SetSTN immediates", 2, [](VarnelCommand& c) { return c.SetStreams(2, 15, 62, 9); }, true, "51 00 00 8F BE 89 00 00"},
        {"SetSTN audio 8 immediate", 3, [](VarnelCommand& c) { return c.SetStreams(2, 8, -1, -1); }, false, "00 00 00 00 00 00 00 00"},
        {"SetSTN from system registers", 3, [](VarnelCommand& c) { return c.SetStreams(1, 1, -1, -1); }, false, "00 00 00 00 00 00 00 00"},
        {"SetSTN in manager menus", 1, [](VarnelCommand& c) { return c.SetStreams(2, 1, -1, -1); }, false, "00 00 00 00 00 00 00 00"},
        {"SetHL_BTNN 3", 1, [](VarnelCommand& c) { return c.SetButton(2, 3 * 1024); }, true, "56 00 00 00 0C 00 00 00"},
        {"SetHL_BTNN from SPRM", 1, [](VarnelCommand& c) { return c.SetButton(1, 8); }, true, "46 00 00 00 00 88 00 00"},
        // JumpSS and CallSS forms.
        {"JumpSS first play", 1, [](VarnelCommand& c) { return c.EncodeJumpMenu(0, 0, 0); }, true, "30 06 00 00 00 00 00 00"},
        {"JumpSS first play from first play", 0, [](VarnelCommand& c) { return c.EncodeJumpMenu(0, 0, 0); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpSS VMGM title menu", 0, [](VarnelCommand& c) { return c.EncodeJumpMenu(1, 0, 0); }, true, "30 06 00 00 00 42 00 00"},
        {"JumpSS VMGM title menu inside it", 1, [](VarnelCommand& c) { return c.EncodeJumpMenu(1, 0, 0); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpSS VTSM root of 2:1", 1, [](VarnelCommand& c) { return c.EncodeJumpMenu(2, 2, 1); }, true, "30 06 00 01 02 83 00 00"},
        {"JumpSS VTSM chapter menu of 4:5", 0, [](VarnelCommand& c) { return c.EncodeJumpMenu(6, 4, 5); }, true, "30 06 00 05 04 87 00 00"},
        {"JumpSS VTSM title set 100", 1, [](VarnelCommand& c) { return c.EncodeJumpMenu(2, 100, 1); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpSS VTSM from a title-set menu", 2, [](VarnelCommand& c) { return c.EncodeJumpMenu(3, 1, 1); }, false, "00 00 00 00 00 00 00 00"},
        {"JumpSS VMGM PGC 5", 2, [](VarnelCommand& c) { return c.EncodeJumpMenu(7, 0, 5); }, true, "30 06 00 05 00 C0 00 00"},
        {"JumpSS VMGM PGC inside it", 1, [](VarnelCommand& c) { return c.EncodeJumpMenu(7, 0, 5); }, false, "00 00 00 00 00 00 00 00"},
        {"CallSS root resuming cell 3", 3, [](VarnelCommand& c) { return c.EncodeJumpMenu(2, 3, 0); }, true, "30 08 00 00 03 83 00 00"},
        {"CallSS VMGM title menu", 3, [](VarnelCommand& c) { return c.EncodeJumpMenu(1, 0, 0); }, true, "30 08 00 00 00 42 00 00"},
        {"CallSS VMGM PGC 2 resuming cell 1", 3, [](VarnelCommand& c) { return c.EncodeJumpMenu(7, 1, 2); }, true, "30 08 00 02 01 C0 00 00"},
        {"menu type 8", 3, [](VarnelCommand& c) { return c.EncodeJumpMenu(8, 1, 1); }, false, "00 00 00 00 00 00 00 00"},
    };
    for (const RawRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new command for each row keeps rows independent, and its no-op content is what a
        // refused row must still show.
        std::unique_ptr<VarnelCommand> cmd(VarnelCommand::Create(row.domain, VarnelCommand::PLACE_PRE));
        EXPECT_EQ(row.set(*cmd), row.accepted);
        EXPECT_EQ(BytesOf(*cmd), row.bytes);
    }
}

// The table starts from no-ops and cannot tell kept content from cleared content. Here the command
// holds a real instruction before the refusals.
TEST(VarnelCommandTest, RefusalKeepsThePreviousContent)
{
    std::unique_ptr<VarnelCommand> cmd(VarnelCommand::Create(3, VarnelCommand::PLACE_POST));
    ASSERT_TRUE(cmd->SetGprm(8, 0, 2, 15));
    // Register 16 is one past the last general register, so the jump below must fail because of
    // its condition.
    const VarnelCondition bad = Cond(2, 16, 1, 1);
    EXPECT_FALSE(cmd->EncodeLinkPgcn(0));
    EXPECT_FALSE(cmd->EncodeJumpTitle(1, &bad));
    EXPECT_FALSE(cmd->SetLinkPgc(nullptr));
    EXPECT_EQ(BytesOf(*cmd), "71 00 00 08 00 0F 00 00");
    // A refused SetLinkPgc must not switch the kind either, or later reads would try to resolve a
    // target that was never set.
    EXPECT_EQ(cmd->GetKind(), VarnelCommand::KIND_RAW);
    const std::uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // SetRaw takes any eight bytes as they are, without the range or domain checks of the
    // encoders.
    cmd->SetRaw(raw);
    EXPECT_EQ(BytesOf(*cmd), "01 02 03 04 05 06 07 08");
}

namespace {

// Two title sets (two titles and one title), each title with one PGC over its own cells,
// and a video manager menu domain with two language units.
struct DiscModel {
    VarnelTitleSet* ts1 = new VarnelTitleSet;
    VarnelTitleSet* ts2 = new VarnelTitleSet;
    VarnelMenuDomain vmg{true};
    VarnelLangUnit* titles[3] = {};
    VarnelPgc* titlePgc[3] = {};
    VarnelVob* vob = nullptr;
    VarnelCell* cells[3] = {};

    DiscModel()
    {
        // Linking the sets gives disc-wide title numbers 1 and 2 to the first set and 3 to the
        // second. It also lets the destructor free both by deleting the chain from ts1.
        ts1->Append(ts2);
        titles[0] = ts1->AddTitle();
        titles[1] = ts1->AddTitle();
        titles[2] = ts2->AddTitle();
        for (int i = 0; i < 3; ++i)
            titlePgc[i] = titles[i]->AddPgc(2);
        vob = ts1->AddVob("title.vob");
        // The VOB already has a first cell, so the two AddCell calls make three in all. That first
        // cell counts as a program and a chapter in the number tests.
        cells[0] = vob->GetCells();
        cells[1] = vob->AddCell(0, 10.0); // neither program nor chapter
        cells[2] = vob->AddCell(3, 20.0);
        // Passing true also adds the cells that follow cells[0], so this PGC lists all three. The
        // other two PGCs receive none, and the tests use titlePgc[0] as a PGC that does not list
        // the cell.
        titlePgc[1]->AddCells(cells[0], true);
    }
    ~DiscModel() { VarnelNode::DeleteChain(ts1); }
};

} // namespace

TEST(VarnelCommandTest, DeferredTargetsResolveOnEveryRead)
{
    DiscModel m;
    // Titles: the disc-wide number in the manager's domains, the number in the title set
    // inside title sets.
    std::unique_ptr<VarnelCommand> vmgJump(VarnelCommand::Create(1, VarnelCommand::PLACE_BUTTON));
    ASSERT_TRUE(vmgJump->SetJumpTitle(m.titles[2]));
    // The target is the first title of its own set but the third on the disc, and a command in
    // domain 1 must carry the 3.
    EXPECT_EQ(BytesOf(*vmgJump), "30 02 00 00 00 03 00 00");
    std::unique_ptr<VarnelCommand> vtsJump(VarnelCommand::Create(2, VarnelCommand::PLACE_BUTTON));
    ASSERT_TRUE(vtsJump->SetJumpTitle(m.titles[1]));
    EXPECT_EQ(BytesOf(*vtsJump), "30 03 00 00 00 02 00 00");
    EXPECT_FALSE(vtsJump->SetJumpTitle(nullptr));

    // A title added to the first title set moves the second set's title to number 4.
    m.ts1->AddTitle();
    EXPECT_EQ(BytesOf(*vmgJump), "30 02 00 00 00 04 00 00");
    // Reading the bytes does not freeze the command into raw form; it stays a reference to the
    // title, which must therefore outlive it.
    EXPECT_EQ(vmgJump->GetKind(), VarnelCommand::KIND_JUMP_TITLE);

    // PGC numbers count across the units of a domain.
    VarnelLangUnit* en = m.vmg.GetLangUnit("en");
    VarnelLangUnit* de = m.vmg.GetLangUnit("de");
    en->AddPgc(2);
    VarnelPgc* target = de->AddPgc(0);
    std::unique_ptr<VarnelCommand> link(VarnelCommand::Create(1, VarnelCommand::PLACE_POST));
    ASSERT_TRUE(link->SetLinkPgc(target));
    // The target is the first PGC of its unit, but the single PGC of "en" is counted before it. A
    // further PGC in "en" then moves it from 2 to 3.
    EXPECT_EQ(BytesOf(*link), "20 04 00 00 00 00 00 02");
    en->AddPgc(0);
    EXPECT_EQ(BytesOf(*link), "20 04 00 00 00 00 00 03");

    // A PGC in no list cannot be numbered; the output stays untouched.
    std::unique_ptr<VarnelPgc> stray(VarnelPgc::Create(0, de));
    ASSERT_TRUE(link->SetLinkPgc(stray.get()));
    // The fill value makes even a partly written result visible when GetBytes fails.
    std::uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(link->GetBytes(out));
    EXPECT_EQ(ToHex(out, 8), "EE EE EE EE EE EE EE EE");

    std::unique_ptr<VarnelCommand> fromFirstPlay(VarnelCommand::Create(0, VarnelCommand::PLACE_PRE));
    // First play has no PGC links, so this is refused when set, although the target itself could
    // be numbered.
    EXPECT_FALSE(fromFirstPlay->SetLinkPgc(target));
}

TEST(VarnelCommandTest, ChapterProgramAndCellNumbers)
{
    DiscModel m;
    VarnelPgc* pgc = m.titlePgc[1];
    EXPECT_EQ(VarnelCommand::CellNumber(pgc, m.cells[2]), 3);
    EXPECT_EQ(VarnelCommand::CellNumber(m.titlePgc[0], m.cells[2]), 0);
    // Chapters are counted over flagged cells: cells[0] is 1, cells[1] is skipped and cells[2] is
    // 2, while its plain cell number is 3.
    EXPECT_EQ(VarnelCommand::ChapterNumber(pgc, m.cells[2]), 2);
    EXPECT_EQ(VarnelCommand::ChapterNumber(pgc, m.cells[1]), 0); // not a chapter cell
    EXPECT_EQ(VarnelCommand::ProgramNumber(pgc, m.cells[2]), 2);

    std::unique_ptr<VarnelCommand> link(VarnelCommand::Create(3, VarnelCommand::PLACE_CELL));
    ASSERT_TRUE(link->SetLinkChapter(pgc, m.cells[2], 1));
    // Button 1 in the top six bits and chapter 2 below them: 1024 + 2 is 04 02.
    EXPECT_EQ(BytesOf(*link), "20 05 00 00 00 00 04 02");
    m.titles[1]->SetEveryCellChapter(true);
    // With every cell a chapter, the same cell becomes chapter 3, and the command follows without
    // being set again.
    EXPECT_EQ(BytesOf(*link), "20 05 00 00 00 00 04 03");
    EXPECT_FALSE(link->SetLinkChapter(pgc, m.cells[1], 0)); // not a chapter
    EXPECT_FALSE(link->SetLinkChapter(m.titlePgc[0], m.cells[2], 0)); // not listed there
    std::unique_ptr<VarnelCommand> menuLink(VarnelCommand::Create(2, VarnelCommand::PLACE_CELL));
    EXPECT_FALSE(menuLink->SetLinkChapter(pgc, m.cells[2], 0));

    std::unique_ptr<VarnelCommand> jump(VarnelCommand::Create(2, VarnelCommand::PLACE_BUTTON));
    ASSERT_TRUE(jump->SetJumpChapter(pgc, m.cells[2]));
    // The chapter comes first as 00 03, then the number of the title within its set as 00 02.
    EXPECT_EQ(BytesOf(*jump), "30 05 00 03 00 02 00 00");
    std::unique_ptr<VarnelCommand> vmgJump(VarnelCommand::Create(1, VarnelCommand::PLACE_BUTTON));
    EXPECT_FALSE(vmgJump->SetJumpChapter(pgc, m.cells[2]));

    // A set command whose link names a cell by its place in a chain.
    const VarnelLinkPart toCell{2, 0, 0, pgc, m.cells[2]};
    std::unique_ptr<VarnelCommand> set(VarnelCommand::Create(3, VarnelCommand::PLACE_POST));
    ASSERT_TRUE(set->SetGprm(0, 0, 2, 1, nullptr, &toCell));
    EXPECT_EQ(set->GetKind(), VarnelCommand::KIND_LINK_PART);
    EXPECT_EQ(BytesOf(*set), "71 07 00 00 00 01 00 03");
    const VarnelLinkPart toStray{1, 0, 0, m.titlePgc[0], m.cells[2]};
    // Unlike SetLinkChapter, a link part is not checked against its PGC when set; a cell the PGC
    // does not list shows up when the bytes are read.
    ASSERT_TRUE(set->SetGprm(0, 0, 2, 1, nullptr, &toStray));
    EXPECT_EQ(BytesOf(*set), "unresolved");
}

TEST(VarnelCommandTest, DeferredMenuJumps)
{
    DiscModel m;
    VarnelLangUnit* unit = m.vmg.GetLangUnit(nullptr);
    unit->AddPgc(2);
    VarnelPgc* vmgPgc = unit->AddPgc(0);

    std::unique_ptr<VarnelCommand> root(VarnelCommand::Create(1, VarnelCommand::PLACE_BUTTON));
    ASSERT_TRUE(root->SetJumpMenu(2, m.ts2, nullptr, nullptr, nullptr));
    // Title set 2 is worked out from the pointer, and title 1 is filled in because the caller has
    // no argument for it.
    EXPECT_EQ(BytesOf(*root), "30 06 00 01 02 83 00 00");
    ASSERT_TRUE(root->SetJumpMenu(2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(BytesOf(*root), "unresolved"); // a title-set menu needs its title set

    std::unique_ptr<VarnelCommand> back(VarnelCommand::Create(2, VarnelCommand::PLACE_POST));
    ASSERT_TRUE(back->SetJumpMenu(7, nullptr, nullptr, nullptr, vmgPgc));
    // vmgPgc was added second, hence PGC number 2.
    EXPECT_EQ(BytesOf(*back), "30 06 00 02 00 C0 00 00");
    EXPECT_FALSE(back->SetJumpMenu(2, m.ts1, nullptr, nullptr, nullptr)); // refused in VTS menus

    std::unique_ptr<VarnelCommand> call(VarnelCommand::Create(3, VarnelCommand::PLACE_CELL));
    ASSERT_TRUE(call->SetJumpMenu(2, nullptr, m.titlePgc[1], m.cells[2], nullptr));
    // In titles the PGC and cell give the resume position: the cell is third in its PGC, so byte 4
    // is 03.
    EXPECT_EQ(BytesOf(*call), "30 08 00 00 03 83 00 00");
    // The resume cell is checked when set, so a PGC that does not list it is refused here and not
    // at the read.
    EXPECT_FALSE(call->SetJumpMenu(2, nullptr, m.titlePgc[0], m.cells[2], nullptr));
    ASSERT_TRUE(call->SetJumpMenu(1, nullptr, nullptr, nullptr, nullptr));
    // With no resume cell named, cell 1 is written, whereas the numeric encoder writes the 0 it is
    // given.
    EXPECT_EQ(BytesOf(*call), "30 08 00 00 01 42 00 00");
}
