// Copies a scanned stream source into the VOB files of its domain, rewriting each
// navigation pack for the finished disc.
#include "varnel/VarnelVob.h"

#include "varnel/VarnelButton.h"
#include "varnel/VarnelConvert.h"
#include "varnel/VarnelPackReader.h"
#include "varnel/VarnelVobFile.h"

#include <cstring>

namespace {

// Navigation pack fields, from the pack's first byte.
constexpr int PCI_NV_PCK_LBN = 45;
constexpr int PCI_VOBU_UOP_CTL = 53;
constexpr int PCI_E_ELTM = 69;
constexpr int HLI_SS = 141;
constexpr int HLI_S_PTM = 143;
constexpr int HLI_E_PTM = 147;
constexpr int BTN_SL_E_PTM = 151;
constexpr int BTN_MD = 155;
constexpr int BTN_OFN = 157;
constexpr int BTN_NS = 158;
constexpr int NSL_BTN_NS = 159;
constexpr int FOSL_BTNN = 161;
constexpr int FOAC_BTNN = 162;
constexpr int BTN_COLIT = 163;
constexpr int BTN_COLIT_SIZE = 24;
constexpr int BTN_IT = 187;
constexpr int BTN_IT_SLOTS = 36;
constexpr int DSI_NV_PCK_LBN = 1035;
constexpr int DSI_VOBU_VOB_IDN = 1055;
constexpr int DSI_VOBU_C_IDN = 1058;
constexpr int DSI_C_ELTM = 1059;
constexpr int NEXT_VIDEO = 1265;
constexpr int FWDA = 1269;
constexpr int NEXTVOBU = 1345;
constexpr int PREVVOBU = 1349;
constexpr int BWDA = 1353;
constexpr int PREV_VIDEO = 1429;
static_assert(BTN_COLIT + BTN_COLIT_SIZE == BTN_IT);
static_assert(BTN_IT + BTN_IT_SLOTS * VarnelButton::RECORD_SIZE == 835);
// Each table holds 19 pointers of four bytes: 1269 + 76 = 1345 and 1353 + 76 = 1429.
static_assert(FWDA + 19 * 4 == NEXTVOBU && BWDA + 19 * 4 == PREV_VIDEO);

constexpr std::uint32_t NO_VOBU = 0x3FFFFFFF;
constexpr std::uint32_t NO_VIDEO = 0xBFFFFFFF;

// Search intervals in seconds, in the order of the pointer fields.
constexpr double FORWARD[19] = {120, 60, 30, 10, 7.5, 7, 6.5, 6, 5.5, 5, 4.5, 4, 3.5, 3, 2.5, 2, 1.5, 1, 0.5};
// The order is the reverse of FORWARD, because the index is also the pointer's place in the pack:
// entry 0 is 120 seconds ahead, but only half a second back.
constexpr double BACKWARD[19] = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 10, 30, 60, 120};

// A time code field in seconds; the two top bits of its frame byte give the rate.
double FieldRate(std::uint32_t field)
{
    return (field & 0xC0) == 0x40 ? 25.0 : 30.0;
}

double FieldSeconds(std::uint32_t field)
{
    // The rate bits share a byte with the frame count and must be masked off before the BCD
    // conversion: a frame byte of 0x52 means 25 frames per second and frame 12.
    return VarnelBcdToSeconds(field & ~0xC0u, FieldRate(field));
}

std::uint32_t FieldFromSeconds(double seconds, std::uint32_t field)
{
    // The rate bits of the old field are carried over, so the new time is counted and marked at
    // the same rate.
    return VarnelSecondsToBcd(seconds, FieldRate(field)) | (field & 0xC0);
}

// What WriteHighlight needs to know about a menu, gathered once per source by WriteVob. A null
// `first` means no highlight is written, and null `colours` clears the colour table. `groups` is
// used as a divisor and must not be zero.
struct Highlight {
    VarnelButton* first = nullptr;
    const std::uint8_t* colours = nullptr;
    int groups = 1;
    int buttons = 0;
};

// The highlight information of a menu, the same in every navigation pack but HLI_SS.
void WriteHighlight(std::uint8_t* pack, const Highlight& h, bool firstVobu, std::uint32_t firstPtm, int* unresolved)
{
    VarnelStoreBigEndian(pack + HLI_SS, firstVobu ? 1 : 2, 2);
    VarnelStoreBigEndian(pack + HLI_S_PTM, firstPtm, 4);
    VarnelStoreBigEndian(pack + HLI_E_PTM, 0xFFFFFFFF, 4);
    VarnelStoreBigEndian(pack + BTN_SL_E_PTM, 0xFFFFFFFF, 4);
    VarnelButton* first = h.first;
    // The group count goes in the high nibble and the type of group 0 in the low one, so two
    // groups with type 1 first give 0x21. The next byte takes the types of groups 1 and 2 in the
    // same way.
    pack[BTN_MD] = static_cast<std::uint8_t>(h.groups * 16 + (first->GetGroupType(0) & 15));
    pack[BTN_MD + 1] = h.groups == 3   ? static_cast<std::uint8_t>((first->GetGroupType(1) & 15) * 16 + (first->GetGroupType(2) & 15))
                       : h.groups == 2 ? static_cast<std::uint8_t>((first->GetGroupType(1) & 15) * 16)
                                       : 0;
    pack[BTN_OFN] = 0;
    pack[BTN_NS] = static_cast<std::uint8_t>(h.buttons);
    pack[NSL_BTN_NS] = static_cast<std::uint8_t>(h.buttons);
    VarnelButton* selected = first->FindSelected();
    VarnelButton* activated = first->FindActivated();
    // Buttons are numbered from 1 in the pack, which leaves 0 to say that there is none.
    pack[FOSL_BTNN] = selected ? static_cast<std::uint8_t>(selected->Index() + 1) : 0;
    pack[FOAC_BTNN] = activated ? static_cast<std::uint8_t>(activated->Index() + 1) : 0;
    if (h.colours)
        VarnelButtonColoursToHli(h.colours, pack + BTN_COLIT);
    else
        std::memset(pack + BTN_COLIT, 0, BTN_COLIT_SIZE);
    // All 36 slots are cleared first, so that slots without a button keep nothing from the source
    // pack.
    std::memset(pack + BTN_IT, 0, BTN_IT_SLOTS * VarnelButton::RECORD_SIZE);
    for (int g = 0; g < h.groups; ++g) {
        // The groups share the 36 slots evenly: with two groups the second starts at slot 18, with
        // three they start at 0, 12 and 24. The button limit checked in WriteVob keeps one group
        // from running into the next.
        std::uint8_t* record = pack + BTN_IT + VarnelButton::RECORD_SIZE * (g * BTN_IT_SLOTS / h.groups);
        for (VarnelButton* b : VarnelChain<VarnelButton>(first)) {
            // WriteRecord stands first in the condition because it must run even when no counter
            // was passed. A false result is only counted, once per record and not once per button.
            if (!b->WriteRecord(record, g) && unresolved)
                ++*unresolved;
            record += VarnelButton::RECORD_SIZE;
        }
    }
}

} // namespace

void VarnelButtonColoursToHli(const std::uint8_t* block, std::uint8_t* out)
{
    // Entries 0..3 of each group of four belong to the pixel values 0, 2, 3, 1; the
    // highlight table holds them as nibbles in the order 3, 2, 1, 0.
    for (int set = 0; set < 3; ++set)
        for (int state = 0; state < 2; ++state) {
            // The block has 16 bytes per set and 8 per state, the output half of that: set 1,
            // state 1 is read from byte 24 and written to byte 12.
            const std::uint8_t* c = block + 16 * set + 8 * state;
            const std::uint8_t* t = c + 4;
            std::uint8_t* o = out + 8 * set + 4 * state;
            // Entries 1, 2, 3, 4 become the bytes 0x32 and 0x41.
            o[0] = static_cast<std::uint8_t>((c[2] & 15) << 4 | (c[1] & 15));
            o[1] = static_cast<std::uint8_t>((c[3] & 15) << 4 | (c[0] & 15));
            o[2] = static_cast<std::uint8_t>((t[2] & 15) << 4 | (t[1] & 15));
            o[3] = static_cast<std::uint8_t>((t[3] & 15) << 4 | (t[0] & 15));
        }
}

namespace {

// Rewrites the navigation packs of one source in order, one VOBU record per pack.
class NavPatcher {
public:
    // The highlight is kept by reference and has to outlive the patcher.
    NavPatcher(VarnelVobu* first, std::uint32_t startSector, std::uint32_t vobId, const Highlight& hl,
               int* unresolved)
        : m_first(first), m_startSector(startSector), m_vobId(vobId), m_hl(hl), m_unresolved(unresolved)
    {
    }

    // Expects the records in chain order, each with its own navigation pack, since the cell ends
    // and the base times are carried from one call to the next.
    void Patch(std::uint8_t* pack, VarnelVobu* v)
    {
        const int cell = v->m_cellNumber;
        VarnelStoreBigEndian(pack + DSI_VOBU_VOB_IDN, m_vobId, 2);
        pack[DSI_VOBU_C_IDN] = static_cast<std::uint8_t>(cell);

        // Search pointers may not reach past the ends of the cell. The cell's ends are
        // looked up once, when its first VOBU comes, so long cells stay linear.
        if (!m_firstOfCell || m_firstOfCell->m_cellNumber != cell) {
            m_firstOfCell = v;
            while (m_firstOfCell->Prev() && m_firstOfCell->Prev()->m_cellNumber == cell)
                m_firstOfCell = m_firstOfCell->Prev();
            m_last = v;
            while (m_last->Next() && m_last->Next()->m_cellNumber == cell)
                m_last = m_last->Next();
        }
        // Only a cell followed by another one is cut off here; in the last cell of the source the
        // forward pointers stay as they were read.
        if (m_last->Next()) {
            // Seconds from the start of this VOBU to the end of its cell. With 8 seconds left, the
            // pointers for 120, 60, 30 and 10 are blanked and 7.5 and below stay.
            const double r = (static_cast<double>(m_last->m_endPtm) - v->m_startPtm) / 90000.0;
            for (int i = 0; i < 19; ++i)
                if (FORWARD[i] > r)
                    VarnelStoreBigEndian(pack + FWDA + 4 * i, NO_VOBU, 4);
            if (m_last == v) {
                VarnelStoreBigEndian(pack + NEXT_VIDEO, NO_VIDEO, 4);
                VarnelStoreBigEndian(pack + NEXTVOBU, NO_VOBU, 4);
            }
        }
        if (m_firstOfCell->Prev()) {
            // The mirror case: 3.2 seconds into the cell, the pointers up to 3 seconds back stay
            // and those from 3.5 on are blanked.
            const double r = (static_cast<double>(v->m_startPtm) - m_firstOfCell->m_startPtm) / 90000.0;
            for (int i = 0; i < 19; ++i)
                if (BACKWARD[i] > r)
                    VarnelStoreBigEndian(pack + BWDA + 4 * i, NO_VOBU, 4);
            if (m_firstOfCell == v) {
                VarnelStoreBigEndian(pack + PREV_VIDEO, NO_VIDEO, 4);
                VarnelStoreBigEndian(pack + PREVVOBU, NO_VOBU, 4);
            }
        }

        if (m_startSector > 0) {
            // The scan accepted the pack only if this number was its place in the source, so
            // adding the start gives its place in the whole set: pack 120 of a source starting at
            // 5000 becomes 5120.
            const std::uint32_t lbn = VarnelGet32(pack + PCI_NV_PCK_LBN) + m_startSector;
            VarnelStoreBigEndian(pack + PCI_NV_PCK_LBN, lbn, 4);
            VarnelStoreBigEndian(pack + DSI_NV_PCK_LBN, lbn, 4);
        }
        VarnelStoreBigEndian(pack + PCI_VOBU_UOP_CTL, v->m_userOps, 4);

        // Elapsed times count from the start of the cell.
        const std::uint32_t e = VarnelGet32(pack + PCI_E_ELTM);
        const std::uint32_t k = VarnelGet32(pack + DSI_C_ELTM);
        // The first VOBU of a cell sets the base for the rest, so its own times come out as zero.
        // With a base of 12 seconds, a later 12.5 becomes 0.5.
        if (m_firstOfCell == v) {
            m_baseE = FieldSeconds(e);
            m_baseK = FieldSeconds(k);
        }
        if (m_baseE > 0.0) {
            VarnelStoreBigEndian(pack + PCI_E_ELTM, FieldFromSeconds(FieldSeconds(e) - m_baseE, e), 4);
            VarnelStoreBigEndian(pack + DSI_C_ELTM, FieldFromSeconds(FieldSeconds(k) - m_baseK, k), 4);
        }

        if (m_hl.first)
            WriteHighlight(pack, m_hl, v == m_first, m_first->m_startPtm, m_unresolved);
    }

private:
    VarnelVobu* m_first;
    std::uint32_t m_startSector;
    std::uint32_t m_vobId;
    const Highlight& m_hl;
    int* m_unresolved;
    VarnelVobu* m_firstOfCell = nullptr; // ends of the cell of the current VOBU
    VarnelVobu* m_last = nullptr;
    double m_baseE = 0.0;
    double m_baseK = 0.0;
};

bool ReportBytes(VarnelProgress* progress, std::uint64_t done, std::uint64_t size)
{
    // Returns false only when the progress sink asks to stop; without a sink or a size there is
    // nothing to report. Percentages are rounded, so 2 bytes of 3 show as 67.
    return !progress || !size || progress->SetPos(static_cast<int>(done * 100.0 / size + 0.5));
}

} // namespace

// Two paths lead to the same output. If the file still carries the stamp of the scan, only the
// navigation packs are read and patched and the runs between them are copied in bulk; otherwise
// every pack goes through the reader again. Both need the records and cell numbers that the scan
// and BuildCellTable left behind.
int VarnelVob::WriteVob(VarnelVobFile& out, VarnelProgress* progress, VarnelButton* firstButton,
                        const std::uint8_t* buttonColours, int* unresolved)
{
    VarnelPackReader reader;
    if (int rc = reader.Open(m_path))
        return rc;

    Highlight hl;
    if (firstButton) {
        // The caller may pass any button of the chain, as it is wound back to the first.
        hl.first = static_cast<VarnelButton*>(firstButton->GetFirst());
        hl.colours = buttonColours;
        hl.groups = hl.first->GetGroupCount();
        hl.buttons = hl.first->Count();
        // Checked before anything is written: one group allows 36 buttons, two allow 18 and three
        // allow 12.
        if (hl.buttons > BTN_IT_SLOTS / hl.groups)
            return VARNEL_BTN_TOO_MANY;
    }
    // The VOB id is read before the first pack goes out, because writing that pack moves the
    // counter on to the next source.
    NavPatcher patcher(m_vobus, m_startSector, out.GetVobId(), hl, unresolved);

    // The file the scan read, unchanged: its navigation packs are where the scan found them
    // and every other pack passed the scan's checks, so the packs between are copied as
    // they are.
    fileio::FileStamp now;
    if (m_scanStampValid && reader.GetStamp(&now) && now == m_scanStamp && now.size % VARNEL_SECTOR_SIZE == 0) {
        fileio::RawFile source;
        if (!source.OpenRead(m_path))
            return VARNEL_OPEN_FILE_FAILURE;
        const std::uint64_t packs = now.size / VARNEL_SECTOR_SIZE;
        std::uint64_t next = 0; // first pack not yet written
        std::uint8_t pack[VARNEL_SECTOR_SIZE];
        for (VarnelVobu* v = m_vobus; v; v = v->Next()) {
            // Records must ascend and lie inside the file; otherwise the unsigned run length below
            // would wrap.
            if (v->m_navPack < next || v->m_navPack >= packs)
                return VARNEL_INTERNAL_ERROR;
            if (v->m_navPack > next) {
                // The last argument is true only for the write that contains pack 0, here or in
                // the calls below, so the source takes exactly one VOB id.
                if (int rc = out.CopyPacks(source, next, v->m_navPack - static_cast<std::uint32_t>(next), next == 0))
                    return rc;
                if (!ReportBytes(progress, static_cast<std::uint64_t>(v->m_navPack) * VARNEL_SECTOR_SIZE, now.size))
                    return VARNEL_USER_INTERRUPT;
            }
            if (!source.ReadAt(pack, VARNEL_SECTOR_SIZE, static_cast<std::uint64_t>(v->m_navPack) * VARNEL_SECTOR_SIZE))
                return VARNEL_READ_FILE_FAILURE;
            patcher.Patch(pack, v);
            if (int rc = out.WritePack(pack, v->m_navPack == 0))
                return rc;
            next = v->m_navPack + 1ull;
            if (!ReportBytes(progress, next * VARNEL_SECTOR_SIZE, now.size))
                return VARNEL_USER_INTERRUPT;
        }
        // Packs after the last navigation pack belong to the last VOBU and still have to be
        // copied.
        if (next < packs) {
            if (int rc = out.CopyPacks(source, next, static_cast<std::uint32_t>(packs - next), next == 0))
                return rc;
            if (!ReportBytes(progress, now.size, now.size))
                return VARNEL_USER_INTERRUPT;
        }
        return VARNEL_OK;
    }

    VarnelVobu* v = m_vobus;
    std::uint8_t pack[VARNEL_SECTOR_SIZE];
    for (std::uint32_t p = 0;; ++p) {
        const int read = reader.Next(pack, progress);
        if (read == VarnelPackReader::END)
            break;
        if (read)
            return read;
        bool complete = false;
        // The same test as in the scan, so packs and records stay in step; an incomplete
        // navigation pack has no record and is written unchanged.
        if (VarnelIsNavPack(pack, &complete) && complete) {
            // The records come from the scan of this file; more navigation packs than
            // records means the file changed since.
            if (!v)
                return VARNEL_INTERNAL_ERROR;
            patcher.Patch(pack, v);
            v = v->Next();
        }
        if (int rc = out.WritePack(pack, p == 0))
            return rc;
    }
    return VARNEL_OK;
}
