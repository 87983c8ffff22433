// Time maps of written discs checked against what a player reads: every entry of every
// PGC's map is recomputed from the PGC's cell table in the IFO and the VOBU start
// sectors and times in the navigation packs of the written VOB files.

#include "varnel/VarnelCell.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace dvdfixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The two times are in 90 kHz ticks, and their difference is how long the VOBU plays.
struct NavPack {
    std::uint32_t sector;
    std::uint32_t startPtm;
    std::uint32_t endPtm;
};

// The navigation packs of the title set's title VOBs, sectors counted from the first.
std::vector<NavPack> ReadNavPacks(const std::string& folder)
{
    Bytes vobs;
    for (int n = 1; n <= 9; ++n) {
        const std::string path = folder + "/VTS_01_" + std::to_string(n) + ".VOB";
        if (!std::filesystem::exists(path))
            break;
        const Bytes file = ReadAll(path);
        // The files are joined before scanning, so sector numbers run on across a file boundary,
        // as the sectors in the IFO do.
        vobs.insert(vobs.end(), file.begin(), file.end());
    }
    std::vector<NavPack> packs;
    for (std::size_t at = 0; at + PACK <= vobs.size(); at += PACK) {
        const std::uint8_t* p = vobs.data() + at;
        // Pack header, system header, then the PCI packet (private stream 2, sub-stream 0).
        if (Be(p + 14, 4) != 0x1BB || Be(p + 38, 4) != 0x1BF || p[44] != 0)
            continue;
        // The packet's data starts at byte 45, after the sub-stream byte, with the start time at
        // 12 and the end time at 16 within it.
        packs.push_back({static_cast<std::uint32_t>(at / PACK), Be(p + 45 + 12, 4), Be(p + 45 + 16, 4)});
    }
    return packs;
}

struct CellRange {
    std::uint32_t first;
    std::uint32_t lastVobuStart;
};

// The cells of every PGC of the title set, from the IFO's PGC table.
std::vector<std::vector<CellRange>> ReadPgcCells(const Bytes& ifo)
{
    std::vector<std::vector<CellRange>> pgcs;
    // The IFO gives the table's position in sectors; the offsets inside the table are in bytes
    // from its start.
    const std::uint8_t* table = ifo.data() + Be(ifo.data() + 0xCC, 4) * PACK;
    const std::uint32_t count = Be(table, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The table has an eight-byte header and then eight bytes per PGC, the last four of which
        // are the PGC's offset.
        const std::uint8_t* pgc = table + Be(table + 8 + 8 * i + 4, 4);
        // Offset E8 (232) in the PGC header points to the cell playback table, and byte 3 holds
        // the number of cells. Each record has 24 bytes, with the first VOBU's sector at 8 and the
        // last one's at 16.
        const std::uint8_t* cells = pgc + Be(pgc + 0xE8, 2);
        std::vector<CellRange> ranges;
        for (int c = 0; c < pgc[3]; ++c)
            ranges.push_back({Be(cells + 24 * c + 8, 4), Be(cells + 24 * c + 16, 4)});
        pgcs.push_back(ranges);
    }
    return pgcs;
}

// What a player's time search needs: for every unit of time the VOBU playing then, a
// mark on the entry whose next entry's VOBU lies in another cell, and one on the last.
std::vector<std::uint32_t> ExpectedMap(const std::vector<CellRange>& cells, const std::vector<NavPack>& packs,
                                       std::uint32_t& unit)
{
    // One VOBU as it is played: its start in ticks from the beginning of the PGC, its sector, and
    // the index of the cell it is played in.
    struct Unit {
        std::uint64_t start;
        std::uint32_t sector;
        int cell;
    };
    std::vector<Unit> units;
    std::uint64_t time = 0;
    // The cells are taken in playback order and not in sector order, so the running time stays
    // right when a PGC plays a later file first.
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        for (const NavPack& pack : packs) {
            if (pack.sector < cells[std::size_t(c)].first || pack.sector > cells[std::size_t(c)].lastVobuStart)
                continue;
            units.push_back({time, pack.sector, c});
            // Durations are added up, because the times in the packs belong to each source's own
            // clock and cannot be compared across files.
            time += pack.endPtm - pack.startPtm;
        }
    }
    const std::uint64_t seconds = time / 90000;
    // The unit is the playing time divided by 2000, rounded up, so a map has at most 2000 entries:
    // 2000 s gives 1 and 2001 s gives 2. Short PGCs use 1.
    unit = seconds <= 1 ? 1 : static_cast<std::uint32_t>((seconds + 1999) / 2000);
    std::vector<std::size_t> playing;
    // Entry i stands for time i * unit, so time 0 has no entry, and a PGC shorter than a second
    // has an empty map.
    for (std::uint64_t i = 1; i <= seconds / unit; ++i) {
        const std::uint64_t t = i * unit * 90000;
        std::size_t k = 0;
        // The last VOBU that has started by t wins. One starting exactly at t therefore counts as
        // playing, and a t equal to the total time stays on the final VOBU.
        for (std::size_t j = 0; j < units.size(); ++j)
            if (units[j].start <= t)
                k = j;
        playing.push_back(k);
    }
    std::vector<std::uint32_t> entries;
    for (std::size_t e = 0; e < playing.size(); ++e) {
        const bool last = e + 1 == playing.size();
        // Neighbouring entries are compared, not neighbouring cells, so a short cell that no entry
        // falls into gets no mark of its own.
        const bool changes = !last && units[playing[e + 1]].cell != units[playing[e]].cell;
        // The mark is the top bit, and the sector takes the bits below it.
        entries.push_back(units[playing[e]].sector | (last || changes ? 0x80000000u : 0u));
    }
    return entries;
}

Stream Source(const std::vector<double>& vobus, bool ntsc)
{
    Stream s;
    s.vobuSeconds = vobus;
    s.audio = {Audio{}};
    // Frame size, rate and format change together, so that the stream describes itself
    // consistently as NTSC.
    if (ntsc) {
        s.video.height = 480;
        s.video.frameRateCode = 4;
        s.video.videoFormat = 2;
    }
    return s;
}

// Builds sources from generated streams, writes the whole disc, and compares each time map in the
// IFO with one worked out separately from the cell table and navigation packs.
class TimeMapTest : public ::testing::Test {
public:
    // Public because the table's build functions call it through a TimeMapTest reference, which
    // C++ does not allow a derived test class for protected members.
    VarnelVob* AddVob(VarnelTitleSet* ts, const std::vector<double>& vobus, const std::vector<double>& cells,
                      bool ntsc)
    {
        // The counter keeps growing over all rows of the table, so no row reuses the stream file
        // of an earlier one.
        const std::string path = m_dir / ("s" + std::to_string(m_count++) + ".vob");
        EXPECT_TRUE(WriteStream(path, Source(vobus, ntsc)));
        VarnelVob* vob = ts->AddVob(path);
        for (double t : cells)
            vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, t);
        return vob;
    }

protected:
    /// Writes the disc and checks every map of its title set; answers each map's
    /// marks, one character an entry ('x' marked, '-' not).
    std::vector<std::string> CheckMaps(VarnelDisc& disc)
    {
        const std::string folder = m_dir / "VIDEO_TS";
        // Prepare comes first; Write then puts the files in the folder that the checks below read.
        EXPECT_EQ(disc.Prepare(nullptr), VARNEL_OK);
        EXPECT_EQ(disc.Write(folder, nullptr), VARNEL_OK);
        const Bytes ifo = ReadAll(folder + "/VTS_01_0.IFO");
        const std::vector<NavPack> packs = ReadNavPacks(folder);
        const std::vector<std::vector<CellRange>> pgcs = ReadPgcCells(ifo);
        // Sector pointer D4 leads to the time map table, which must list one map for each PGC.
        const std::uint8_t* table = ifo.data() + Be(ifo.data() + 0xD4, 4) * PACK;
        EXPECT_EQ(Be(table, 2), pgcs.size());
        std::vector<std::string> marks;
        for (std::size_t k = 0; k < pgcs.size(); ++k) {
            SCOPED_TRACE("PGC " + std::to_string(k + 1));
            // The map offsets are four bytes each after an eight-byte header, counted from the
            // table's start.
            const std::uint8_t* map = table + Be(table + 8 + 4 * k, 4);
            std::uint32_t unit = 0;
            const std::vector<std::uint32_t> expected = ExpectedMap(pgcs[k], packs, unit);
            // Byte 0 of a map is its time unit, bytes 2 and 3 are the number of entries, and the
            // entries of four bytes start at 4.
            EXPECT_EQ(map[0], unit);
            std::vector<std::uint32_t> written;
            for (std::uint32_t e = 0; e < Be(map + 2, 2); ++e)
                written.push_back(Be(map + 4 + 4 * e, 4));
            EXPECT_EQ(written, expected);
            std::string mark;
            // The marks are taken from the written map and not from the expected one, so the
            // strings in the test check the file by a second route.
            for (std::uint32_t e : written)
                mark += (e & 0x80000000u) ? 'x' : '-';
            marks.push_back(mark);
        }
        return marks;
    }

    TempDir m_dir;
    int m_count = 0;
};

} // namespace

// Each row builds one title set and states the marks by hand, so an error shared by the writer and
// ExpectedMap would still show.
TEST_F(TimeMapTest, EntriesNameTheVobuPlayingAndMarkCellChanges)
{
    struct Row {
        const char* name;
        bool ntsc;
        std::function<void(TimeMapTest&, VarnelTitleSet*)> build;
        std::vector<std::string> marks;
    };
    // In the first row the VOBUs start at 0, 1, 1.8, 2.6, 3.6 and 4.8 s and the second cell at 2.6
    // s. Entries 1 and 2 fall in the first cell and 3 to 5 in the second, so entry 2 is marked for
    // the change and entry 5 as the last.
    const Row rows[] = {
        {"one file, two cells, PAL", false,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             VarnelVob* vob = t.AddVob(ts, {1, 0.8, 0.8, 1, 1.2, 0.7}, {2.6}, false);
             ts->AddTitle()->AddPgc(2)->AddCells(vob->GetCells(), true);
         },
         {"-x--x"}},
        {"one file, NTSC", true,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             VarnelVob* vob = t.AddVob(ts, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {1.5}, true);
             ts->AddTitle()->AddPgc(2)->AddCells(vob->GetCells(), true);
         },
         {"x-x"}},
        {"a title of two PGCs", false,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             VarnelVob* a = t.AddVob(ts, {1, 1, 1}, {}, false);
             VarnelVob* b = t.AddVob(ts, {0.6, 0.6, 0.6, 0.6}, {}, false);
             VarnelLangUnit* title = ts->AddTitle();
             title->AddPgc(2)->AddCells(a->GetCells(), true);
             title->AddPgc(2)->AddCells(b->GetCells(), true);
         },
         {"--x", "-x"}},
        {"cells of two files in reverse order", false,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             VarnelVob* a = t.AddVob(ts, {1, 1, 1.5}, {}, false);
             VarnelVob* b = t.AddVob(ts, {0.7, 0.7, 0.7}, {}, false);
             VarnelPgc* pgc = ts->AddTitle()->AddPgc(2);
             pgc->AddCells(b->GetCells(), true);
             pgc->AddCells(a->GetCells(), true);
         },
         {"-x--x"}},
        {"a whole number of time units", false,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             VarnelVob* vob = t.AddVob(ts, {1, 1, 1}, {}, false);
             ts->AddTitle()->AddPgc(2)->AddCells(vob->GetCells(), true);
         },
         {"--x"}},
        // Entry 1 (in the second cell) and entry 2 (in the third) differ: entry 1 is marked.
        {"a first cell shorter than one time unit", false,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             VarnelVob* vob = t.AddVob(ts, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.2}, {0.5, 1.5}, false);
             ts->AddTitle()->AddPgc(2)->AddCells(vob->GetCells(), true);
         },
         {"x-x"}},
        {"a play list over two files, each with two cells", false,
         [](TimeMapTest& t, VarnelTitleSet* ts) {
             // File b plays first with cells at 0 and 1.6 s, then a with cells at 3.2 and 5.2 s.
             // Entries 1 to 7 fall in cells 1, 2, 2, 3, 3, 4 and 4, which marks entries 1, 3, 5
             // and 7.
             VarnelVob* a = t.AddVob(ts, {1, 1, 1, 1.2}, {2}, false);
             VarnelVob* b = t.AddVob(ts, {0.8, 0.8, 0.8, 0.8}, {1.6}, false);
             VarnelPgc* pgc = ts->AddTitle()->AddPgc(2);
             pgc->AddCells(b->GetCells(), true);
             pgc->AddCells(a->GetCells(), true);
         },
         {"x-x-x-x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new disc, while the folder is shared, so the next row writes its files
        // over those of the last.
        VarnelDisc disc;
        row.build(*this, disc.AddTitleSet());
        EXPECT_EQ(CheckMaps(disc), row.marks);
    }
}
