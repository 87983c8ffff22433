// The title set information file: VTSI_MAT and the tables that follow it.
#include "varnel/VarnelTitleSet.h"

#include "varnel/VarnelCell.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelIfoTables.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int VTSI_MAT_SIZE = VARNEL_SECTOR_SIZE;
constexpr std::uint32_t DISCONTINUITY = 0x80000000u;
constexpr int MAX_TIME_MAP_ENTRIES = 2000;

bool IsNtsc(const VarnelVob* vob)
{
    return vob && vob->GetVideoStandard() == 2;
}

// One VOBU on a PGC's timeline: where it starts (90 kHz, from the PGC's start), its
// sector in the title set's VOBs and the cell it plays in.
struct TimelineUnit {
    std::uint64_t start;
    std::uint32_t sector;
    const VarnelCell* cell;
};

// The PGC's timeline: the cells of its program list in order, each contributing only
// its own VOBUs, whichever file they lie in.
std::vector<TimelineUnit> PgcTimeline(const VarnelPgc& pgc)
{
    std::vector<TimelineUnit> units;
    std::uint64_t time = 0;
    for (VarnelNode* ref = pgc.GetPrograms(); ref; ref = ref->GetNext()) {
        const VarnelCell* cell = ref->RefTarget<VarnelCell>();
        const VarnelVob* vob = cell ? cell->GetVob() : nullptr;
        if (!vob)
            continue;
        for (const VarnelVobu* v = vob->GetVobus(); v; v = v->Next()) {
            const std::uint32_t sector = vob->GetStartSector() + v->m_startSector;
            if (sector < cell->m_firstVobuStart || sector > cell->m_lastVobuStart)
                continue;
            units.push_back({time, sector, cell});
            if (v->m_endPtm > v->m_startPtm)
                time += v->m_endPtm - v->m_startPtm;
        }
    }
    return units;
}

// Appends one time map: an entry every u seconds of the PGC, u chosen so that there are
// at most 2000 entries. The entry for time t names the VOBU playing at t (the last one
// starting at or before it). A player searching by time reads the discontinuity bit as
// "the next entry lies in another cell": it is set on the entry before the cell
// changes, judged on the VOBUs the two entries name, and on the map's last entry.
int AppendTimeMap(const VarnelPgc& pgc, VarnelSectorBuffer& out)
{
    if (!pgc.GetVob())
        return VARNEL_VOB_EMPTY;
    const std::vector<TimelineUnit> units = PgcTimeline(pgc);
    const std::uint64_t seconds = pgc.GetDuration() / 90000;
    const std::uint64_t unit = seconds <= 1 ? 1 : (seconds + MAX_TIME_MAP_ENTRIES - 1) / MAX_TIME_MAP_ENTRIES;
    const std::uint64_t count = units.empty() ? 0 : seconds / unit;
    std::vector<std::uint32_t> entries;
    std::vector<const VarnelCell*> cells;
    entries.reserve(static_cast<size_t>(count));
    cells.reserve(static_cast<size_t>(count));
    std::size_t at = 0;
    for (std::uint64_t i = 1; i <= count; ++i) {
        const std::uint64_t t = i * unit * 90000;
        while (at + 1 < units.size() && units[at + 1].start <= t)
            ++at;
        entries.push_back(units[at].sector);
        cells.push_back(units[at].cell);
    }
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (k + 1 == entries.size() || cells[k + 1] != cells[k])
            entries[k] |= DISCONTINUITY;
    int rc = out.PutBigEndian(static_cast<std::uint32_t>(unit), 1); // time unit, seconds
    rc |= out.PutFill(0, 1);
    rc |= out.PutBigEndian(static_cast<std::uint32_t>(entries.size()), 2); // entries
    for (std::uint32_t e : entries)
        rc |= out.PutBigEndian(e, 4);
    return rc;
}

} // namespace

int VarnelTitleSet::WritePttSearchTable(VarnelLangUnit* firstTitle, VarnelSectorBuffer* buffer)
{
    if (!firstTitle || !buffer)
        return VARNEL_NULL_PTR;
    VarnelSectorBuffer entries;
    std::vector<std::uint32_t> perTitle;
    // Chapter entries name the PGC by its number in the title set's PGC table, where
    // the PGCs of all titles are counted one after another.
    std::uint32_t pgcNumber = 0;
    int rc = VARNEL_OK;
    for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(firstTitle)) {
        if (!title->GetFirstPgc())
            return VARNEL_TITLE_EMPTY;
        std::uint32_t count = 0;
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(title->GetFirstPgc())) {
            ++pgcNumber;
            std::uint32_t program = 0;
            for (VarnelNode* ref = pgc->GetPrograms(); ref; ref = ref->GetNext()) {
                if (!title->IsEveryCellChapter() && !ref->RefTarget<VarnelCell>()->IsProgram())
                    continue;
                rc |= entries.PutBigEndian(pgcNumber, 2); // PGC number
                rc |= entries.PutBigEndian(++program, 2); // program number
                ++count;
            }
        }
        if (count == 0)
            return VARNEL_TITLE_EMPTY;
        perTitle.push_back(count);
    }
    if (rc)
        return rc;
    const auto n = static_cast<std::uint32_t>(perTitle.size());
    const std::uint32_t listStart = VARNEL_TABLE_HEADER_SIZE + 4 * n;
    rc |= buffer->PutBigEndian(n, 2); // number of titles
    rc |= buffer->PutFill(0, 2);
    rc |= buffer->PutBigEndian(listStart + static_cast<std::uint32_t>(entries.GetLength()) - 1, 4); // end address
    std::uint32_t before = 0;
    for (std::uint32_t count : perTitle) {
        rc |= buffer->PutBigEndian(listStart + 4 * before, 4); // offset of the title's chapters
        before += count;
    }
    rc |= buffer->PutBytes(entries.GetData(), entries.GetLength());
    return rc;
}

int VarnelTitleSet::WritePgcTable(VarnelLangUnit* firstTitle, bool ntsc, VarnelSectorBuffer* buffer,
                                  int* unresolved)
{
    if (!firstTitle || !buffer)
        return VARNEL_NULL_PTR;
    VarnelSectorBuffer records;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint8_t> categories;
    std::uint8_t titleNumber = 0;
    for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(firstTitle)) {
        ++titleNumber;
        VarnelPgc* first = title->GetFirstPgc();
        if (!first)
            return VARNEL_TITLE_EMPTY;
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(first)) {
            offsets.push_back(static_cast<std::uint32_t>(records.GetLength()));
            categories.push_back(static_cast<std::uint8_t>(titleNumber | (pgc == first ? 0x80 : 0)));
            if (int rc = pgc->Write(records, title->IsEveryCellChapter(), ntsc, false, unresolved))
                return rc;
        }
    }
    const auto count = static_cast<std::uint32_t>(offsets.size());
    const std::uint32_t recordsStart = VARNEL_TABLE_HEADER_SIZE + 8 * count;
    int rc = buffer->PutBigEndian(count, 2); // number of PGCs
    rc |= buffer->PutFill(0, 2);
    rc |= buffer->PutBigEndian(recordsStart + static_cast<std::uint32_t>(records.GetLength()) - 1, 4); // end address
    for (std::uint32_t k = 0; k < count; ++k) {
        rc |= buffer->PutBigEndian(categories[k], 1); // category: title number, entry flag
        rc |= buffer->PutFill(0, 3);
        rc |= buffer->PutBigEndian(recordsStart + offsets[k], 4); // record offset
    }
    rc |= buffer->PutBytes(records.GetData(), records.GetLength());
    return rc;
}

int VarnelTitleSet::WriteTimeMapTable(VarnelLangUnit* firstTitle, VarnelSectorBuffer* buffer)
{
    if (!firstTitle || !buffer)
        return VARNEL_NULL_PTR;
    VarnelSectorBuffer maps;
    std::vector<std::uint32_t> offsets;
    for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(firstTitle)) {
        if (!title->GetFirstPgc())
            return VARNEL_TITLE_EMPTY;
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(title->GetFirstPgc())) {
            offsets.push_back(static_cast<std::uint32_t>(maps.GetLength()));
            if (int rc = AppendTimeMap(*pgc, maps))
                return rc;
        }
    }
    const auto count = static_cast<std::uint32_t>(offsets.size());
    const std::uint32_t mapsStart = VARNEL_TABLE_HEADER_SIZE + 4 * count;
    int rc = buffer->PutBigEndian(count, 2); // number of maps
    rc |= buffer->PutFill(0, 2);
    rc |= buffer->PutBigEndian(mapsStart + static_cast<std::uint32_t>(maps.GetLength()) - 1, 4); // end address
    for (std::uint32_t offset : offsets)
        rc |= buffer->PutBigEndian(mapsStart + offset, 4); // map offset
    rc |= buffer->PutBytes(maps.GetData(), maps.GetLength());
    return rc;
}

int VarnelTitleSet::WriteVtsIfo(const std::string& folder, bool makeBackup, int* unresolved)
{
    if (!m_titles || !m_vobs)
        return VARNEL_VTS_EMPTY;
    VarnelVob* menuVobs = m_menus.GetFirstMenuVob();
    VarnelLangUnit* menuUnits = m_menus.GetFirstLangUnit();
    if (menuVobs && !menuUnits)
        return VARNEL_MENULANG_EMPTY;
    char name[32];
    const std::string base = VarnelFolderPath(folder);
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", GetNumber());
    const std::string ifoPath = base + name;
    std::snprintf(name, sizeof name, "VTS_%02d_0.BUP", GetNumber());
    const std::string bupPath = base + name;

    VarnelIfoFile file;
    if (int rc = file.Open(ifoPath))
        return rc;
    VarnelSectorBuffer mat;
    int rc = mat.PutFill(0, VTSI_MAT_SIZE);
    if (rc)
        return rc;
    std::uint8_t* m = mat.GetData();
    std::memcpy(m, "DVDVIDEO-VTS", 12);
    m[0x21] = 0x11; // version 1.1
    VarnelStoreBigEndian(m + 0x80, VTSI_MAT_SIZE - 1, 4); // end byte of VTSI_MAT

    VarnelSectorBuffer ptt, pgcit, pgciUt, tmap, menuCadt, menuAdmap, cadt, admap;
    auto place = [&](int offset, std::uint32_t& sector, const VarnelSectorBuffer& table) {
        VarnelStoreBigEndian(m + offset, sector, 4);
        sector += static_cast<std::uint32_t>(table.GetSectorCount());
    };
    std::uint32_t s = 1;
    if ((rc = WritePttSearchTable(m_titles, &ptt)))
        return rc;
    place(0xC8, s, ptt);
    if ((rc = WritePgcTable(m_titles, IsNtsc(m_vobs), &pgcit, unresolved)))
        return rc;
    place(0xCC, s, pgcit);
    if (menuUnits) {
        if ((rc = VarnelMenuDomain::WritePgciUt(menuUnits, IsNtsc(menuVobs), &pgciUt, unresolved)))
            return rc;
        place(0xD0, s, pgciUt);
    }
    if ((rc = WriteTimeMapTable(m_titles, &tmap)))
        return rc;
    place(0xD4, s, tmap);
    if (menuVobs) {
        if ((rc = VarnelWriteCellAddressTable(menuVobs, &menuCadt)))
            return rc;
        place(0xD8, s, menuCadt);
        if ((rc = VarnelWriteVobuAddressMap(menuVobs, &menuAdmap)))
            return rc;
        place(0xDC, s, menuAdmap);
    }
    if ((rc = VarnelWriteCellAddressTable(m_vobs, &cadt)))
        return rc;
    place(0xE0, s, cadt);
    if ((rc = VarnelWriteVobuAddressMap(m_vobs, &admap)))
        return rc;
    place(0xE4, s, admap);

    std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
    if (menuVobs) {
        if ((rc = m_menus.GetAttributes(block)))
            return rc;
        std::memcpy(m + 0x100, block, VARNEL_MENU_ATTRIBUTE_SIZE);
    }
    if ((rc = GetTitleAttributes(block)))
        return rc;
    std::memcpy(m + 0x200, block, VARNEL_ATTRIBUTE_SIZE);

    const std::uint32_t ifoSectors = s;
    const std::uint32_t menuSectors = VarnelSumVobSectors(menuVobs);
    const std::uint32_t titleSectors = VarnelSumVobSectors(m_vobs);
    VarnelStoreBigEndian(m + 0x1C, ifoSectors - 1, 4); // last sector of the IFO
    if (menuVobs)
        VarnelStoreBigEndian(m + 0xC0, ifoSectors, 4); // menu VOBs
    VarnelStoreBigEndian(m + 0xC4, ifoSectors + menuSectors, 4); // title VOBs
    const std::uint32_t total = 2 * ifoSectors + menuSectors + titleSectors;
    VarnelStoreBigEndian(m + 0x0C, total - 1, 4); // last sector of the title set
    m_totalSectors = total;

    for (VarnelSectorBuffer* table : {&mat, &ptt, &pgcit, &pgciUt, &tmap, &menuCadt, &menuAdmap, &cadt, &admap})
        if ((rc = file.Write(*table)))
            return rc;
    if ((rc = file.Close()))
        return rc;
    return makeBackup ? VarnelCopyFile(ifoPath, bupPath) : VARNEL_OK;
}
