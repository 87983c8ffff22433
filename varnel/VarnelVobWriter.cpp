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
static_assert(FWDA + 19 * 4 == NEXTVOBU && BWDA + 19 * 4 == PREV_VIDEO);

constexpr std::uint32_t NO_VOBU = 0x3FFFFFFF;
constexpr std::uint32_t NO_VIDEO = 0xBFFFFFFF;

// Search intervals in seconds, in the order of the pointer fields.
constexpr double FORWARD[19] = {120, 60, 30, 10, 7.5, 7, 6.5, 6, 5.5, 5, 4.5, 4, 3.5, 3, 2.5, 2, 1.5, 1, 0.5};
constexpr double BACKWARD[19] = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 10, 30, 60, 120};

// A time code field in seconds; the two top bits of its frame byte give the rate.
double FieldRate(std::uint32_t field)
{
    return (field & 0xC0) == 0x40 ? 25.0 : 30.0;
}

double FieldSeconds(std::uint32_t field)
{
    return VarnelBcdToSeconds(field & ~0xC0u, FieldRate(field));
}

std::uint32_t FieldFromSeconds(double seconds, std::uint32_t field)
{
    return VarnelSecondsToBcd(seconds, FieldRate(field)) | (field & 0xC0);
}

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
    pack[BTN_MD] = static_cast<std::uint8_t>(h.groups * 16 + (first->GetGroupType(0) & 15));
    pack[BTN_MD + 1] = h.groups == 3   ? static_cast<std::uint8_t>((first->GetGroupType(1) & 15) * 16 + (first->GetGroupType(2) & 15))
                       : h.groups == 2 ? static_cast<std::uint8_t>((first->GetGroupType(1) & 15) * 16)
                                       : 0;
    pack[BTN_OFN] = 0;
    pack[BTN_NS] = static_cast<std::uint8_t>(h.buttons);
    pack[NSL_BTN_NS] = static_cast<std::uint8_t>(h.buttons);
    VarnelButton* selected = first->FindSelected();
    VarnelButton* activated = first->FindActivated();
    pack[FOSL_BTNN] = selected ? static_cast<std::uint8_t>(selected->Index() + 1) : 0;
    pack[FOAC_BTNN] = activated ? static_cast<std::uint8_t>(activated->Index() + 1) : 0;
    if (h.colours)
        VarnelButtonColoursToHli(h.colours, pack + BTN_COLIT);
    else
        std::memset(pack + BTN_COLIT, 0, BTN_COLIT_SIZE);
    std::memset(pack + BTN_IT, 0, BTN_IT_SLOTS * VarnelButton::RECORD_SIZE);
    for (int g = 0; g < h.groups; ++g) {
        std::uint8_t* record = pack + BTN_IT + VarnelButton::RECORD_SIZE * (g * BTN_IT_SLOTS / h.groups);
        for (VarnelButton* b : VarnelChain<VarnelButton>(first)) {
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
            const std::uint8_t* c = block + 16 * set + 8 * state;
            const std::uint8_t* t = c + 4;
            std::uint8_t* o = out + 8 * set + 4 * state;
            o[0] = static_cast<std::uint8_t>((c[2] & 15) << 4 | (c[1] & 15));
            o[1] = static_cast<std::uint8_t>((c[3] & 15) << 4 | (c[0] & 15));
            o[2] = static_cast<std::uint8_t>((t[2] & 15) << 4 | (t[1] & 15));
            o[3] = static_cast<std::uint8_t>((t[3] & 15) << 4 | (t[0] & 15));
        }
}

int VarnelVob::WriteVob(VarnelVobFile& out, VarnelProgress* progress, VarnelButton* firstButton,
                        const std::uint8_t* buttonColours, int* unresolved)
{
    VarnelPackReader reader;
    if (int rc = reader.Open(m_path))
        return rc;

    Highlight hl;
    if (firstButton) {
        hl.first = static_cast<VarnelButton*>(firstButton->GetFirst());
        hl.colours = buttonColours;
        hl.groups = hl.first->GetGroupCount();
        hl.buttons = hl.first->Count();
        if (hl.buttons > BTN_IT_SLOTS / hl.groups)
            return VARNEL_BTN_TOO_MANY;
    }

    const std::uint32_t vobId = out.GetVobId();
    VarnelVobu* v = m_vobus;
    VarnelVobu* firstOfCell = nullptr; // ends of the cell v belongs to
    VarnelVobu* last = nullptr;
    double baseE = 0.0, baseK = 0.0;
    std::uint8_t pack[VARNEL_SECTOR_SIZE];
    for (std::uint32_t p = 0;; ++p) {
        const int read = reader.Next(pack, progress);
        if (read == VarnelPackReader::END)
            break;
        if (read)
            return read;
        bool complete = false;
        if (VarnelIsNavPack(pack, &complete) && complete) {
            // The records come from the scan of this file; more navigation packs than
            // records means the file changed since.
            if (!v)
                return VARNEL_INTERNAL_ERROR;
            const int cell = v->m_cellNumber;
            VarnelStoreBigEndian(pack + DSI_VOBU_VOB_IDN, vobId, 2);
            pack[DSI_VOBU_C_IDN] = static_cast<std::uint8_t>(cell);

            // Search pointers may not reach past the ends of the cell. The cell's ends
            // are looked up once, when its first VOBU comes, so long cells stay linear.
            if (!firstOfCell || firstOfCell->m_cellNumber != cell) {
                firstOfCell = v;
                while (firstOfCell->Prev() && firstOfCell->Prev()->m_cellNumber == cell)
                    firstOfCell = firstOfCell->Prev();
                last = v;
                while (last->Next() && last->Next()->m_cellNumber == cell)
                    last = last->Next();
            }
            if (last->Next()) {
                const double r = (static_cast<double>(last->m_endPtm) - v->m_startPtm) / 90000.0;
                for (int i = 0; i < 19; ++i)
                    if (FORWARD[i] > r)
                        VarnelStoreBigEndian(pack + FWDA + 4 * i, NO_VOBU, 4);
                if (last == v) {
                    VarnelStoreBigEndian(pack + NEXT_VIDEO, NO_VIDEO, 4);
                    VarnelStoreBigEndian(pack + NEXTVOBU, NO_VOBU, 4);
                }
            }
            if (firstOfCell->Prev()) {
                const double r = (static_cast<double>(v->m_startPtm) - firstOfCell->m_startPtm) / 90000.0;
                for (int i = 0; i < 19; ++i)
                    if (BACKWARD[i] > r)
                        VarnelStoreBigEndian(pack + BWDA + 4 * i, NO_VOBU, 4);
                if (firstOfCell == v) {
                    VarnelStoreBigEndian(pack + PREV_VIDEO, NO_VIDEO, 4);
                    VarnelStoreBigEndian(pack + PREVVOBU, NO_VOBU, 4);
                }
            }

            if (m_startSector > 0) {
                const std::uint32_t lbn = VarnelGet32(pack + PCI_NV_PCK_LBN) + m_startSector;
                VarnelStoreBigEndian(pack + PCI_NV_PCK_LBN, lbn, 4);
                VarnelStoreBigEndian(pack + DSI_NV_PCK_LBN, lbn, 4);
            }
            VarnelStoreBigEndian(pack + PCI_VOBU_UOP_CTL, v->m_userOps, 4);

            // Elapsed times count from the start of the cell.
            const std::uint32_t e = VarnelGet32(pack + PCI_E_ELTM);
            const std::uint32_t k = VarnelGet32(pack + DSI_C_ELTM);
            if (firstOfCell == v) {
                baseE = FieldSeconds(e);
                baseK = FieldSeconds(k);
            }
            if (baseE > 0.0) {
                VarnelStoreBigEndian(pack + PCI_E_ELTM, FieldFromSeconds(FieldSeconds(e) - baseE, e), 4);
                VarnelStoreBigEndian(pack + DSI_C_ELTM, FieldFromSeconds(FieldSeconds(k) - baseK, k), 4);
            }

            if (hl.first)
                WriteHighlight(pack, hl, v == m_vobus, m_vobus->m_startPtm, unresolved);
            v = v->Next();
        }
        if (int rc = out.WritePack(pack, p == 0))
            return rc;
    }
    return VARNEL_OK;
}
