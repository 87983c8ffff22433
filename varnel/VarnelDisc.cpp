/*
 * Turns the in-memory disc model into a DVD-Video folder and lays out the video manager's tables
 * byte by byte. Prepare scans the title sets and menu VOBs, drops unused menu cells and validates
 * the result. Write then has each title set write itself, writes the menu VOBs, and builds
 * VIDEO_TS.IFO last, because the title search table needs the sector total of each title set. The
 * failure fields and the count of unresolved commands are shared state: Prepare resets the failed
 * title set and VOB, Write resets all of them, and the table writers add to the count as they go.
 */
#include "varnel/VarnelDisc.h"

#include "varnel/VarnelCommand.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelIfoTables.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace {

// First-play PGC: offsets within the record.
constexpr int FP_COMMAND_TABLE = 0xEC;
// The commands start right behind the 8-byte header of the command table: 0xEC + 8 = 0xF4. The two
// constants must move together.
constexpr int FP_COMMANDS = 0xF4;
constexpr int COMMAND_SIZE = 8;

// Looks at the first language unit only, and accepts null, so callers can pass the head of a list
// that may be empty.
bool HasPgc(const VarnelLangUnit* unit)
{
    return unit && unit->GetFirstPgc();
}

} // namespace

VarnelDisc::VarnelDisc() : VarnelMenuDomain(true) {}

// The disc owns the whole chain of title sets and the first-play PGC, so pointers handed out by
// AddTitleSet and GetFirstPlayPgc die with it.
VarnelDisc::~VarnelDisc()
{
    VarnelNode::DeleteChain(m_titleSets);
    delete m_firstPlay;
}

void VarnelDisc::SetProviderId(const char* text)
{
    m_providerId = text ? text : "";
    if (m_providerId.size() > PROVIDER_ID_SIZE) {
        // Texts are UTF-8: cut before the character that does not fit whole.
        size_t end = PROVIDER_ID_SIZE;
        // The byte at `end` is the first one cut off. While it is a UTF-8 continuation byte
        // (10xxxxxx), the cut falls inside a character and moves back. With 31 ASCII letters and a
        // two-byte character, byte 32 is a continuation and byte 31 a lead byte, so 31 bytes
        // remain.
        while (end > 0 && (static_cast<unsigned char>(m_providerId[end]) & 0xC0) == 0x80)
            --end;
        m_providerId.resize(end);
    }
}

VarnelTitleSet* VarnelDisc::AddTitleSet()
{
    return VarnelAppend(m_titleSets, new (std::nothrow) VarnelTitleSet());
}

VarnelPgc* VarnelDisc::GetFirstPlayPgc()
{
    // A null result from Create is not remembered as an answer: the next call tries again.
    if (!m_firstPlay)
        m_firstPlay = VarnelPgc::Create(2, nullptr);
    return m_firstPlay;
}

int VarnelDisc::Validate()
{
    if (int rc = ValidateMenus())
        return rc;
    int sum = 0;
    for (VarnelTitleSet* ts : VarnelChain<VarnelTitleSet>(m_titleSets)) {
        // A title set without titles has a null head and counts as 0. The limit is checked for
        // each set first and then for the sum, so 60 titles in each of two sets pass here and fail
        // at the end with 120.
        const int n = ts->GetFirstTitle() ? ts->GetFirstTitle()->Count() : 0;
        if (n > MAX_TITLES)
            return VARNEL_TITLE_TOO_MANY;
        sum += n;
    }
    return sum > MAX_TITLES ? VARNEL_TITLE_TOO_MANY : VARNEL_OK;
}

int VarnelDisc::Prepare(VarnelProgress* progress)
{
    m_failedTitleSet = 0;
    m_failedVob = nullptr;
    VarnelVob* menuVobs = GetFirstMenuVob();
    // Each title set and each menu VOB gets an equal part of the progress: two title sets and
    // three menu VOBs make five steps of 0.2. The zero test that follows also protects the
    // division 1.0 / n.
    const int n = (m_titleSets ? m_titleSets->Count() : 0) + (menuVobs ? menuVobs->Count() : 0);
    if (n == 0)
        return VARNEL_DVD_EMPTY;
    int number = 0;
    for (VarnelTitleSet* ts : VarnelChain<VarnelTitleSet>(m_titleSets)) {
        ++number;
        VarnelSubProgress share(progress, 1.0 / n);
        int rc = ts->ScanVobs(&share);
        if (rc == 0)
            rc = VarnelFinishStep(share);
        if (rc) {
            // Set only on failure, counting from 1, so that 0 can stand for the video manager or
            // the disc as a whole.
            m_failedTitleSet = number;
            return rc;
        }
    }
    // The video manager's menus lie one after another in VIDEO_TS.VOB.
    VarnelVob* failed = nullptr;
    if (int rc = VarnelScanVobSet(menuVobs, 1.0 / n, progress, &failed)) {
        m_failedVob = failed;
        return rc;
    }
    // Runs after the scans and before validation, so the menus are validated in the form that
    // Write will use. A validation error leaves the failure fields at their reset values, which
    // tells the caller that no single title set or VOB is to blame.
    DropUnusedMenuCells();
    return Validate();
}

namespace {

// VIDEO_TS.IFO and its backup make a folder a disc. They go first and are written last,
// so a write that fails part way, or a folder that held an earlier disc, never looks complete.
void RemoveVmgIfo(const std::string& folder)
{
    // The error_code overloads report through `ec` instead of throwing, and the result is ignored:
    // a file that is not there is the normal case for a new folder.
    std::error_code ec;
    const std::string base = VarnelFolderPath(folder);
    std::filesystem::remove(base + "VIDEO_TS.IFO", ec);
    std::filesystem::remove(base + "VIDEO_TS.BUP", ec);
}

} // namespace

int VarnelDisc::Write(const std::string& folder, VarnelProgress* progress)
{
    m_unresolved = 0;
    m_failedTitleSet = 0;
    m_failedVob = nullptr;
    VarnelClearFailedFile();
    // All the work sits in WriteFiles so that its many early returns pass through this one place,
    // where the name of the failed file is taken over, or cleared on success.
    const int rc = WriteFiles(folder, progress);
    m_failedFile = rc ? VarnelFailedFile() : std::string();
    return rc;
}

int VarnelDisc::WriteFiles(const std::string& folder, VarnelProgress* progress)
{
    if (int rc = VarnelCreateFolder(folder))
        return rc;
    RemoveVmgIfo(folder);
    // One share for each title set and one more for the menu VOBs of the video manager.
    const int n = (m_titleSets ? m_titleSets->Count() : 0) + 1;
    int number = 0;
    for (VarnelTitleSet* ts : VarnelChain<VarnelTitleSet>(m_titleSets)) {
        ++number;
        VarnelSubProgress share(progress, 1.0 / n);
        int rc = ts->Write(folder, &share, &m_unresolved);
        if (rc == 0)
            rc = VarnelFinishStep(share);
        if (rc) {
            m_failedTitleSet = number;
            return rc;
        }
    }
    {
        VarnelSubProgress share(progress, 1.0 / n);
        if (int rc = WriteMenuVobs(folder, 0, &share, &m_unresolved, &m_failedVob))
            return rc;
        if (int rc = VarnelFinishStep(share))
            return rc;
    }
    // Must follow the title sets: WriteTitleSearchTable refuses a set whose sector total is still
    // 0. On failure both the IFO and its backup are removed, since the backup copy may be what
    // failed.
    const int rc = WriteVmgIfo(folder, true);
    if (rc)
        RemoveVmgIfo(folder);
    else if (progress)
        progress->SetPos(100); // the shares' rounding can end a finished write below it
    return rc;
}

int VarnelDisc::WriteFirstPlayPgc(std::uint8_t* destination, int* length)
{
    if (!destination)
        return VARNEL_NULL_PTR;
    VarnelCommand* commands = m_firstPlay ? m_firstPlay->GetCommandList(VarnelPgc::LIST_PRE) : nullptr;
    const int count = commands ? commands->Count() : 0;
    if (count > VarnelPgc::MAX_COMMANDS)
        return VARNEL_CMD_TOO_MANY;
    std::uint8_t* p = destination;
    // An empty command list still yields one command, the default jump chosen below, so the table
    // never has a count of 0.
    const int commandCount = count ? count : 1;
    std::memset(p, 0, static_cast<size_t>(FP_COMMANDS + COMMAND_SIZE * commandCount));
    p[0x07] = 0xC0;                                     // playback time 0, 29.97 flag
    VarnelStoreBigEndian(p + 0xE4, FP_COMMAND_TABLE, 2); // command table
    VarnelStoreBigEndian(p + FP_COMMAND_TABLE, static_cast<std::uint32_t>(commandCount), 2); // pre-commands
    // The end address is the last byte counted from the start of the command table: an 8-byte
    // header plus 8 bytes for each command, minus 1. One command gives 15, three give 31.
    VarnelStoreBigEndian(p + FP_COMMAND_TABLE + 6, static_cast<std::uint32_t>(8 * commandCount + 7), 2); // end
    std::uint8_t* out = p + FP_COMMANDS;
    if (count) {
        for (VarnelCommand* cmd : VarnelChain<VarnelCommand>(commands)) {
            // An unresolvable jump stays a no-operation, counted for the caller.
            if (!cmd->GetBytes(out)) {
                // Clears whatever GetBytes may have put there before it gave up, so no half-built
                // command reaches the disc. The slot is kept, which leaves the numbering of the
                // later commands unchanged.
                std::fill(out, out + COMMAND_SIZE, 0);
                ++m_unresolved;
            }
            out += COMMAND_SIZE;
        }
    } else {
        static constexpr std::uint8_t TO_VMG_TITLE_MENU[8] = {0x30, 0x06, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00};
        static constexpr std::uint8_t TO_VTS1_ROOT_MENU[8] = {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00};
        static constexpr std::uint8_t TO_TITLE_1[8] = {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
        // Without commands of its own the disc starts at the first target that exists: the video
        // manager's menu, then the menu of the first title set, then title 1.
        const std::uint8_t* chosen = TO_TITLE_1;
        if (HasPgc(GetFirstLangUnit()))
            chosen = TO_VMG_TITLE_MENU;
        else if (m_titleSets && HasPgc(m_titleSets->GetMenuDomain().GetFirstLangUnit()))
            chosen = TO_VTS1_ROOT_MENU;
        std::memcpy(out, chosen, COMMAND_SIZE);
    }
    if (length)
        *length = FP_COMMANDS + COMMAND_SIZE * commandCount;
    return VARNEL_OK;
}

int VarnelDisc::WriteTitleSearchTable(VarnelTitleSet* first, std::uint32_t base, VarnelSectorBuffer* buffer)
{
    if (!first || !buffer)
        return VARNEL_NULL_PTR;
    // The table may start anywhere in the buffer; header and end address are worked out from this
    // offset. Because it appends, a caller that builds the table twice has to reset the buffer in
    // between.
    const size_t start = buffer->GetLength();
    int rc = buffer->PutFill(0, 8); // count and end address, stored last
    std::uint32_t titles = 0;
    for (VarnelTitleSet* ts : VarnelChain<VarnelTitleSet>(first)) {
        // Restarts at 0 for each title set, since this number counts within the set, while
        // `titles` runs over the whole disc.
        std::uint32_t ttn = 0;
        for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(ts->GetFirstTitle())) {
            bool cell = false, prePost = false, button = false;
            const bool commands = title->GetCommandUse(cell, prePost, button);
            // The flags add up in one byte: a title with some cell that is no chapter, with
            // commands, and those in cells, gives 0x40 + 0x20 + 0x04 = 0x64. The lowest two bits
            // come from the user operations of its first PGC alone.
            std::uint32_t type = title->IsEveryCellChapter() ? 0 : 0x40;
            type |= (cell ? 0x20 : 0) | (prePost ? 0x10 : 0) | (button ? 0x08 : 0) | (commands ? 0x04 : 0);
            if (VarnelPgc* pgc = title->GetFirstPgc())
                type |= pgc->GetUserOps() & 3;
            rc |= buffer->PutBigEndian(type, 1);                                            // playback type
            rc |= buffer->PutBigEndian(1, 1);                                               // angles
            rc |= buffer->PutBigEndian(static_cast<std::uint32_t>(title->CountChapters()), 2); // chapters
            rc |= buffer->PutBigEndian(0, 2);                                               // parental id mask
            rc |= buffer->PutBigEndian(static_cast<std::uint32_t>(ts->GetNumber()), 1);       // title set number
            rc |= buffer->PutBigEndian(++ttn, 1);                                           // title in the set
            rc |= buffer->PutBigEndian(base, 4);                                            // title set start
            ++titles;
        }
        if (rc)
            return rc;
        // A size of 0 would give the next title set the same start sector as this one, so the
        // table is refused instead.
        if (ts->GetTotalSectors() == 0)
            return VARNEL_VTS_UNKNOWN_SIZE;
        base += ts->GetTotalSectors();
    }
    // Fetched only after the last Put, so the pointer does not have to survive the buffer's
    // growth. The end address is relative to the table: two titles give 8 + 2 * 12 - 1 = 31.
    std::uint8_t* header = buffer->GetData() + start;
    VarnelStoreBigEndian(header, titles, 2); // number of titles
    VarnelStoreBigEndian(header + 4, static_cast<std::uint32_t>(buffer->GetLength() - start - 1), 4); // end
    return VARNEL_OK;
}

int VarnelDisc::WriteTitleSetAttributeTable(VarnelTitleSet* first, VarnelSectorBuffer* buffer)
{
    if (!first || !buffer)
        return VARNEL_NULL_PTR;
    const auto n = static_cast<std::uint32_t>(first->Count());
    int rc = buffer->PutBigEndian(n, 2); // number of title sets
    rc |= buffer->PutFill(0, 2);
    // The last byte of the table: 8 header bytes, then 4 for the offset and 776 for the record of
    // each set, minus 1. Two sets give 1567, with records at 16 and 792.
    rc |= buffer->PutBigEndian(780 * n + 7, 4); // end address
    for (std::uint32_t i = 0; i < n; ++i)
        rc |= buffer->PutBigEndian(8 + 4 * n + ATTRIBUTE_RECORD_SIZE * i, 4); // record offset
    if (rc)
        return rc;
    std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
    for (VarnelTitleSet* ts : VarnelChain<VarnelTitleSet>(first)) {
        rc |= buffer->PutBigEndian(ATTRIBUTE_RECORD_SIZE - 1, 4); // end address of the record
        rc |= buffer->PutFill(0, 4);                              // category
        std::memset(block, 0, sizeof block);
        if (int failed = ts->GetMenuDomain().GetAttributes(block))
            return failed;
        // The offsets above assume fixed records: the 8 bytes just written and the two attribute
        // blocks must together make ATTRIBUTE_RECORD_SIZE. A change to either block size has to be
        // matched there.
        rc |= buffer->PutBytes(block, VARNEL_MENU_ATTRIBUTE_SIZE);
        std::memset(block, 0, sizeof block);
        if (int failed = ts->GetTitleAttributes(block))
            return failed;
        rc |= buffer->PutBytes(block, VARNEL_ATTRIBUTE_SIZE);
        if (rc)
            return rc;
    }
    return VARNEL_OK;
}

int VarnelDisc::WriteVmgIfo(const std::string& folder, bool makeBackup)
{
    const std::string base = VarnelFolderPath(folder);
    const std::string ifoPath = base + "VIDEO_TS.IFO";
    const std::string bupPath = base + "VIDEO_TS.BUP";
    VarnelVob* menuVobs = GetFirstMenuVob();
    VarnelLangUnit* units = GetFirstLangUnit();
    // Menu VOBs without a language unit would have no PGC table to reach them, so they are refused
    // before the file is opened.
    if (menuVobs && !units)
        return VARNEL_MENULANG_EMPTY;
    VarnelIfoFile file;
    if (int rc = file.Open(ifoPath))
        return rc;

    const int titleSets = m_titleSets ? m_titleSets->Count() : 0;
    if (titleSets == 0)
        return VARNEL_DVD_EMPTY;
    if (titleSets > MAX_TITLE_SETS)
        return VARNEL_VTS_TOO_MANY;
    // VMGI_MAT with the first-play PGC behind it. A first-play PGC of more than 97
    // commands runs past sector 0, so the sector count follows its length rather than
    // letting it overwrite the title search table.
    std::uint8_t firstPlay[FP_COMMANDS + COMMAND_SIZE * VarnelPgc::MAX_COMMANDS];
    int firstPlayLength = 0;
    if (int rc = WriteFirstPlayPgc(firstPlay, &firstPlayLength))
        return rc;
    VarnelSectorBuffer mat;
    int rc = mat.PutFill(0, VMGI_MAT_SIZE);
    rc |= mat.PutBytes(firstPlay, static_cast<size_t>(firstPlayLength));
    if (rc)
        return rc;
    // Taken after the last Put into `mat`. The fields below are filled in through this pointer
    // until the end, so nothing may be appended to `mat` from here on.
    std::uint8_t* m = mat.GetData();
    std::memcpy(m, "DVDVIDEO-VMG", 12);
    m[0x21] = 0x11;                        // version 1.1
    VarnelStoreBigEndian(m + 0x26, 1, 2);  // volumes
    VarnelStoreBigEndian(m + 0x28, 1, 2);  // volume number
    m[0x2A] = 1;                           // side
    VarnelStoreBigEndian(m + 0x3E, static_cast<std::uint32_t>(titleSets), 2); // title sets
    const std::string& provider = m_providerId.empty() ? std::string("MIROLAN") : m_providerId;
    std::memcpy(m + 0x40, provider.data(), std::min(provider.size(), PROVIDER_ID_SIZE)); // provider id
    VarnelStoreBigEndian(m + 0x80, static_cast<std::uint32_t>(VMGI_MAT_SIZE + firstPlayLength - 1), 4);
    VarnelStoreBigEndian(m + 0x84, VMGI_MAT_SIZE, 4); // first-play PGC

    // The title search table's size is known before the VMG's size is, so it is built
    // once to place the tables and again once the title sets' start sectors are known.
    VarnelSectorBuffer ttSrpt, pgciUt, atrt, cadt, admap;
    // Only the size of this first build counts; its start sectors are based on 0 and are thrown
    // away.
    if ((rc = WriteTitleSearchTable(m_titleSets, 0, &ttSrpt)))
        return rc;
    // The running start sector of the next table. Each table's address is stored before its own
    // size is added, and a table that is left out keeps the address 0 from the initial fill.
    std::uint32_t s = static_cast<std::uint32_t>(mat.GetSectorCount());
    VarnelStoreBigEndian(m + 0xC4, s, 4); // TT_SRPT
    s += static_cast<std::uint32_t>(ttSrpt.GetSectorCount());
    if (HasPgc(units)) {
        // Without menu VOBs there is no video standard to ask for, and the menus are taken as
        // NTSC.
        const bool ntsc = !menuVobs || menuVobs->GetVideoStandard() == 2;
        if ((rc = WritePgciUt(units, ntsc, &pgciUt, &m_unresolved)))
            return rc;
        VarnelStoreBigEndian(m + 0xC8, s, 4); // VMGM_PGCI_UT
        s += static_cast<std::uint32_t>(pgciUt.GetSectorCount());
    }
    if ((rc = WriteTitleSetAttributeTable(m_titleSets, &atrt)))
        return rc;
    VarnelStoreBigEndian(m + 0xD0, s, 4); // VTS_ATRT
    s += static_cast<std::uint32_t>(atrt.GetSectorCount());
    std::uint32_t menuSectors = 0;
    if (menuVobs) {
        if ((rc = VarnelWriteCellAddressTable(menuVobs, &cadt)))
            return rc;
        VarnelStoreBigEndian(m + 0xD8, s, 4); // VMGM_C_ADT
        s += static_cast<std::uint32_t>(cadt.GetSectorCount());
        if ((rc = VarnelWriteVobuAddressMap(menuVobs, &admap)))
            return rc;
        VarnelStoreBigEndian(m + 0xDC, s, 4); // VMGM_VOBU_ADMAP
        s += static_cast<std::uint32_t>(admap.GetSectorCount());
        std::uint8_t block[VARNEL_ATTRIBUTE_SIZE];
        if ((rc = GetAttributes(block))) {
            m_failedVob = menuVobs; // the menus' attributes are those of the first
            return rc;
        }
        std::memcpy(m + 0x100, block, VARNEL_MENU_ATTRIBUTE_SIZE);
        menuSectors = VarnelSumVobSectors(menuVobs);
        // No table follows, so `s` is now the length of the IFO, and the menu VOBs start directly
        // behind it.
        VarnelStoreBigEndian(m + 0xC0, s, 4); // VMGM_VOBS
    }
    const std::uint32_t ifoSectors = s;
    VarnelStoreBigEndian(m + 0x1C, ifoSectors - 1, 4);                  // last sector of the IFO
    // The video manager is the IFO, the menu VOBs and a backup as long as the IFO. With 5 IFO
    // sectors and 100 menu sectors its last sector is 109, and the first title set starts at 110.
    VarnelStoreBigEndian(m + 0x0C, 2 * ifoSectors + menuSectors - 1, 4); // last sector of the VMG
    // Without this the second table would be appended to the first. Only the start sectors differ
    // between the two builds, so the size, and with it the layout in `s`, still holds.
    ttSrpt.Reset();
    if ((rc = WriteTitleSearchTable(m_titleSets, 2 * ifoSectors + menuSectors, &ttSrpt)))
        return rc;

    // The order must be the one in which `s` handed out the sectors above, or the addresses in
    // `mat` point to the wrong tables.
    for (VarnelSectorBuffer* table : {&mat, &ttSrpt, &pgciUt, &atrt, &cadt, &admap})
        if ((rc = file.Write(*table)))
            return rc;
    // Closed before the copy, so that the backup is made from the complete file and an error on
    // closing is reported.
    if ((rc = file.Close()))
        return rc;
    return makeBackup ? VarnelCopyFile(ifoPath, bupPath) : VARNEL_OK;
}
