/*
 * Keeps one program chain, with its commands, cells, buttons, links and colours, and serialises it
 * as a binary PGC record. The program list holds reference nodes whose ids are cell addresses, and
 * a cell command is tied to its cell by the same address, so cells must outlive both lists. Write
 * first checks the limits and computes the table offsets, then appends the header, commands,
 * program map, cell playback and cell position tables in exactly that order. Numbers of chains,
 * cells and commands are derived from list positions at that moment, so the lists must be complete
 * before Write is called.
 */
#include "varnel/VarnelPgc.h"

#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelConvert.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

// Palette of a new chain, 0x00BBGGRR.
constexpr std::uint32_t DEFAULT_PALETTE[VarnelPgc::PALETTE_SIZE] = {
    0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000, 0x0808C7, 0x24E624, 0xD41212, 0xF7F738,
    0xD91AD9, 0x2EEBEB, 0x009900, 0x990099, 0x999900, 0x990000, 0x000099, 0x009999,
};

// The table header is four 2-byte fields: the pre, post and cell command counts and the end
// address.
constexpr int COMMAND_TABLE_HEADER = 8;
constexpr int COMMAND_SIZE = 8;
// The header ends with the palette (16 entries at 164) and four 2-byte table offsets.
static_assert(164 + 4 * VarnelPgc::PALETTE_SIZE + 4 * 2 == VarnelPgc::HEADER_SIZE);
// Eight 2-byte audio controls start at 12 and the 4-byte subpicture controls at 28; they must end
// at 156, where the PGC links begin.
static_assert(12 + 8 * 2 + 4 * VarnelPgc::SUBPICTURE_STREAMS == 156);

// A playback time: the time code with the frame-rate flag in its frame byte.
std::uint32_t PlaybackTime(std::uint64_t ticks, bool ntsc)
{
    // Durations are counted in ticks of 1/90000 second.
    const std::uint32_t tc = VarnelSecondsToBcd(static_cast<double>(ticks) / 90000.0,
                                                ntsc ? VARNEL_NTSC_RATE : VARNEL_PAL_RATE);
    // A BCD frame count does not exceed 0x29, so the top two bits of the low byte are free for the
    // rate flag.
    return tc | (ntsc ? 0xC0u : 0x40u);
}

} // namespace

VarnelPgc::VarnelPgc(int domain, int menuId, VarnelLangUnit* owner)
    : m_domain(domain), m_menuId(menuId), m_owner(owner)
{
    for (int i = 0; i < PALETTE_SIZE; ++i)
        m_palette[i] = DEFAULT_PALETTE[i];
}

// Only stores the owner; putting the chain into the unit's list is left to the caller. Without an
// owner the domain is 0, and a failed allocation gives null.
VarnelPgc* VarnelPgc::Create(int menuId, VarnelLangUnit* owner)
{
    return new (std::nothrow) VarnelPgc(owner ? owner->GetDomain() : 0, menuId, owner);
}

VarnelPgc::~VarnelPgc()
{
    for (VarnelCommand*& list : m_commands)
        list = static_cast<VarnelCommand*>(VarnelNode::DeleteChain(list));
    // Only the reference nodes are deleted here. The cells they point at, the linked chains and
    // the owner belong to others.
    VarnelNode::DeleteChain(m_programs);
    VarnelNode::DeleteChain(m_buttons);
}

// Menu id 2 makes an entry in the VMG menu domain but not in the VTS menu domain, and id 0 in
// neither.
bool VarnelPgc::IsEntry() const
{
    if (m_domain == VARNEL_DOMAIN_VMG_MENU)
        return m_menuId != 0;
    if (m_domain == VARNEL_DOMAIN_VTS_MENU)
        return m_menuId != 0 && m_menuId != 2;
    return false;
}

// The 1-based number runs on through all language units: if the first unit has 3 chains, the
// second chain of the next unit is number 5. It is counted anew on each call and gives 0 when the
// owner's units do not contain this chain.
int VarnelPgc::GetNumber() const
{
    if (!m_owner)
        return Index() + 1;
    int n = 0;
    for (VarnelLangUnit* unit : VarnelChain<VarnelLangUnit>(m_owner->GetFirst()))
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(unit->GetFirstPgc())) {
            ++n;
            if (pgc == this)
                return n;
        }
    return 0;
}

// ---- commands ----

VarnelCommand* VarnelPgc::AppendCommand(int list, int place)
{
    return VarnelAppend(m_commands[list], VarnelCommand::Create(m_domain, place));
}

VarnelCommand* VarnelPgc::AddPreCommand()
{
    return AppendCommand(LIST_PRE, VarnelCommand::PLACE_PRE);
}

VarnelCommand* VarnelPgc::AddPostCommand()
{
    return AppendCommand(LIST_POST, VarnelCommand::PLACE_POST);
}

VarnelCommand* VarnelPgc::FindCellCommand(const VarnelCell* cell) const
{
    const auto id = reinterpret_cast<VarnelId>(cell);
    for (VarnelCommand* cmd : VarnelChain<VarnelCommand>(m_commands[LIST_CELL]))
        if (cmd->GetId() == id)
            return cmd;
    return nullptr;
}

// Creates the command on first request and gives it the cell's address as its id, which is how
// FindCellCommand recognises it later.
VarnelCommand* VarnelPgc::GetCellCommand(VarnelCell* cell)
{
    if (VarnelCommand* cmd = FindCellCommand(cell))
        return cmd;
    VarnelCommand* cmd = AppendCommand(LIST_CELL, VarnelCommand::PLACE_CELL);
    if (cmd)
        cmd->SetId(reinterpret_cast<VarnelId>(cell));
    return cmd;
}

// Takes ownership of the chain and deletes the list it replaces. Passing the current head again
// changes nothing, but a later node of the same list must not be passed, as it would be deleted
// with the rest.
void VarnelPgc::SetCommandList(int index, VarnelCommand* chain)
{
    if (index < LIST_PRE || index > LIST_CELL)
        return;
    if (m_commands[index] != chain)
        VarnelNode::DeleteChain(m_commands[index]);
    m_commands[index] = chain;
}

VarnelCommand* VarnelPgc::GetCommandList(int index) const
{
    return (index >= LIST_PRE && index <= LIST_CELL) ? m_commands[index] : nullptr;
}

// Counts every cell command, even one whose cell is not in the program list, so the limit in Write
// can be stricter than the table it produces.
int VarnelPgc::GetCommandCount() const
{
    int n = 0;
    for (VarnelCommand* list : m_commands)
        if (list)
            n += list->Count();
    return n;
}

// ---- cells ----

void VarnelPgc::AddCells(VarnelCell* cell, bool following)
{
    // A cell that is already listed ends the whole run instead of being skipped: with B listed,
    // adding A, B, C adds A only. Cells added before the stop remain.
    for (VarnelCell* c = cell; c; c = following ? static_cast<VarnelCell*>(c->GetNext()) : nullptr) {
        if (m_programs && m_programs->FindId(reinterpret_cast<VarnelId>(c)) == 0)
            return;
        VarnelNode* ref = VarnelNode::NewRef(c);
        if (!ref)
            return;
        VarnelAppend(m_programs, ref);
    }
}

// The first cell decides; later cells may belong to other VOBs.
VarnelVob* VarnelPgc::GetVob() const
{
    return m_programs ? m_programs->RefTarget<VarnelCell>()->GetVob() : nullptr;
}

std::uint64_t VarnelPgc::GetDuration() const
{
    std::uint64_t total = 0;
    for (VarnelNode* ref = m_programs; ref; ref = ref->GetNext())
        total += ref->RefTarget<VarnelCell>()->m_duration;
    return total;
}

VarnelCell* VarnelPgc::GetCellAt(double seconds) const
{
    if (!m_programs)
        return nullptr;
    // The half tick absorbs rounding errors in the seconds, so a time computed from a cell's start
    // does not fall into the cell before it.
    const double ticks = seconds * 90000.0 + 0.5;
    std::uint64_t sum = 0;
    VarnelCell* cell = nullptr;
    for (VarnelNode* ref = m_programs; ref; ref = ref->GetNext()) {
        cell = ref->RefTarget<VarnelCell>();
        sum += cell->m_duration;
        // The strict comparison gives a boundary to the later cell: with two cells of 90000 ticks,
        // 1.0 second becomes 90000.5 and selects the second. Times past the end select the last
        // cell.
        if (static_cast<double>(sum) > ticks)
            return cell;
    }
    return cell;
}

void VarnelPgc::DropUnusedCells()
{
    VarnelNode* ref = m_programs;
    while (ref) {
        // Remove deletes the reference node, so its successor is fetched beforehand.
        VarnelNode* next = ref->GetNext();
        if (!ref->RefTarget<VarnelCell>()->IsUsed()) {
            // The head has to move on before the node goes, because Remove knows nothing of
            // m_programs.
            if (ref == m_programs)
                m_programs = next;
            ref->Remove();
        }
        ref = next;
    }
}

// ---- settings ----

void VarnelPgc::SetLink(int which, VarnelPgc* pgc)
{
    // Links are not owned. Write calls GetNumber on them, so a linked chain must still exist then
    // or its link be reset to null.
    if (which >= LINK_NEXT && which <= LINK_GO_UP)
        m_links[which] = pgc;
}

VarnelPgc* VarnelPgc::GetLink(int which) const
{
    return (which >= LINK_NEXT && which <= LINK_GO_UP) ? m_links[which] : nullptr;
}

// Packs the four stream numbers into one word, one byte each: 1, 2, 3, 4 becomes 0x01020304.
// Higher bits of each argument are dropped, and an index out of range is ignored.
void VarnelPgc::SetSubpictureControl(int index, int normal, int wide, int letterbox, int panScan)
{
    if (index < 0 || index >= SUBPICTURE_STREAMS)
        return;
    m_subpictureControl[index] = (static_cast<std::uint32_t>(normal) & 0xFF) << 24 |
                                 (static_cast<std::uint32_t>(wide) & 0xFF) << 16 |
                                 (static_cast<std::uint32_t>(letterbox) & 0xFF) << 8 |
                                 (static_cast<std::uint32_t>(panScan) & 0xFF);
}

std::uint32_t VarnelPgc::GetSubpictureControl(int index) const
{
    return (index >= 0 && index < SUBPICTURE_STREAMS) ? m_subpictureControl[index] : 0;
}

// Returns how many entries were taken. A count of 20 is cut to 16, while a count of 4 leaves
// entries 4 to 15 as they were.
int VarnelPgc::SetPalette(const std::uint32_t* colours, int count)
{
    if (!colours || count <= 0)
        return 0;
    const int n = count < PALETTE_SIZE ? count : PALETTE_SIZE;
    for (int i = 0; i < n; ++i)
        m_palette[i] = colours[i];
    return n;
}

// ---- buttons ----

VarnelButton* VarnelPgc::AddButton(const char* name)
{
    return VarnelAppend(m_buttons, VarnelButton::Create(m_domain, name));
}

// A command whose eight bytes are all zero counts as none, as does one whose bytes cannot be
// produced.
bool VarnelPgc::HasButtonCommands() const
{
    for (VarnelButton* button : VarnelChain<VarnelButton>(m_buttons)) {
        std::uint8_t bytes[8] = {};
        if (!button->GetCommand() || !button->GetCommand()->GetBytes(bytes))
            continue;
        for (std::uint8_t b : bytes)
            if (b)
                return true;
    }
    return false;
}

// ---- the PGC record ----

int VarnelPgc::Write(VarnelSectorBuffer& buffer, bool allCellsArePrograms, bool ntsc,
                     bool singleSubpictureControl, int* unresolved) const
{
    // The limits are checked before anything is put into the buffer, so a chain that is too large
    // leaves no partial record behind.
    if (GetCommandCount() > MAX_COMMANDS)
        return VARNEL_CMD_TOO_MANY;

    std::vector<VarnelCell*> cells;
    for (VarnelNode* ref = m_programs; ref; ref = ref->GetNext())
        cells.push_back(ref->RefTarget<VarnelCell>());
    // Both counts are single bytes of the record.
    if (cells.size() > MAX_CELLS)
        return VARNEL_CELL_TOO_MANY;

    // Cell commands go out in program-list order, and each cell names its command by its
    // place in that written order, so the numbers always point at the right command.
    std::vector<VarnelCommand*> cellCommands;
    // Command numbers start at 1; 0 means that the cell has no command.
    std::vector<int> cellCommandNumber(cells.size(), 0);
    for (size_t i = 0; i < cells.size(); ++i)
        if (VarnelCommand* cmd = FindCellCommand(cells[i])) {
            cellCommands.push_back(cmd);
            cellCommandNumber[i] = static_cast<int>(cellCommands.size());
        }
    const int preCount = m_commands[LIST_PRE] ? m_commands[LIST_PRE]->Count() : 0;
    const int postCount = m_commands[LIST_POST] ? m_commands[LIST_POST]->Count() : 0;
    const int commandCount = preCount + postCount + static_cast<int>(cellCommands.size());

    int programs = 0;
    for (VarnelCell* cell : cells)
        if (allCellsArePrograms || cell->IsProgram())
            ++programs;

    const int commandTableSize = commandCount ? COMMAND_TABLE_HEADER + COMMAND_SIZE * commandCount : 0;
    // Rounds up to an even size, so 3 programs take 4 bytes. The padding byte written after the
    // map must agree with this.
    const int programMapSize = (programs + 1) & ~1;
    const int commandTableOffset = commandCount ? HEADER_SIZE : 0;
    // Offsets count from the start of the record. With 2 commands and 3 programs, the 236-byte
    // header and 24-byte command table put the map at 260 and cell playback at 264.
    const int programMapOffset = cells.empty() ? 0 : HEADER_SIZE + commandTableSize;
    const int cellPlaybackOffset = cells.empty() ? 0 : programMapOffset + programMapSize;
    // CELL_PLAYBACK_SIZE must match the six 4-byte fields written for each cell below, or this
    // offset misses its table.
    const int cellPositionOffset =
        cells.empty() ? 0 : cellPlaybackOffset + CELL_PLAYBACK_SIZE * static_cast<int>(cells.size());

    std::array<std::uint8_t, HEADER_SIZE> h{};
    // 0: two zero bytes
    h[2] = static_cast<std::uint8_t>(programs);     // number of programs
    h[3] = static_cast<std::uint8_t>(cells.size()); // number of cells
    VarnelStoreBigEndian(&h[4], PlaybackTime(GetDuration(), ntsc), 4); // playback time
    VarnelStoreBigEndian(&h[8], m_userOps, 4);      // prohibited user operations
    // Only the first cell's VOB determines the stream controls; without a cell or a VOB they all
    // stay zero.
    if (VarnelVob* vob = cells.empty() ? nullptr : cells.front()->GetVob()) {
        std::uint32_t audioMask = 0;
        vob->GetAudioCount(&audioMask);
        // Bit i of the mask marks stream i as present. Its control is 0x80 plus the stream's
        // number, followed by a zero byte: number 1 gives 0x81.
        for (int i = 0; i < 8; ++i) // 12: audio stream controls
            if (audioMask & (1u << i))
                h[12 + 2 * i] = static_cast<std::uint8_t>(0x80 + vob->GetAudioNumber(i));
        std::uint32_t subpictureMask = 0;
        vob->GetSubpictureCount(&subpictureMask);
        for (int j = 0; j < SUBPICTURE_STREAMS; ++j) { // 28: subpicture stream controls
            // In single mode, slot 0 is written as soon as any subpicture stream exists. For a
            // mask of 4, that means slot 0 instead of slot 2.
            const bool written = singleSubpictureControl ? (j == 0 && subpictureMask != 0)
                                                         : (subpictureMask & (1u << j)) != 0;
            // The addition sets the top bit as the presence mark, 0x01020304 becoming 0x81020304.
            // This holds only while the normal stream number is below 0x80.
            if (written)
                VarnelStoreBigEndian(&h[28 + 4 * j], m_subpictureControl[j] + 0x80000000u, 4);
        }
    }
    for (int k = 0; k < 3; ++k) // 156: next, previous, go-up PGC numbers
        VarnelStoreBigEndian(&h[156 + 2 * k], m_links[k] ? static_cast<std::uint32_t>(m_links[k]->GetNumber()) : 0, 2);
    // 162: still time 0; 163: playback mode 0
    for (int i = 0; i < PALETTE_SIZE; ++i) // 164: palette as 0, Y, Cr, Cb
        VarnelStoreBigEndian(&h[164 + 4 * i], VarnelRgbToYCrCb(m_palette[i]), 4);
    // An offset of 0 stands for a table that is not written.
    VarnelStoreBigEndian(&h[228], static_cast<std::uint32_t>(commandTableOffset), 2);
    VarnelStoreBigEndian(&h[230], static_cast<std::uint32_t>(programMapOffset), 2);
    VarnelStoreBigEndian(&h[232], static_cast<std::uint32_t>(cellPlaybackOffset), 2);
    VarnelStoreBigEndian(&h[234], static_cast<std::uint32_t>(cellPositionOffset), 2);
    if (int rc = buffer.PutBytes(h.data(), h.size()))
        return rc;

    if (commandCount) {
        // Results are OR-ed together, so a failure in any call is still non-zero at the single
        // check after the table.
        int rc = buffer.PutBigEndian(static_cast<std::uint32_t>(preCount), 2);
        rc |= buffer.PutBigEndian(static_cast<std::uint32_t>(postCount), 2);
        rc |= buffer.PutBigEndian(static_cast<std::uint32_t>(cellCommands.size()), 2);
        // The end address is that of the last byte, counted from the start of this table: 2
        // commands give 8 + 16 - 1 = 23.
        rc |= buffer.PutBigEndian(static_cast<std::uint32_t>(commandTableSize - 1), 2); // end address
        auto putCommand = [&](const VarnelCommand* cmd) {
            // An unresolvable target must not reach the disc as stale bytes: write a
            // no-operation in its place and let the caller report it.
            std::uint8_t bytes[COMMAND_SIZE] = {};
            if (!cmd->GetBytes(bytes)) {
                std::fill(bytes, bytes + COMMAND_SIZE, 0);
                // The counter is added to and not reset, so one variable can collect the total
                // over several chains.
                if (unresolved)
                    ++*unresolved;
            }
            rc |= buffer.PutBytes(bytes, COMMAND_SIZE);
        };
        // Relies on LIST_PRE and LIST_POST being neighbours. Cell commands follow separately,
        // because their order comes from the program list and not from their own list.
        for (int list = LIST_PRE; list <= LIST_POST; ++list)
            for (VarnelCommand* cmd : VarnelChain<VarnelCommand>(m_commands[list]))
                putCommand(cmd);
        for (VarnelCommand* cmd : cellCommands)
            putCommand(cmd);
        if (rc)
            return rc;
    }

    if (!cells.empty()) {
        int rc = 0;
        // If only the first and third of four cells are programs, the map is 1, 3.
        for (size_t i = 0; i < cells.size(); ++i) // program map: cell number of each program
            if (allCellsArePrograms || cells[i]->IsProgram())
                rc |= buffer.PutBigEndian(static_cast<std::uint32_t>(i + 1), 1);
        if (programs & 1)
            rc |= buffer.PutFill(0, 1);
        if (rc)
            return rc;

        for (size_t i = 0; i < cells.size(); ++i) { // cell playback table
            const VarnelCell* cell = cells[i];
            std::uint32_t category = 0;
            // A cell joins seamlessly only if the one before it has neither a command nor a still
            // time, since either interrupts playback between them. The first cell is never marked.
            if (i > 0 && !cellCommandNumber[i - 1] && cells[i - 1]->GetStillTime() == 0)
                category |= 1u << 27; // seamless
            if (i == 0 || cell->GetVob() != cells[i - 1]->GetVob())
                category |= 1u << 25; // discontinuity
            // The still time occupies bits 8 to 15 and must stay within 0 to 255 to keep out of
            // the flags. A seamless cell in the same VOB with still time 5 and command 2 gives
            // 0x08000502.
            category |= static_cast<std::uint32_t>(cell->GetStillTime()) << 8;
            category |= static_cast<std::uint32_t>(cellCommandNumber[i]);
            rc |= buffer.PutBigEndian(category, 4);
            rc |= buffer.PutBigEndian(PlaybackTime(cell->m_duration, ntsc), 4);
            rc |= buffer.PutBigEndian(cell->m_firstVobuStart, 4);
            rc |= buffer.PutBigEndian(0, 4); // first interleaved unit end
            rc |= buffer.PutBigEndian(cell->m_lastVobuStart, 4);
            rc |= buffer.PutBigEndian(cell->m_lastVobuEnd, 4);
        }
        if (rc)
            return rc;

        // The entries follow the program list, but the numbers are places in the VOB and cell
        // chains themselves. Listing the third cell of a chain before its first therefore writes
        // cell numbers 3 and 1.
        for (const VarnelCell* cell : cells) { // cell position table
            const VarnelVob* vob = cell->GetVob();
            // VOB numbers start at 1, which leaves 0 for a cell without a VOB.
            rc |= buffer.PutBigEndian(vob ? static_cast<std::uint32_t>(vob->Index() + 1) : 0, 2);
            rc |= buffer.PutFill(0, 1);
            rc |= buffer.PutBigEndian(static_cast<std::uint32_t>(cell->Index() + 1), 1);
        }
        if (rc)
            return rc;
    }
    return VARNEL_OK;
}
