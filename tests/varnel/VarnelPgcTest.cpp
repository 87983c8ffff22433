/*
 * Checks the bytes a program chain writes: the 236-byte header, then commands, program map, cell
 * playback table and cell position table, with their offsets held in the header. Most cases build
 * a title set through TitleFixture, list cells or commands on its chain, and compare the output of
 * Record with hex text. The rest cover what the chain answers about its cells, how a source keeps
 * cells in time order, and the limits at which writing is refused.
 */
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A title of one title set whose single PGC plays cells of one stream source.
struct TitleFixture {
    // The members are initialised in the order they are declared and each uses one above it, so ts
    // must stay first and title must stay before pgc.
    VarnelTitleSet ts;
    VarnelLangUnit* title = ts.AddTitle();
    VarnelPgc* pgc = title->AddPgc(2);
    VarnelVob* vob = ts.AddVob("t.vob");

    VarnelCell* Cell(double start, std::uint32_t seconds10, int flags = 3)
    {
        // A source already has a cell at time 0, so that one is returned and the flags are
        // ignored; other times add a new cell.
        VarnelCell* c = start == 0.0 ? vob->GetCells() : vob->AddCell(flags, start);
        // Durations are in 90 kHz ticks, 9000 to a tenth: 25 gives 225000, or 2.5 s.
        c->m_duration = seconds10 * 9000; // tenths of a second
        return c;
    }
};

std::vector<std::uint8_t> Record(const VarnelPgc& pgc, bool ntsc = false, bool allPrograms = false,
                                 bool single = false, int* unresolved = nullptr)
{
    VarnelSectorBuffer buf;
    // A failed write is reported without stopping the test, so callers that index into the result
    // check its size or rely on the header being there.
    EXPECT_EQ(pgc.Write(buf, allPrograms, ntsc, single, unresolved), VARNEL_OK);
    return std::vector<std::uint8_t>(buf.GetData(), buf.GetData() + buf.GetLength());
}

} // namespace

TEST(VarnelPgcTest, EmptyChainIsTheBareHeader)
{
    std::unique_ptr<VarnelPgc> pgc(VarnelPgc::Create(0, nullptr));
    auto r = Record(*pgc);
    ASSERT_EQ(r.size(), 236u);
    for (int i = 0; i < 164; ++i) // the zero playback time still carries the 25 fps flag
        ASSERT_EQ(r[i], i == 7 ? 0x40 : 0) << i;
    // The palette of 16 four-byte entries starts at 164 and ends at 228, where the four two-byte
    // section offsets begin. They stay zero while the sections are absent.
    EXPECT_EQ(ToHex(&r[164], 8), "00 EB 80 80 00 10 80 80"); // white, black
    EXPECT_EQ(ToHex(&r[228], 8), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(pgc->GetNumber(), 1); // no owner: its place in its own chain
}

TEST(VarnelPgcTest, SectionsFollowTheHeaderInOrder)
{
    TitleFixture f;
    VarnelCell* c = f.Cell(0.0, 25);
    c->m_firstVobuStart = 10;
    c->m_lastVobuStart = 20;
    c->m_lastVobuEnd = 29;
    f.pgc->AddCells(c, false);
    ASSERT_TRUE(f.pgc->AddPreCommand()->SetGprm(0, 0, 2, 1));
    auto r = Record(*f.pgc);
    // 236 header + 16 commands (8 for the table's header, 8 for one command) + 2 program map + 24
    // cell playback + 4 cell position = 282.
    ASSERT_EQ(r.size(), 282u);
    EXPECT_EQ(r[2], 1); // programs
    EXPECT_EQ(r[3], 1); // cells
    EXPECT_EQ(ToHex(&r[228], 8), "00 EC 00 FC 00 FE 01 16"); // 236, 252, 254, 278
    // The end field is the offset of the table's last byte, so 16 bytes give 15.
    EXPECT_EQ(ToHex(&r[236], 8), "00 01 00 00 00 00 00 0F"); // 1 pre, 0 post, 0 cell, end 15
    EXPECT_EQ(ToHex(&r[244], 8), "71 00 00 00 00 01 00 00");
    EXPECT_EQ(ToHex(&r[252], 2), "01 00"); // program map, padded
    // Category, playback time, first VOBU start 10, a zero field, last VOBU start 20 and last VOBU
    // end 29. The time is 2 s and 13 frames, with the 25 fps flag 40 added to BCD 13 to make 53.
    EXPECT_EQ(ToHex(&r[254], 24),
              "02 00 00 00 00 00 02 53 00 00 00 0A 00 00 00 00 00 00 00 14 00 00 00 1D");
    EXPECT_EQ(ToHex(&r[278], 4), "00 01 00 01");
}

TEST(VarnelPgcTest, PlaybackTimesCarryTheFrameRate)
{
    struct Row {
        const char* name;
        bool ntsc;
        const char* time;
    };
    // 2.5 s is 2 s and 15 frames in NTSC, where flag C0 makes D5, and 2 s and 13 frames in PAL,
    // where flag 40 makes 53.
    for (const Row& row : {Row{"NTSC", true, "00 00 02 D5"}, Row{"PAL", false, "00 00 02 53"}}) {
        SCOPED_TRACE(row.name);
        TitleFixture f;
        f.pgc->AddCells(f.Cell(0.0, 25), false);
        auto r = Record(*f.pgc, row.ntsc);
        EXPECT_EQ(ToHex(&r[4], 4), row.time);
        // Without commands the padded program map sits at 236, the cell table at 238, and the time
        // four bytes into its record.
        EXPECT_EQ(ToHex(&r[236 + 2 + 4], 4), row.time); // the cell's own playback time
    }
}

TEST(VarnelPgcTest, CommandLimit)
{
    TitleFixture f;
    for (int i = 0; i < 128; ++i)
        f.pgc->AddPostCommand();
    EXPECT_EQ(f.pgc->GetCommandCount(), 128);
    VarnelSectorBuffer buf;
    EXPECT_EQ(f.pgc->Write(buf, false, false, false), VARNEL_OK);
    // No cells are listed, so neither map nor cell tables follow the commands.
    EXPECT_EQ(buf.GetLength(), 236u + 8 + 128 * 8);
    // Asking for a cell's command creates it. Pre, post and cell commands share one limit, so this
    // one is the 129th.
    f.pgc->GetCellCommand(f.vob->GetCells());
    VarnelSectorBuffer again;
    EXPECT_EQ(f.pgc->Write(again, false, false, false), VARNEL_CMD_TOO_MANY);
}

TEST(VarnelPgcTest, UnresolvedCommandsAreWrittenAsNoOperations)
{
    TitleFixture f;
    // The chain names the title as its owner but was never added to it, so it has no number that a
    // link could carry.
    std::unique_ptr<VarnelPgc> stray(VarnelPgc::Create(2, f.title)); // in no list
    ASSERT_TRUE(f.pgc->AddPreCommand()->SetLinkPgc(stray.get()));
    ASSERT_TRUE(f.pgc->AddPreCommand()->SetLinkPgc(f.pgc));
    int unresolved = 0;
    auto r = Record(*f.pgc, false, false, false, &unresolved);
    EXPECT_EQ(unresolved, 1);
    // The failed command keeps its place as eight zero bytes, so the numbers of the commands after
    // it do not shift. The second links to chain 1.
    EXPECT_EQ(ToHex(&r[244], 16), "00 00 00 00 00 00 00 00 20 04 00 00 00 00 00 01");
}

TEST(VarnelPgcTest, CellTablesFollowTheProgramList)
{
    TitleFixture f;
    VarnelCell* a = f.Cell(0.0, 10);
    // Flag 1 makes a cell a program and flag 2 a chapter, so the cells here cover both, neither,
    // and each alone.
    VarnelCell* b = f.Cell(1.0, 10, 0); // not a program
    VarnelCell* c = f.Cell(2.0, 10, 1);
    c->SetStillTime(5);
    VarnelCell* d = f.Cell(3.0, 10, 2);
    VarnelTitleSet other;
    other.AddVob("a.vob");
    VarnelCell* e = other.AddVob("b.vob")->GetCells(); // the second source of its set
    // With true, the cells after a in its source are listed too, giving a, b, c and d; e is then
    // added alone from the other set.
    f.pgc->AddCells(a, true);
    f.pgc->AddCells(e, false);
    // Cell commands made out of playback order still get the numbers of the written order.
    ASSERT_TRUE(f.pgc->GetCellCommand(d)->EncodeLinkCn(1, 0));
    ASSERT_TRUE(f.pgc->GetCellCommand(b)->EncodeLinkCn(2, 0));
    // Asking again must find the command made earlier and not add a second one.
    EXPECT_EQ(f.pgc->GetCellCommand(d), f.pgc->FindCellCommand(d));

    auto r = Record(*f.pgc);
    EXPECT_EQ(r[2], 3); // a, c and e start programs; d is only a chapter
    EXPECT_EQ(r[3], 5);
    const int cmds = Be(&r[228], 2);
    // No pre or post commands, two cell commands, and a last byte at 8 + 2 * 8 - 1 = 23.
    EXPECT_EQ(ToHex(&r[cmds], 8), "00 00 00 00 00 02 00 17");
    EXPECT_EQ(ToHex(&r[cmds + 8], 8), "20 07 00 00 00 00 00 02");  // b's command first
    EXPECT_EQ(ToHex(&r[cmds + 16], 8), "20 07 00 00 00 00 00 01"); // then d's
    const int map = Be(&r[230], 2);
    // The map holds the number of the first cell of each program, 1, 3 and 5, and a zero to reach
    // an even length.
    EXPECT_EQ(ToHex(&r[map], 4), "01 03 05 00");
    const int playback = Be(&r[232], 2);
    const char* const categories[] = {
        "02 00 00 00", // a: first cell, discontinuity
        "08 00 00 01", // b: seamless after a, command 1
        "00 00 05 00", // c: after b, which has a command; still 5 s
        "00 00 00 02", // d: after c, which has a still time; command 2
        "02 00 00 00", // e: after d, which has a command; another source
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ToHex(&r[playback + 24 * i], 4), categories[i]) << i;
    const int position = Be(&r[234], 2);
    // Each entry pairs a source number with a cell number inside that source: a to d are cells 1
    // to 4 of source 1, and e is cell 1 of source 2.
    EXPECT_EQ(ToHex(&r[position], 20), "00 01 00 01 00 01 00 02 00 01 00 03 00 01 00 04 00 02 00 01");

    // Every listed cell counts as a program when the caller says so.
    auto all = Record(*f.pgc, false, true);
    EXPECT_EQ(all[2], 5);
    EXPECT_EQ(ToHex(&all[Be(&all[230], 2)], 6), "01 02 03 04 05 00");
}

TEST(VarnelPgcTest, StreamControlsComeFromTheFirstCellsSource)
{
    TitleFixture f;
    // The streams are added with number 1 before number 0, to show that the order of adding has no
    // effect on the slots.
    ASSERT_EQ(f.vob->AddAudioStream(0x81), VARNEL_OK);
    ASSERT_EQ(f.vob->AddAudioStream(0xA0), VARNEL_OK);
    ASSERT_EQ(f.vob->AddSubpictureStream(0), VARNEL_OK);
    ASSERT_EQ(f.vob->AddSubpictureStream(2), VARNEL_OK);
    f.pgc->SetSubpictureControl(0, 0, 1, 2, 3);
    f.pgc->SetSubpictureControl(2, 4, 5, 6, 7);
    f.pgc->AddCells(f.vob->GetCells(), false);

    // Logical streams follow the stream numbers, whichever the scan met first.
    auto r = Record(*f.pgc);
    // A0 is stream 0 and takes the first slot as 80; 81 is stream 1 and takes the second.
    EXPECT_EQ(ToHex(&r[12], 6), "80 00 81 00 00 00");
    // Subpicture streams keep the slot of their own number, so the missing stream 1 leaves four
    // zero bytes between the two entries.
    EXPECT_EQ(ToHex(&r[28], 12), "80 01 02 03 00 00 00 00 84 05 06 07");
    auto single = Record(*f.pgc, false, false, true);
    // With the last flag set, the entry for stream 2 is dropped and the one for stream 0 remains.
    EXPECT_EQ(ToHex(&single[28], 12), "80 01 02 03 00 00 00 00 00 00 00 00");
}

TEST(VarnelPgcTest, LinksPaletteAndUserOperations)
{
    VarnelTitleSet ts;
    VarnelLangUnit* t1 = ts.AddTitle();
    VarnelLangUnit* t2 = ts.AddTitle();
    VarnelPgc* a = t1->AddPgc(2);
    VarnelPgc* b = t1->AddPgc(2);
    VarnelPgc* c = t2->AddPgc(2);
    // Chains are numbered through the whole title set, so the first chain of the second title
    // comes after the two of the first.
    EXPECT_EQ(c->GetNumber(), 3);
    a->SetLink(VarnelPgc::LINK_NEXT, c);
    a->SetLink(VarnelPgc::LINK_GO_UP, b);
    a->SetUserOps(0x01020304);
    std::uint32_t colours[20];
    for (std::uint32_t& colour : colours)
        colour = 0x000000FF;
    // The palette has 16 entries; the surplus four are ignored and the answer is the number taken.
    EXPECT_EQ(a->SetPalette(colours, 20), 16);
    auto r = Record(*a);
    EXPECT_EQ(ToHex(&r[8], 4), "01 02 03 04");
    // The links are written as next 3, previous none and go up 2.
    EXPECT_EQ(ToHex(&r[156], 6), "00 03 00 00 00 02");
    EXPECT_EQ(ToHex(&r[164 + 60], 4), "00 52 F0 5A");
}

TEST(VarnelPgcTest, CellListsDurationsAndUnusedCells)
{
    TitleFixture f;
    VarnelCell* c = f.Cell(0.0, 10);
    VarnelCell* d = f.Cell(1.0, 20);
    VarnelCell* e = f.Cell(3.0, 30);
    f.pgc->AddCells(c, true);
    // The request covers d and e, both already brought in by c, so the count stays at 3.
    f.pgc->AddCells(d, true); // already listed: nothing added
    EXPECT_EQ(f.pgc->GetPrograms()->Count(), 3);
    EXPECT_EQ(f.pgc->GetVob(), f.vob);
    EXPECT_EQ(f.pgc->GetDuration(), 60u * 9000);
    EXPECT_EQ(f.pgc->GetCellAt(0.5), c);
    // A boundary belongs to the cell that starts there, and a time past the end gives the last
    // cell.
    EXPECT_EQ(f.pgc->GetCellAt(1.0), d);
    EXPECT_EQ(f.pgc->GetCellAt(99.0), e);

    c->SetUsed(false);
    e->SetUsed(false);
    // Dropping removes the list entries of unused cells. The list is fetched again afterwards,
    // because its first entry may be gone, and it is null once nothing is left.
    f.pgc->DropUnusedCells();
    ASSERT_NE(f.pgc->GetPrograms(), nullptr);
    EXPECT_EQ(f.pgc->GetPrograms()->Count(), 1);
    EXPECT_EQ(f.pgc->GetPrograms()->RefTarget<VarnelCell>(), d);
    d->SetUsed(false);
    f.pgc->DropUnusedCells();
    EXPECT_EQ(f.pgc->GetPrograms(), nullptr);
    EXPECT_EQ(f.pgc->GetCellAt(1.0), nullptr);
    EXPECT_EQ(f.pgc->GetVob(), nullptr);
}

TEST(VarnelPgcTest, CellsStayInTimeOrder)
{
    VarnelVob vob("v.vob");
    VarnelCell* late = vob.AddCell(3, 30.0);
    VarnelCell* early = vob.AddCell(3, 10.0);
    VarnelCell* first = vob.GetCells();
    EXPECT_EQ(first->GetStartTime(), 0.0);
    EXPECT_EQ(first->GetNext(), early);
    EXPECT_EQ(early->GetNext(), late);
    // Changing a start time must move the cell in the list: at 5 s it now precedes the one at 10
    // s, which becomes index 2 counted from zero.
    late->SetStartTime(5.0);
    EXPECT_EQ(vob.GetCells()->GetFirst()->GetNext(), late);
    EXPECT_EQ(late->GetStartTime90k(), 450000);
    EXPECT_EQ(early->Index(), 2);
}

TEST(VarnelPgcTest, MoreThan255CellsAreRefused)
{
    TitleFixture f;
    // With the cell every source starts with, this makes 256, one more than the single count byte
    // in the header can hold.
    for (int i = 1; i < 256; ++i)
        f.vob->AddCell(3, i);
    f.pgc->AddCells(f.vob->GetCells(), true);
    VarnelSectorBuffer buf;
    EXPECT_EQ(f.pgc->Write(buf, false, false, false), VARNEL_CELL_TOO_MANY);
}
