/*
 * Encodes 8-byte DVD navigation commands and holds back those whose target has no final number
 * yet. The raw encoders and set commands check their arguments, build the bytes in a local array
 * and store them at the end, so a refusal leaves the command as it was. Deferred setters run the
 * same Build functions with trial numbers, then keep pointers to the target. Resolve works out the
 * real numbers on each GetBytes call, so later changes to the model are picked up, but the targets
 * must outlive the command's use. FinishSet takes either route for set commands, depending on
 * whether their link names a container.
 */
#include "varnel/VarnelCommand.h"

#include "varnel/VarnelCell.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"

#include <new>

namespace {

using Bytes = VarnelCommand::Bytes;

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// High byte first: 999 is stored as 0x03, 0xE7. Masking turns a negative value into its 16-bit
// two's complement, so -1 becomes 0xFF, 0xFF.
void Put16(Bytes& b, int at, int value)
{
    b[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Byte 1 high nibble: bit 7 flags an immediate operand, bits 6-4 the comparison code.
bool PutCompare(Bytes& b, const VarnelCondition& c)
{
    if (!InRange(c.compare, 0, 6) || !InRange(c.kind, 0, 2) || !InRange(c.reg, 0, 15))
        return false;
    const int code = (c.compare + 1) + (c.kind == 2 ? 8 : 0);
    // The OR keeps the low nibble, so the operation code must already be in byte 1. An "=="
    // against an immediate gives 2 + 8 = 10, which turns 0x04 into 0xA4. The largest code is 7 + 8
    // = 15, so it fits the nibble.
    b[1] |= static_cast<std::uint8_t>(code << 4);
    return true;
}

// Register operands go to the second byte of the operand field.
bool RegisterOperand(const VarnelCondition& c, std::uint8_t& out)
{
    if (c.kind == 1) {
        if (!InRange(c.value, 0, 23))
            return false;
        // Bit 7 tells a system register from a general one: system register 20 becomes 0x94,
        // general register 5 stays 0x05.
        out = static_cast<std::uint8_t>(0x80 + c.value);
        return true;
    }
    if (!InRange(c.value, 0, 15))
        return false;
    out = static_cast<std::uint8_t>(c.value);
    return true;
}

// Condition of links and set-register commands: the compared register at regByte, the
// operand over the two bytes at valueByte.
bool EncodeCondition(Bytes& b, const VarnelCondition* c, int regByte, int valueByte)
{
    // No condition means an unconditional command, with the bytes left as they are.
    if (!c)
        return true;
    // Works on a copy, because an operand may be refused after the comparison code and register
    // have been written.
    Bytes t = b;
    if (!PutCompare(t, *c))
        return false;
    t[regByte] = static_cast<std::uint8_t>(c->reg);
    if (c->kind == 2) {
        // Signed and unsigned 16-bit values are both accepted; -1 and 65535 give the same bytes.
        if (!InRange(c->value, -32768, 65535))
            return false;
        Put16(t, valueByte, c->value);
    } else if (!RegisterOperand(*c, t[valueByte + 1])) {
        return false;
    }
    b = t;
    return true;
}

// Condition of jumps, calls and set-system commands: register at byte 6, operand at
// byte 7, where an immediate has only one byte and must stay below 16.
bool EncodeJumpCondition(Bytes& b, const VarnelCondition* c)
{
    if (!c)
        return true;
    Bytes t = b;
    if (!PutCompare(t, *c))
        return false;
    t[6] = static_cast<std::uint8_t>(c->reg);
    if (c->kind == 2) {
        if (!InRange(c->value, 0, 15))
            return false;
        t[7] = static_cast<std::uint8_t>(c->value);
    } else if (!RegisterOperand(*c, t[7])) {
        return false;
    }
    b = t;
    return true;
}

// Writes byte 1 whole and bytes 6-7.
bool EncodeLink(Bytes& b, const VarnelLinkPart& link)
{
    if (!InRange(link.button, 0, VarnelCommand::MAX_BUTTON))
        return false;
    switch (link.kind) {
    case 0:
        if (!InRange(link.number, 1, 999))
            return false;
        // Assigning byte 1 would wipe out a comparison code, so FinishSet calls this only when
        // there is no condition.
        b[1] = 4;
        Put16(b, 6, link.number);
        return true;
    case 1:
    case 2:
        if (!InRange(link.number, 1, 255))
            return false;
        b[1] = link.kind == 1 ? 6 : 7;
        // Times 4 puts the button in the upper six bits of byte 6: button 36 becomes 0x90.
        b[6] = static_cast<std::uint8_t>(link.button * 4);
        b[7] = static_cast<std::uint8_t>(link.number);
        return true;
    case 3:
        if (!InRange(link.number, 1, 999))
            return false;
        b[1] = 5;
        // The button sits above the ten bits of the chapter number, which 999 still fits. Button 2
        // with chapter 5 gives 2053, stored as 0x08, 0x05.
        Put16(b, 6, link.button * 1024 + link.number);
        return true;
    case 4: {
        // LinkTopC, NextC, PrevC, TopPG, NextPG, PrevPG, TopPGC, NextPGC, PrevPGC,
        // GoUpPGC, TailPGC, RSM.
        static constexpr std::uint8_t codes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 16};
        if (!InRange(link.number, 1, 12))
            return false;
        b[1] = 1;
        b[6] = static_cast<std::uint8_t>(link.button * 4);
        // The codes have gaps, so the operation number can't be used directly: operation 4 is code
        // 5 and operation 12 is code 16.
        b[7] = codes[link.number - 1];
        return true;
    }
    // Any other kind adds no link and is not an error; the set command stands alone.
    default:
        return true;
    }
}

// Counts cells of `pgc`'s program list that satisfy `counts` up to `cell`.
template <typename Pred>
int CountUpTo(const VarnelPgc* pgc, const VarnelCell* cell, int& n, Pred counts)
{
    // `n` belongs to the caller, so a list without the cell still leaves its count for the next
    // list to build on.
    for (VarnelNode* ref = pgc->GetPrograms(); ref; ref = ref->GetNext()) {
        const auto* c = ref->RefTarget<VarnelCell>();
        if (counts(c))
            ++n;
        // Tested after counting, which makes the result 1-based. A cell listed twice gets the
        // number of its first place.
        if (c == cell)
            return n;
    }
    return 0;
}

} // namespace

VarnelCommand* VarnelCommand::Create(int domain, int place)
{
    return new (std::nothrow) VarnelCommand(domain, place);
}

void VarnelCommand::SetRaw(const std::uint8_t bytes[8])
{
    for (int i = 0; i < 8; ++i)
        m_bytes[i] = bytes[i];
    // Being raw, the command ignores any target left from an earlier deferred setting.
    m_kind = KIND_RAW;
}

// Returns true so that the encoders can chain it after a Build call with &&.
bool VarnelCommand::CommitRaw(const Bytes& b)
{
    m_bytes = b;
    m_kind = KIND_RAW;
    return true;
}

// Stores just the kind and a copy of the condition. The calling setter must then write each target
// its kind reads in Resolve; pointers belonging to other kinds stay behind unread.
void VarnelCommand::CommitDeferred(int kind, const VarnelCondition* cond)
{
    m_kind = kind;
    m_hasCondition = cond != nullptr;
    if (cond)
        m_condition = *cond;
}

// ---- raw encoders ----

bool VarnelCommand::BuildLinkPgcn(Bytes& b, int pgc, const VarnelCondition* cond) const
{
    if (m_domain == VARNEL_DOMAIN_FIRST_PLAY || !InRange(pgc, 1, 999))
        return false;
    // Callers pass an uninitialised array, so this clearing is what makes the bytes not set below
    // zero.
    b = Bytes{};
    b[0] = 0x20;
    b[1] = 4;
    Put16(b, 6, pgc);
    // Bytes 6-7 hold the PGC number, so the condition goes to bytes 3-5. Linking to PGC 5 if
    // general register 2 equals the immediate 7 gives 20 A4 00 02 00 07 00 05.
    return EncodeCondition(b, cond, 3, 4);
}

// `op` is the operation code for byte 1: the callers pass 6 for a program and 7 for a cell.
bool VarnelCommand::BuildLinkPgnCn(Bytes& b, int op, int number, int button, const VarnelCondition* cond) const
{
    if (m_domain == VARNEL_DOMAIN_FIRST_PLAY || !InRange(number, 1, 255) || !InRange(button, 0, MAX_BUTTON))
        return false;
    b = Bytes{};
    b[0] = 0x20;
    b[1] = static_cast<std::uint8_t>(op);
    b[6] = static_cast<std::uint8_t>(button * 4);
    b[7] = static_cast<std::uint8_t>(number);
    return EncodeCondition(b, cond, 3, 4);
}

bool VarnelCommand::BuildLinkPttn(Bytes& b, int chapter, int button, const VarnelCondition* cond) const
{
    // Chapter links are accepted in the title domain alone, unlike the PGC, program and cell
    // links, which only first play is denied.
    if (m_domain != VARNEL_DOMAIN_TITLE || !InRange(chapter, 1, 999) || !InRange(button, 0, MAX_BUTTON))
        return false;
    b = Bytes{};
    b[0] = 0x20;
    b[1] = 5;
    Put16(b, 6, button * 1024 + chapter);
    return EncodeCondition(b, cond, 3, 4);
}

bool VarnelCommand::BuildJumpTitle(Bytes& b, int title, const VarnelCondition* cond) const
{
    if (!InRange(title, 1, 99))
        return false;
    b = Bytes{};
    b[0] = 0x30;
    // JumpTT from first play and the manager's menus, JumpVTS_TT inside a title set.
    b[1] = m_domain <= VARNEL_DOMAIN_VMG_MENU ? 2 : 3;
    b[5] = static_cast<std::uint8_t>(title);
    // Jumps keep their target in bytes 2-5, which leaves bytes 6-7 for the condition.
    return EncodeJumpCondition(b, cond);
}

bool VarnelCommand::BuildJumpChapter(Bytes& b, int title, int chapter, const VarnelCondition* cond) const
{
    // Relies on the order of the domain values: first play and the manager's menus come before the
    // title-set domains.
    if (m_domain <= VARNEL_DOMAIN_VMG_MENU || !InRange(title, 1, 99) || !InRange(chapter, 1, 999))
        return false;
    b = Bytes{};
    b[0] = 0x30;
    b[1] = 5;
    Put16(b, 2, chapter);
    b[5] = static_cast<std::uint8_t>(title);
    return EncodeJumpCondition(b, cond);
}

bool VarnelCommand::BuildJumpMenu(Bytes& b, int type, int a, int bNumber, const VarnelCondition* cond) const
{
    if (!InRange(type, 0, 7))
        return false;
    // Settles which menus a domain may reach. First play refuses itself, the manager's menus
    // refuse the two manager targets, title-set menus accept only first play and those two, and
    // titles accept all types.
    switch (m_domain) {
    case VARNEL_DOMAIN_FIRST_PLAY:
        if (type == MENU_FIRST_PLAY)
            return false;
        break;
    case VARNEL_DOMAIN_VMG_MENU:
        if (type == MENU_VMG_TITLE || type == MENU_VMG_PGC)
            return false;
        break;
    case VARNEL_DOMAIN_VTS_MENU:
        if (type != MENU_FIRST_PLAY && type != MENU_VMG_TITLE && type != MENU_VMG_PGC)
            return false;
        break;
    case VARNEL_DOMAIN_TITLE:
        break;
    default:
        return false;
    }
    const bool call = m_domain == VARNEL_DOMAIN_TITLE;
    b = Bytes{};
    b[0] = 0x30;
    b[1] = call ? 8 : 6;
    // Zero or less means no resume cell and leaves byte 4 at 0; the upper limit is what one byte
    // holds.
    if (call && a > 0) {
        if (a > 255)
            return false;
        b[4] = static_cast<std::uint8_t>(a); // resume cell
    }
    switch (type) {
    case MENU_FIRST_PLAY:
        b[5] = 0x00;
        break;
    case MENU_VMG_TITLE:
        b[5] = 0x42;
        break;
    case MENU_VMG_PGC:
        if (!InRange(bNumber, 1, 999))
            return false;
        b[5] = 0xC0;
        Put16(b, 2, bNumber);
        break;
    default:
        // The root menu, type 2, becomes 0x83 and the chapter menu, type 6, becomes 0x87.
        b[5] = static_cast<std::uint8_t>(0x80 + type + 1);
        // A call uses byte 4 for the resume cell, so only a jump names a title set and title, and
        // only then are both numbers checked.
        if (!call) {
            if (!InRange(a, 1, 99) || !InRange(bNumber, 1, 99))
                return false;
            b[4] = static_cast<std::uint8_t>(a); // title set
            b[3] = static_cast<std::uint8_t>(bNumber); // title
        }
        break;
    }
    return EncodeJumpCondition(b, cond);
}

bool VarnelCommand::EncodeLinkPgcn(int pgc, const VarnelCondition* cond)
{
    Bytes b;
    // The && stores the bytes only after a successful build, so a refused call keeps the old
    // command.
    return BuildLinkPgcn(b, pgc, cond) && CommitRaw(b);
}

bool VarnelCommand::EncodeLinkPgn(int program, int button, const VarnelCondition* cond)
{
    Bytes b;
    return BuildLinkPgnCn(b, 6, program, button, cond) && CommitRaw(b);
}

bool VarnelCommand::EncodeLinkCn(int cell, int button, const VarnelCondition* cond)
{
    Bytes b;
    return BuildLinkPgnCn(b, 7, cell, button, cond) && CommitRaw(b);
}

bool VarnelCommand::EncodeLinkPttn(int chapter, int button, const VarnelCondition* cond)
{
    Bytes b;
    return BuildLinkPttn(b, chapter, button, cond) && CommitRaw(b);
}

bool VarnelCommand::EncodeJumpTitle(int title, const VarnelCondition* cond)
{
    Bytes b;
    return BuildJumpTitle(b, title, cond) && CommitRaw(b);
}

bool VarnelCommand::EncodeJumpChapter(int title, int chapter, const VarnelCondition* cond)
{
    Bytes b;
    return BuildJumpChapter(b, title, chapter, cond) && CommitRaw(b);
}

bool VarnelCommand::EncodeJumpMenu(int type, int a, int b, const VarnelCondition* cond)
{
    Bytes bytes;
    return BuildJumpMenu(bytes, type, a, b, cond) && CommitRaw(bytes);
}

// ---- set commands ----

bool VarnelCommand::FinishSet(Bytes& b, const VarnelCondition* cond, const VarnelLinkPart* link,
                              bool jumpForm, int regByte, int valueByte)
{
    // A condition and a link both need byte 1 and bytes 6-7, so they can't share a command. With a
    // condition present the link is dropped without being checked, and the call can still succeed.
    if (cond) {
        if (!(jumpForm ? EncodeJumpCondition(b, cond) : EncodeCondition(b, cond, regByte, valueByte)))
            return false;
        return CommitRaw(b);
    }
    // A link subset (kind 4) is encoded at once even with a container, because its number is a
    // fixed operation.
    if (link && InRange(link->kind, 0, 3) && link->container) {
        // The link's number depends on the finished disc: keep it for GetBytes.
        if (!InRange(link->button, 0, MAX_BUTTON))
            return false;
        // These bytes hold only the set half. Resolve adds the link to a copy of them each time,
        // and a target that can't be numbered shows up there, not here.
        m_bytes = b;
        m_link = *link;
        m_hasCondition = false;
        m_kind = KIND_LINK_PART;
        return true;
    }
    if (link && !EncodeLink(b, *link))
        return false;
    return CommitRaw(b);
}

bool VarnelCommand::SetGprm(int reg, int operation, int sourceKind, int source,
                            const VarnelCondition* cond, const VarnelLinkPart* link)
{
    if (!InRange(reg, 0, 15) || !InRange(operation, 0, 10) || !InRange(sourceKind, 0, 2))
        return false;
    if (operation == 1 && sourceKind == 2)
        return false; // nothing to swap with an immediate
    // Swap through random don't take a system register as source; move, and, or, xor do.
    if (InRange(operation, 1, 7) && sourceKind == 1)
        return false;
    Bytes b{};
    // Adding an immediate 5 to general register 1 gives 0x70 + 2 + 1 = 0x73 here and the full
    // command 73 00 00 01 00 05 00 00.
    b[0] = static_cast<std::uint8_t>((sourceKind == 2 ? 0x70 : 0x60) + operation + 1);
    b[3] = static_cast<std::uint8_t>(reg);
    switch (sourceKind) {
    case 0:
        if (!InRange(source, 0, 15))
            return false;
        b[5] = static_cast<std::uint8_t>(source);
        break;
    case 1:
        if (!InRange(source, 0, 23))
            return false;
        b[5] = static_cast<std::uint8_t>(0x80 + source);
        break;
    default:
        if (!InRange(source, -32768, 65535))
            return false;
        Put16(b, 4, source);
        break;
    }
    // Bytes 3-5 are taken by the target register and the source, so the compared register goes to
    // byte 2 and its operand to bytes 6-7.
    return FinishSet(b, cond, link, false, 2, 6);
}

bool VarnelCommand::SetStreams(int sourceKind, int audio, int subpicture, int angle,
                               const VarnelCondition* cond, const VarnelLinkPart* link)
{
    if (m_domain != VARNEL_DOMAIN_VTS_MENU && m_domain != VARNEL_DOMAIN_TITLE)
        return false;
    if (sourceKind != 0 && sourceKind != 2)
        return false;
    const bool immediate = sourceKind == 2;
    // A negative number passes in either mode, as it means the stream is left alone. Otherwise a
    // register source is limited to 0..15 and an immediate to the set given for its stream.
    auto valid = [&](int v, auto immediateOk) { return v < 0 || (immediate ? immediateOk(v) : v <= 15); };
    if (!valid(audio, [](int v) { return v <= 7 || v == 15; }) ||
        !valid(subpicture, [](int v) { return v <= 31 || InRange(v, 64, 95) || v == 62 || v == 127; }) ||
        !valid(angle, [](int v) { return InRange(v, 1, 9); }))
        return false;
    Bytes b{};
    b[0] = immediate ? 0x51 : 0x41;
    // Bit 7 marks a stream as being set, so that number 0 differs from an untouched stream.
    // Immediate audio 2 alone gives 51 00 00 82 00 00 00 00.
    if (audio >= 0)
        b[3] = static_cast<std::uint8_t>(0x80 | audio);
    if (subpicture >= 0)
        b[4] = static_cast<std::uint8_t>(0x80 | subpicture);
    if (angle >= 0)
        b[5] = static_cast<std::uint8_t>(0x80 | angle);
    // The jump form has fixed positions for the condition, so the two zeros are not read.
    return FinishSet(b, cond, link, true, 0, 0);
}

bool VarnelCommand::SetButton(int sourceKind, int value, const VarnelCondition* cond, const VarnelLinkPart* link)
{
    Bytes b{};
    switch (sourceKind) {
    case 0:
        if (!InRange(value, 0, 15))
            return false;
        b[0] = 0x46;
        b[5] = static_cast<std::uint8_t>(value);
        break;
    case 1:
        if (!InRange(value, 0, 23))
            return false;
        b[0] = 0x46;
        b[5] = static_cast<std::uint8_t>(0x80 + value);
        break;
    case 2:
        if (!InRange(value, 0, 65535))
            return false;
        b[0] = 0x56;
        // Button 3 is passed as 3072 and stored as 0x0C, 0x00.
        Put16(b, 4, value);
        break;
    default:
        return false;
    }
    return FinishSet(b, cond, link, true, 0, 0);
}

// ---- deferred setters: validated now with stand-in numbers, encoded by GetBytes ----

bool VarnelCommand::SetLinkPgc(VarnelPgc* pgc, const VarnelCondition* cond)
{
    Bytes trial;
    // PGC number 1 is within range, so a refusal here comes from the domain or the condition. The
    // real number is checked in GetBytes.
    if (!pgc || !BuildLinkPgcn(trial, 1, cond))
        return false;
    CommitDeferred(KIND_LINK_PGC, cond);
    m_pgc = pgc;
    return true;
}

bool VarnelCommand::SetJumpTitle(VarnelLangUnit* title, const VarnelCondition* cond)
{
    Bytes trial;
    if (!title || !BuildJumpTitle(trial, 1, cond))
        return false;
    CommitDeferred(KIND_JUMP_TITLE, cond);
    m_title = title;
    return true;
}

bool VarnelCommand::SetLinkChapter(VarnelPgc* pgc, VarnelCell* cell, int button, const VarnelCondition* cond)
{
    Bytes trial;
    // The cell must be a chapter and already stand in the program list of `pgc`, so that list has
    // to be filled before this call. The owning title isn't checked until GetBytes.
    if (!pgc || !cell || !cell->IsChapter() || !CellNumber(pgc, cell) || !BuildLinkPttn(trial, 1, button, cond))
        return false;
    CommitDeferred(KIND_LINK_CHAPTER, cond);
    m_pgc = pgc;
    m_cell = cell;
    m_button = button;
    return true;
}

bool VarnelCommand::SetJumpChapter(VarnelPgc* pgc, VarnelCell* cell, const VarnelCondition* cond)
{
    Bytes trial;
    if (!pgc || !cell || !cell->IsChapter() || !CellNumber(pgc, cell) || !BuildJumpChapter(trial, 1, 1, cond))
        return false;
    CommitDeferred(KIND_JUMP_CHAPTER, cond);
    m_pgc = pgc;
    m_cell = cell;
    return true;
}

bool VarnelCommand::SetJumpMenu(int type, VarnelTitleSet* titleSet, VarnelPgc* pgc, VarnelCell* cell,
                                VarnelPgc* vmgPgc, const VarnelCondition* cond)
{
    Bytes trial;
    if (!BuildJumpMenu(trial, type, 1, 1, cond))
        return false;
    // Applies when both are given. A missing title set or manager PGC is accepted here and makes
    // GetBytes fail if the menu type needs it.
    if (pgc && cell && !CellNumber(pgc, cell))
        return false;
    CommitDeferred(KIND_JUMP_MENU, cond);
    m_menuType = type;
    m_titleSet = titleSet;
    m_pgc = pgc;
    m_cell = cell;
    m_vmgPgc = vmgPgc;
    return true;
}

// ---- numbering and resolution ----

int VarnelCommand::CellNumber(const VarnelPgc* pgc, const VarnelCell* cell)
{
    if (!pgc || !cell)
        return 0;
    int n = 0;
    return CountUpTo(pgc, cell, n, [](const VarnelCell*) { return true; });
}

int VarnelCommand::ChapterNumber(const VarnelPgc* pgc, const VarnelCell* cell)
{
    if (!pgc || !cell || !cell->IsChapter() || !pgc->GetOwner())
        return 0;
    const VarnelLangUnit* title = pgc->GetOwner();
    const bool everyCell = title->IsEveryCellChapter();
    int n = 0;
    // The count runs on from one PGC to the next: with three chapters in the first, the second
    // chapter of the next one is number 5. The search starts at the title's first PGC, so a cell
    // also listed before `pgc` gets its earlier number.
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(title->GetFirstPgc()))
        if (int found = CountUpTo(p, cell, n, [&](const VarnelCell* c) { return everyCell || c->IsChapter(); }))
            return found;
    return 0;
}

int VarnelCommand::ProgramNumber(const VarnelPgc* pgc, const VarnelCell* cell)
{
    if (!pgc || !cell || !cell->IsProgram() || !pgc->GetOwner())
        return 0;
    const bool everyCell = pgc->GetOwner()->IsEveryCellChapter();
    // Unlike chapters, programs are counted afresh in each PGC.
    int n = 0;
    return CountUpTo(pgc, cell, n, [&](const VarnelCell* c) { return everyCell || c->IsProgram(); });
}

namespace {

// Number of a title on the whole disc: titles of every title set, in title-set order.
int GlobalTitleNumber(const VarnelLangUnit* title)
{
    const VarnelTitleSet* own = title->GetOwner();
    // A title without a title set is numbered within its own chain.
    if (!own)
        return title->Index() + 1;
    int n = 0;
    // Adds up the titles of the sets ahead of the title's own: after sets of 2 and 3 titles, the
    // second title of the third set is 2 + 3 + 2 = 7.
    for (VarnelTitleSet* ts : VarnelChain<VarnelTitleSet>(const_cast<VarnelTitleSet*>(own)->GetFirst())) {
        if (ts == own)
            return n + title->Index() + 1;
        if (VarnelLangUnit* first = ts->GetFirstTitle())
            n += first->Count();
    }
    return 0;
}

} // namespace

bool VarnelCommand::Resolve(Bytes& b) const
{
    const VarnelCondition* cond = HeldCondition();
    switch (m_kind) {
    case KIND_RAW:
        b = m_bytes;
        return true;
    case KIND_LINK_PGC:
        // A number outside 1..999, such as 0, is refused by the builder.
        return m_pgc && BuildLinkPgcn(b, m_pgc->GetNumber(), cond);
    case KIND_JUMP_TITLE: {
        if (!m_title)
            return false;
        // Mirrors the choice in BuildJumpTitle: the title-set domains use the number within the
        // set, the others the number on the whole disc.
        const int n = m_domain >= VARNEL_DOMAIN_VTS_MENU ? m_title->Index() + 1 : GlobalTitleNumber(m_title);
        return BuildJumpTitle(b, n, cond);
    }
    case KIND_LINK_CHAPTER:
        // ChapterNumber gives 0 for a cell it can't find, which the builder's range check turns
        // into a failure.
        return BuildLinkPttn(b, ChapterNumber(m_pgc, m_cell), m_button, cond);
    case KIND_JUMP_CHAPTER: {
        if (!m_pgc || !m_pgc->GetOwner())
            return false;
        return BuildJumpChapter(b, m_pgc->GetOwner()->Index() + 1, ChapterNumber(m_pgc, m_cell), cond);
    }
    case KIND_JUMP_MENU: {
        // In a title this is the resume cell, and it stays 1 unless both a PGC and a cell were
        // given. In the other domains it is the title set, replaced below for title-set menus.
        int a = 1;
        if (m_domain == VARNEL_DOMAIN_TITLE) {
            if (m_pgc && m_cell && (a = CellNumber(m_pgc, m_cell)) < 1)
                return false;
        } else if (InRange(m_menuType, MENU_VTS_ROOT, MENU_VTS_CHAPTER)) {
            if (!m_titleSet)
                return false;
            a = m_titleSet->Index() + 1;
        }
        // A jump to a title-set menu keeps title 1; only MENU_VMG_PGC replaces it, with the PGC's
        // own number.
        int bNumber = 1;
        if (m_menuType == MENU_VMG_PGC && (!m_vmgPgc || (bNumber = m_vmgPgc->GetNumber()) < 1))
            return false;
        return BuildJumpMenu(b, m_menuType, a, bNumber, cond);
    }
    case KIND_LINK_PART: {
        // A copy, so the number found now is not kept and the next call works it out again.
        VarnelLinkPart link = m_link;
        switch (link.kind) {
        case 0:
            link.number = link.container->GetNumber();
            break;
        case 1:
            link.number = ProgramNumber(link.container, link.target);
            break;
        case 2:
            link.number = CellNumber(link.container, link.target);
            break;
        // This is kind 3, as FinishSet keeps no kinds beyond 0..3 for later.
        default:
            link.number = ChapterNumber(link.container, link.target);
            break;
        }
        if (link.number < 1)
            return false;
        Bytes t = m_bytes;
        if (!EncodeLink(t, link))
            return false;
        b = t;
        return true;
    }
    default:
        return false;
    }
}

bool VarnelCommand::GetBytes(std::uint8_t out[8]) const
{
    // Resolving into a local array is what leaves `out` untouched on failure.
    Bytes b;
    if (!Resolve(b))
        return false;
    for (int i = 0; i < 8; ++i)
        out[i] = b[i];
    return true;
}
