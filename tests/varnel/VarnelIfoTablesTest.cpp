/*
 * Checks, byte by byte, the tables that describe a title set on a DVD: the attribute block, time
 * map, chapter search table, cell address table and VOBU address map. The attribute tests set up a
 * source by hand and need no stream file. The table tests write small sample streams, build titles
 * over them and let the writers fill a sector buffer. The time, cell and VOBU tables are written
 * after ScanVobs, while the chapter table is built without it. Table end fields hold the index of
 * the last byte, so the expected values are lengths minus one.
 */
#include "varnel/VarnelCell.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelIfoTables.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dvdfixture;

namespace {

// Indexed by audio stream; two blanks mean that no language is set, and the attribute block then
// holds zero bytes in place of the code.
const char BLANK_AUDIO[8][3] = {"en", "  ", "  ", "  ", "  ", "  ", "  ", "  "};

// With MPEG-2 (0x40) and 625/50 (0x10) the high half of byte 0 is always 5, so a test that varies
// the aspect sees only the low half change.
void MakePal(VarnelVob& vob, int aspect)
{
    vob.SetMpeg2();
    vob.SetFrameSize(720, 576);
    vob.SetFrameRate(3);
    vob.SetAspect(aspect);
}

} // namespace

TEST(VarnelAttributes, BlockOfAWidePalSourceWithTwoAudioStreams)
{
    VarnelVob vob("unused.vob");
    vob.SetMpeg2();
    ASSERT_EQ(vob.SetFrameSize(720, 576), VARNEL_OK);
    vob.SetAspect(3);
    vob.AddAudioStream(0x80);
    vob.SetAudioParams(0x80, 48000, 2, 0, 3);
    vob.AddAudioStream(0xA0);
    vob.SetAudioParams(0xA0, 48000, 2, 0, 0);
    std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
    ASSERT_EQ(VarnelBuildAttributes(&vob, block, VARNEL_TITLE_SUBPICTURE_ENTRIES, 0, BLANK_AUDIO, nullptr), VARNEL_OK);
    // Byte 0 adds 0x40 for MPEG-2, 0x10 for 625/50 and 0x0C for 16:9; byte 3 is the number of
    // audio streams.
    EXPECT_EQ(ToHex(block, 4), "5C 00 00 02");
    // Audio descriptions take 8 bytes each from byte 4. 0x04 says that a language code follows,
    // here 65 6E for "en". 0xC1 carries the last SetAudioParams argument, 3, in its top two bits
    // and the channel count less one in its lowest bits.
    EXPECT_EQ(ToHex(block + 4, 8), "04 C1 65 6E 00 00 00 00");
    // 0x80 is the linear PCM coding of stream 0xA0. Its language is blank, so both the 0x04 flag
    // and the code stay zero.
    EXPECT_EQ(ToHex(block + 12, 8), "80 01 00 00 00 00 00 00");
    EXPECT_EQ(block[85], 0);
}

TEST(VarnelAttributes, DisplayModeAgainstAspect)
{
    struct Row {
        const char* name;
        int aspect;
        int mode;
        int status;
        std::uint8_t low; // bits 3-0 of byte 0
    };
    // Aspect 2 is 4:3 and 3 is 16:9. The low half starts as 0x03 for 4:3 and 0x0C for 16:9;
    // letterbox only adds 0x02 to the latter and pan-scan only adds 0x01. A mode that contradicts
    // the source's aspect is an error, and mode 9 gives the same result as mode 0.
    for (const Row& row : {Row{"4:3 follows", 2, 0, VARNEL_OK, 0x03}, Row{"16:9 follows", 3, 0, VARNEL_OK, 0x0C},
                           Row{"4:3 as 4:3", 2, 1, VARNEL_OK, 0x03},
                           Row{"16:9 as 4:3", 3, 1, VARNEL_DVD_ASPRATIO_INCONSIST, 0},
                           Row{"16:9 both", 3, 2, VARNEL_OK, 0x0C}, Row{"4:3 as wide", 2, 2, VARNEL_DVD_ASPRATIO_INCONSIST, 0},
                           Row{"letterbox only", 3, 3, VARNEL_OK, 0x0E}, Row{"pan-scan only", 3, 4, VARNEL_OK, 0x0D},
                           Row{"mode above 4", 3, 9, VARNEL_OK, 0x0C}}) {
        SCOPED_TRACE(row.name);
        VarnelVob vob("unused.vob");
        MakePal(vob, row.aspect);
        std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
        ASSERT_EQ(VarnelBuildAttributes(&vob, block, VARNEL_MENU_SUBPICTURE_ENTRIES, row.mode, nullptr, nullptr),
                  row.status);
        // The block has no initial content, so there is nothing to compare when the pairing was
        // refused.
        if (row.status == VARNEL_OK) {
            EXPECT_EQ(block[0], 0x50 | row.low);
        }
    }
}

TEST(VarnelAttributes, ResolutionAndSubpictures)
{
    struct Row {
        int width, height;
        std::uint8_t code;
    };
    // The size index sits three bits up in byte 1: 720 wide is 0, 704 is 1 (0x08), 352 at full
    // height is 2 (0x10) and 352x240 is 3 (0x18).
    for (const Row& row : {Row{720, 480, 0x00}, Row{704, 576, 0x08}, Row{352, 576, 0x10}, Row{352, 240, 0x18}}) {
        SCOPED_TRACE(row.width * 1000 + row.height);
        VarnelVob vob("unused.vob");
        ASSERT_EQ(vob.SetFrameSize(row.width, row.height), VARNEL_OK);
        vob.SetAspect(2);
        std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
        ASSERT_EQ(VarnelBuildAttributes(&vob, block, VARNEL_TITLE_SUBPICTURE_ENTRIES, 0, nullptr, nullptr), VARNEL_OK);
        EXPECT_EQ(block[1], row.code);
        EXPECT_EQ(block[0] & 0x10, row.height == 576 ? 0x10 : 0); // 625/50 only for PAL sizes
    }

    VarnelVob vob("unused.vob");
    MakePal(vob, 2);
    // Ids 0 and 2 leave a gap on purpose. Entries are placed by stream id, 6 bytes each from byte
    // 86, so stream 2 lands at 86 + 12, while the count in byte 85 is 2 and not 3.
    vob.AddSubpictureStream(0);
    vob.AddSubpictureStream(2);
    char codes[32][3];
    for (auto& c : codes)
        c[0] = c[1] = ' ', c[2] = 0;
    codes[2][0] = 'd', codes[2][1] = 'e';
    codes[0][0] = 'f', codes[0][1] = 'r';
    vob.AddAudioStream(0x80);
    vob.AddAudioStream(0x81);
    std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
    ASSERT_EQ(VarnelBuildAttributes(&vob, block, VARNEL_TITLE_SUBPICTURE_ENTRIES, 0, BLANK_AUDIO, codes), VARNEL_OK);
    EXPECT_EQ(block[3], 2);
    EXPECT_EQ(block[85], 2); // titles count subpicture streams
    EXPECT_EQ(ToHex(block + 86, 6), "01 00 66 72 00 00");
    EXPECT_EQ(ToHex(block + 86 + 6, 6), "00 00 00 00 00 00"); // no stream 1
    EXPECT_EQ(ToHex(block + 86 + 12, 6), "01 00 64 65 00 00");
    // A menu's area holds one audio and one subpicture description; the bytes after
    // them are reserved.
    ASSERT_EQ(VarnelBuildAttributes(&vob, block, VARNEL_MENU_SUBPICTURE_ENTRIES, 0, BLANK_AUDIO, codes), VARNEL_OK);
    EXPECT_EQ(block[3], 1);
    EXPECT_EQ(block[85], 1); // menus only say that subpictures exist
    EXPECT_EQ(ToHex(block + 86, 6), "01 00 66 72 00 00");
    // One audio description ends at 4 + 8 = 12 and one subpicture entry at 86 + 6 = 92. The same
    // block held the title's data a moment ago, so bytes the menu build failed to clear would show
    // up here.
    for (int i = 12; i < 85; ++i)
        EXPECT_EQ(block[i], 0) << i;
    for (int i = 92; i < VARNEL_ATTRIBUTE_SIZE; ++i)
        EXPECT_EQ(block[i], 0) << i;
}

// Builds titles over generated streams. The counter gives each stream a file name of its own,
// because some tests put several sources into one title set.
class TitleTables : public ::testing::Test {
protected:
    // One title whose PGC lists every cell of a scanned source made of `vobus`.
    VarnelPgc* MakeTitle(VarnelTitleSet& ts, const std::vector<double>& vobus, const std::vector<double>& cells,
                         int flags = VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER)
    {
        Stream s;
        s.vobuSeconds = vobus;
        const std::string path = m_dir / ("t" + std::to_string(m_count++) + ".vob");
        EXPECT_TRUE(WriteStream(path, s));
        VarnelVob* vob = ts.AddVob(path);
        // A source already has one cell from its start, and each time adds another, so {1.0, 2.0}
        // gives three cells and an empty list gives one.
        for (double t : cells)
            vob->AddCell(flags, t);
        VarnelPgc* pgc = ts.AddTitle()->AddPgc(2);
        // Starting at the first cell with true takes in the whole chain, not just that cell.
        pgc->AddCells(vob->GetCells(), true);
        return pgc;
    }

    TempDir m_dir;
    int m_count = 0;
};

TEST_F(TitleTables, TimeMapUnitAndEntryCount)
{
    struct Row {
        const char* name;
        std::vector<double> vobus;
        std::uint32_t unit;
        std::uint32_t entries;
    };
    // An entry at the very end of the chain finds no VOBU and ends the map, so the
    // sources run a little past the whole seconds.
    const Row rows[] = {{"7800 s", {3900, 3900.5}, 4, 1950},
                        {"1 s", {0.5, 0.6}, 1, 1},
                        {"4001 s", {2000, 2001.5}, 3, 1333},
                        {"under a second", {0.5}, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VarnelTitleSet ts;
        VarnelPgc* pgc = MakeTitle(ts, row.vobus, {});
        ASSERT_EQ(ts.ScanVobs(nullptr), VARNEL_OK);
        ASSERT_GT(pgc->GetDuration(), 0u);
        VarnelSectorBuffer buffer;
        ASSERT_EQ(VarnelTitleSet::WriteTimeMapTable(ts.GetFirstTitle(), &buffer), VARNEL_OK);
        const std::uint8_t* t = buffer.GetData();
        EXPECT_EQ(Be(t, 2), 1u);
        // The 8-byte header is followed by one 4-byte offset per title, so with one title its map
        // starts at 8 + 4 = 12.
        EXPECT_EQ(Be(t + 8, 4), 12u);
        const std::uint8_t* map = t + 12;
        EXPECT_EQ(map[0], row.unit);
        EXPECT_EQ(Be(map + 2, 2), row.entries);
        // 12 bytes lead up to the map, 4 open it and each entry takes 4; for 1950 entries the last
        // byte is number 7815.
        EXPECT_EQ(Be(t + 4, 4), 12u + 4 + 4 * row.entries - 1);
        // One cell: only the last entry is marked.
        for (std::uint32_t k = 0; k < row.entries; ++k)
            EXPECT_EQ((Be(map + 4 + 4 * k, 4) & 0x80000000u) != 0, k + 1 == row.entries) << k;
    }
}

TEST_F(TitleTables, TimeMapMarksCellChangesAndPointsAtVobus)
{
    VarnelTitleSet ts;
    MakeTitle(ts, {1, 1, 1, 1, 1.5}, {3.0});
    ASSERT_EQ(ts.ScanVobs(nullptr), VARNEL_OK);
    VarnelSectorBuffer buffer;
    ASSERT_EQ(VarnelTitleSet::WriteTimeMapTable(ts.GetFirstTitle(), &buffer), VARNEL_OK);
    const std::uint8_t* map = buffer.GetData() + 12;
    ASSERT_EQ(Be(map + 2, 2), 5u);
    std::vector<std::uint32_t> starts;
    for (const VarnelVobu* v = ts.GetFirstVob()->GetVobus(); v; v = v->Next())
        starts.push_back(v->m_startSector);
    // Entry k (k + 1 seconds in) points at the VOBU playing then, the last one for 5 s;
    // the entry at 3 s is the first whose VOBU plays in the second cell, so the one
    // before it is marked, and so is the last.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // The top bit is the mark and the other 31 bits are the sector, so the two are compared
        // separately.
        const std::uint32_t entry = Be(map + 4 + 4 * k, 4);
        // A VOBU starting exactly on a second counts as playing then, so entry 0 gets starts[1].
        // The fifth VOBU runs from 4 to 5.5 s and therefore serves the last two entries.
        EXPECT_EQ(entry & 0x7FFFFFFFu, starts[k < 4 ? k + 1 : 4]);
        EXPECT_EQ((entry & 0x80000000u) != 0, k == 1 || k == 4);
    }
}

TEST_F(TitleTables, ChapterSearchTable)
{
    struct Row {
        const char* name;
        bool everyCell;
        int flags;
        const char* table;
    };
    // A chapter is a 2-byte PGC number and a 2-byte program number. Three chapters end at 12 + 3 *
    // 4 - 1 = 0x17 and one at 0x0F. In the second row the later cells add no chapter, as they lack
    // FLAG_PROGRAM and the every-cell switch is off.
    for (const Row& row : {Row{"every cell a chapter", true, VarnelCell::FLAG_CHAPTER,
                               "00 01 00 00 00 00 00 17 00 00 00 0C 00 01 00 01 00 01 00 02 00 01 00 03"},
                           Row{"only the first cell a program", false, VarnelCell::FLAG_CHAPTER,
                               "00 01 00 00 00 00 00 0F 00 00 00 0C 00 01 00 01"}}) {
        SCOPED_TRACE(row.name);
        VarnelTitleSet ts;
        VarnelPgc* pgc = MakeTitle(ts, {1, 1, 1}, {1.0, 2.0}, row.flags);
        pgc->GetOwner()->SetEveryCellChapter(row.everyCell);
        VarnelSectorBuffer buffer;
        ASSERT_EQ(VarnelTitleSet::WritePttSearchTable(ts.GetFirstTitle(), &buffer), VARNEL_OK);
        EXPECT_EQ(ToHex(buffer.GetData(), buffer.GetLength()), row.table);
    }

    // Chapters name PGCs by their number in the title set's PGC table, so the second
    // title's chapters lead to its own PGC.
    VarnelTitleSet ts;
    MakeTitle(ts, {1}, {});
    MakeTitle(ts, {1}, {});
    for (VarnelLangUnit* t = ts.GetFirstTitle(); t; t = static_cast<VarnelLangUnit*>(t->GetNext()))
        t->SetEveryCellChapter(true);
    VarnelSectorBuffer buffer;
    ASSERT_EQ(VarnelTitleSet::WritePttSearchTable(ts.GetFirstTitle(), &buffer), VARNEL_OK);
    // Two offsets follow the header, so the chapter lists begin at 16 and 20 (0x10 and 0x14) and
    // the last byte is 23, or 0x17.
    EXPECT_EQ(ToHex(buffer.GetData(), buffer.GetLength()),
              "00 02 00 00 00 00 00 17 00 00 00 10 00 00 00 14 00 01 00 01 00 02 00 01");

    VarnelTitleSet empty;
    empty.AddTitle();
    // A title without a PGC has nothing for a chapter to point at, so the writer reports an error
    // instead of writing an empty list.
    EXPECT_EQ(VarnelTitleSet::WritePttSearchTable(empty.GetFirstTitle(), &buffer), VARNEL_TITLE_EMPTY);
    EXPECT_EQ(VarnelTitleSet::WritePttSearchTable(nullptr, &buffer), VARNEL_NULL_PTR);
}

TEST_F(TitleTables, CellAddressesAndVobuMapOverTwoSources)
{
    VarnelTitleSet ts;
    MakeTitle(ts, {0.5, 0.5, 0.5}, {1.0});
    MakeTitle(ts, {0.5, 0.5}, {});
    ASSERT_EQ(ts.ScanVobs(nullptr), VARNEL_OK);
    const VarnelVob* first = ts.GetFirstVob();
    const auto* second = static_cast<const VarnelVob*>(first->GetNext());
    // The sources lie end to end in one sector range, which is why the tables can address both
    // with a single numbering.
    ASSERT_EQ(second->GetStartSector(), first->GetSectorCount());

    VarnelSectorBuffer cadt;
    ASSERT_EQ(VarnelWriteCellAddressTable(first, &cadt), VARNEL_OK);
    const std::uint8_t* c = cadt.GetData();
    EXPECT_EQ(Be(c, 2), 2u);
    ASSERT_EQ(Be(c + 4, 4), 8u + 3 * 12 - 1);
    struct Cell {
        std::uint32_t vob, id, firstSector, lastSector;
    };
    const VarnelCell* a = first->GetCells();
    const auto* b = static_cast<const VarnelCell*>(a->GetNext());
    const VarnelCell* s = second->GetCells();
    // Last sectors are inclusive, hence the - 1. Cell ids start again at 1 in the second source,
    // so a cell is known only by the pair of source number and id.
    const Cell expected[] = {{1, 1, 0, a->m_lastVobuEnd},
                             {1, 2, b->m_firstVobuStart, first->GetSectorCount() - 1},
                             {2, 1, first->GetSectorCount(), first->GetSectorCount() + second->GetSectorCount() - 1}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* e = c + 8 + 12 * k;
        EXPECT_EQ(Be(e, 2), expected[k].vob);
        EXPECT_EQ(e[2], expected[k].id);
        EXPECT_EQ(Be(e + 4, 4), expected[k].firstSector);
        EXPECT_EQ(Be(e + 8, 4), expected[k].lastSector);
    }
    // A cell's sectors already count from the start of the title set, unlike a VOBU's
    // m_startSector, which counts from its own source and needs GetStartSector added below.
    EXPECT_EQ(s->m_firstVobuStart, first->GetSectorCount());

    VarnelSectorBuffer map;
    ASSERT_EQ(VarnelWriteVobuAddressMap(first, &map), VARNEL_OK);
    // The map has no count field: 3 + 2 VOBUs make 4 + 20 - 1 = 23, and the number of entries
    // follows from that end value.
    ASSERT_EQ(Be(map.GetData(), 4), 4u + 5 * 4 - 1);
    std::vector<std::uint32_t> expectedStarts;
    for (const VarnelVob* vob : {first, second})
        for (const VarnelVobu* v = vob->GetVobus(); v; v = v->Next())
            expectedStarts.push_back(vob->GetStartSector() + v->m_startSector);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Be(map.GetData() + 4 + 4 * k, 4), expectedStarts[k]) << k;
    EXPECT_EQ(VarnelWriteCellAddressTable(first, nullptr), VARNEL_NULL_PTR);
}
