/*
 * Holds the menus of the video manager or a title set and writes them out as a VOB file and a PGCI
 * unit table. Language units and menu VOBs are added first, then checked by Validate. Once the
 * VOBs are scanned, DropUnusedMenuCells has to run before anything is written, because cell ids in
 * the tables and in the navigation packs must agree. FindPgcByVob links the two sides by finding
 * the chain whose buttons belong in a given VOB.
 */
#include "varnel/VarnelMenuDomain.h"

#include "varnel/VarnelCommand.h"
#include "varnel/VarnelConvert.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelIfoTables.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Reads two characters from each side without a length check, so both codes must have at least
// two; GetLangUnit tests its key for that beforehand.
bool SameCodeIgnoringCase(const char* a, const char* b)
{
    for (int i = 0; i < 2; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Menu existence flag of one PGC in the language search pointer.
std::uint8_t MenuExistence(int menuId)
{
    // The flags of a unit's menus are ORed together: ids 3 and 5 give 0x80 | 0x20 = 0xA0. An id
    // without a flag, such as 0, adds nothing.
    switch (menuId) {
    case 2:
    case 3:
        return 0x80;
    case 4:
        return 0x40;
    case 5:
        return 0x20;
    case 6:
        return 0x10;
    case 7:
        return 0x08;
    default:
        return 0;
    }
}

} // namespace

VarnelMenuDomain::VarnelMenuDomain(bool videoManager)
    : m_domainType(videoManager ? VARNEL_DOMAIN_VMG_MENU : VARNEL_DOMAIN_VTS_MENU)
{
    // Three bytes include the terminating zero. The blank code makes VarnelBuildAttributes leave
    // out the language.
    for (auto& code : m_audioLang)
        std::memcpy(code, "  ", 3);
    for (auto& code : m_subpictureLang)
        std::memcpy(code, "  ", 3);
}

VarnelMenuDomain::~VarnelMenuDomain()
{
    // The units and their PGCs go before the VOBs that those PGCs refer to.
    VarnelNode::DeleteChain(m_units);
    VarnelNode::DeleteChain(m_menuVobs);
}

VarnelLangUnit* VarnelMenuDomain::GetLangUnit(const char* code)
{
    const char* key = code ? code : "  ";
    const bool full = std::strlen(key) >= 2 && code;
    if (full)
        for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(m_units))
            if (SameCodeIgnoringCase(unit->GetLangCode(), key))
                return unit;
    // Reached when no unit matches, and directly for a null or short code. Such a code is not
    // searched for, so each call with one adds another unit that keeps "en".
    VarnelLangUnit* unit = VarnelLangUnit::Create(m_domainType, nullptr);
    if (!unit)
        return nullptr;
    if (full)
        unit->SetLangCode(key);
    VarnelAppend(m_units, unit);
    return unit;
}

VarnelVob* VarnelMenuDomain::AddMenuVob(const std::string& path)
{
    return VarnelAppend(m_menuVobs, new (std::nothrow) VarnelVob(path));
}

void VarnelMenuDomain::SetAudioLanguage(const char* code, int index)
{
    VarnelStoreLanguageCode(m_audioLang, AUDIO_LANGUAGES, code, index);
}

void VarnelMenuDomain::SetSubpictureLanguage(const char* code, int index)
{
    VarnelStoreLanguageCode(m_subpictureLang, SUBPICTURE_LANGUAGES, code, index);
}

int VarnelMenuDomain::GetAttributes(std::uint8_t* block) const
{
    // The block is left as the caller passed it, so it must already hold sensible bytes, such as
    // zeros, when there may be no menus.
    if (!m_menuVobs)
        return VARNEL_OK;
    return VarnelBuildAttributes(m_menuVobs, block, VARNEL_MENU_SUBPICTURE_ENTRIES, m_displayMode, m_audioLang,
                                 m_subpictureLang);
}

int VarnelMenuDomain::ValidateMenus()
{
    // GetAttributes describes the whole menu file by its first VOB, so the others must be
    // compatible with that one. The walk starts at the second.
    if (m_menuVobs)
        for (VarnelVob* vob : VarnelChain<VarnelVob>(m_menuVobs->GetNext()))
            if (!m_menuVobs->IsCompatible(*vob))
                return VARNEL_TITLE_VOB_INCONSIST;
    for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(m_units))
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(unit->GetFirstPgc())) {
            // Menus of the video manager may only be plain (0) or carry id 2; other ids belong to
            // title sets.
            if (m_domainType == VARNEL_DOMAIN_VMG_MENU && pgc->GetMenuId() != 0 && pgc->GetMenuId() != 2)
                return VARNEL_PGC_WRONG_TYPE;
            if (pgc->GetCommandCount() > VarnelPgc::MAX_COMMANDS)
                return VARNEL_CMD_TOO_MANY;
        }
    return VARNEL_OK;
}

int VarnelMenuDomain::Validate()
{
    return ValidateMenus();
}

void VarnelMenuDomain::DropUnusedMenuCells()
{
    // The PGCs drop their cells before the sources do, so that no PGC still lists a cell its VOB
    // has given up.
    for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(m_units))
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(unit->GetFirstPgc()))
            pgc->DropUnusedCells();
    for (VarnelVob* vob : VarnelChain<VarnelVob>(m_menuVobs))
        vob->DropUnusedCells();
}

VarnelPgc* VarnelMenuDomain::FindPgcByVob(const VarnelVob* vob) const
{
    // When several PGCs play the same VOB, the first in unit order wins, and WriteMenuVobs uses
    // its buttons alone.
    for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(m_units))
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(unit->GetFirstPgc()))
            if (pgc->GetVob() == vob)
                return pgc;
    return nullptr;
}

int VarnelMenuDomain::WriteMenuVobs(const std::string& folder, int titleSet, VarnelProgress* progress,
                                    int* unresolved, const VarnelVob** failed)
{
    VarnelVobFile out;
    if (int rc = out.Open(folder, true, titleSet))
        return rc;
    const int count = m_menuVobs ? m_menuVobs->Count() : 0;
    for (VarnelVob* vob : VarnelChain<VarnelVob>(m_menuVobs)) {
        // Each VOB gets an equal share of the progress, 0.25 for four. The division is reached
        // only inside the loop, where the count is at least 1.
        VarnelSubProgress share(progress, 1.0 / count);
        // A VOB that no PGC starts with is still written, just without buttons.
        VarnelPgc* pgc = FindPgcByVob(vob);
        if (int rc = vob->WriteVob(out, &share, pgc ? pgc->GetButtons() : nullptr,
                                   pgc ? pgc->GetButtonColours() : nullptr, unresolved)) {
            // Set for a failing VOB only; when opening or closing the file fails, the caller's
            // value is unchanged, so preset it to null.
            if (failed)
                *failed = vob;
            return rc;
        }
    }
    // With no menu VOBs the file has still been opened, and this result decides whether the call
    // succeeds.
    return out.Close();
}

int VarnelMenuDomain::WritePgciUt(VarnelLangUnit* firstUnit, bool ntsc, VarnelSectorBuffer* buffer,
                                  int* unresolved)
{
    if (!firstUnit || !buffer)
        return VARNEL_NULL_PTR;
    // The table nests two levels: a header with one pointer per language unit, then for each unit
    // a table with its own header, PGC pointers and records. Pointers come before the data they
    // address, so the inner parts are built in scratch buffers until their sizes are known. Unit
    // offsets count from the start of the whole table, record offsets from the start of their
    // unit's table.
    VarnelSectorBuffer units;     // every unit's PGC table, one after another
    std::vector<std::uint32_t> unitOffsets;
    std::vector<std::uint8_t> existence;
    const int unitCount = firstUnit->Count();
    // The first unit's table follows the header and all unit pointers: with two units it starts at
    // 8 + 2 * 8 = 24.
    const std::uint32_t unitsStart = PGCI_UT_HEADER_SIZE + PGCI_LU_SIZE * static_cast<std::uint32_t>(unitCount);

    for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(firstUnit)) {
        VarnelPgc* first = unit->GetFirstPgc();
        // An empty unit makes the whole call fail, with the caller's buffer still untouched.
        if (!first)
            return VARNEL_TITLE_EMPTY;
        // Records go to a scratch buffer first: their offsets depend on the PGC count.
        VarnelSectorBuffer records;
        std::vector<std::uint32_t> recordOffsets;
        std::uint8_t exists = 0;
        const int pgcCount = first->Count();
        const std::uint32_t recordsStart = PGCIT_HEADER_SIZE + PGCI_SRP_SIZE * static_cast<std::uint32_t>(pgcCount);
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(first)) {
            // Taken before the record is written, so it marks the record's first byte. With three
            // PGCs the first record lies at 8 + 3 * 8 = 32.
            recordOffsets.push_back(recordsStart + static_cast<std::uint32_t>(records.GetLength()));
            if (int rc = pgc->Write(records, false, ntsc, true, unresolved))
                return rc;
            exists |= MenuExistence(pgc->GetMenuId());
        }
        unitOffsets.push_back(unitsStart + static_cast<std::uint32_t>(units.GetLength()));
        existence.push_back(exists);

        int rc = units.PutBigEndian(static_cast<std::uint32_t>(pgcCount), 2); // number of PGCs
        rc |= units.PutFill(0, 2);
        // Offset of the unit table's last byte: 32 bytes of header and pointers plus 600 bytes of
        // records give 631.
        rc |= units.PutBigEndian(recordsStart + static_cast<std::uint32_t>(records.GetLength()) - 1, 4); // end address
        int k = 0;
        // Walks the chain in the same order as above, so k picks the offset of the matching
        // record.
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(first)) {
            const int menuId = pgc->GetMenuId();
            // The top bit marks an entry with a menu id: id 3 becomes 0x83, while id 0 leaves the
            // category empty.
            rc |= units.PutBigEndian(menuId ? static_cast<std::uint32_t>(0x80 + menuId) : 0, 1); // category
            rc |= units.PutFill(0, 3);
            rc |= units.PutBigEndian(recordOffsets[k++], 4); // record offset
        }
        rc |= units.PutBytes(records.GetData(), records.GetLength());
        if (rc)
            return rc;
    }

    // The caller's buffer is first touched here, after all units were built without error.
    int rc = buffer->PutBigEndian(static_cast<std::uint32_t>(unitCount), 2); // number of language units
    rc |= buffer->PutFill(0, 2);
    rc |= buffer->PutBigEndian(unitsStart + static_cast<std::uint32_t>(units.GetLength()) - 1, 4); // end address
    int i = 0;
    // Entry i of both vectors belongs to unit i, because the units are visited in the same order
    // as in the first loop.
    for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(firstUnit)) {
        std::uint8_t code[2];
        VarnelNarrowLanguage(unit->GetLangCode(), code);
        rc |= buffer->PutBytes(code, 2); // language code
        rc |= buffer->PutFill(0, 1);
        rc |= buffer->PutBigEndian(existence[i], 1); // menu existence
        rc |= buffer->PutBigEndian(unitOffsets[i], 4); // unit table offset
        ++i;
    }
    rc |= buffer->PutBytes(units.GetData(), units.GetLength());
    return rc;
}
