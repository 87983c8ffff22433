/*
 * Keeps the buttons of a menu as nodes of one chain and packs a button into an 18-byte record for
 * a chosen group. Create makes the button's command, which the button then owns and deletes.
 * Neighbours are stored as names and looked up while the record is written, so a name may be set
 * before the button it refers to joins the chain. The selected and activated marks are flags on
 * the buttons themselves, found by walking the chain from its first node, so moving a mark clears
 * just the buttons reachable that way.
 */
#include "varnel/VarnelButton.h"

#include "varnel/VarnelCommand.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int>& UnnamedCounter()
{
    static std::atomic<int> counter{0};
    return counter;
}

} // namespace

VarnelButton::VarnelButton(std::string name, VarnelCommand* command)
    : m_name(std::move(name)), m_command(command)
{
}

VarnelButton* VarnelButton::Create(int domain, const char* name)
{
    // The command is made first, so a failure here returns with nothing to free.
    VarnelCommand* command = VarnelCommand::Create(domain, VarnelCommand::PLACE_BUTTON);
    if (!command)
        return nullptr;
    std::string text = name ? name : "";
    // Unnamed buttons get "__BTN_0", then "__BTN_1" and so on; the atomic counter keeps the
    // numbers distinct across threads and menus.
    if (text.empty())
        text = "__BTN_" + std::to_string(UnnamedCounter().fetch_add(1));
    auto* button = new (std::nothrow) VarnelButton(std::move(text), command);
    // No button exists to own the command in this case, so it has to be freed here.
    if (!button)
        delete command;
    return button;
}

// Pointers handed out by GetCommand end with the button.
VarnelButton::~VarnelButton()
{
    delete m_command;
}

void VarnelButton::SetNeighbour(int direction, const std::string& name)
{
    if (direction >= UP && direction <= RIGHT)
        m_neighbour[direction] = name;
}

void VarnelButton::SetRect(int x, int y, int width, int height, int group)
{
    if (group >= 0 && group < MAX_GROUPS)
        m_rect[group] = Rect{x, y, width, height};
}

bool VarnelButton::SetColourSet(int n)
{
    if (n < 1 || n > 3)
        return false;
    m_colourSet = n;
    return true;
}

void VarnelButton::SetGroupType(int group, int type)
{
    if (group >= 0 && group < MAX_GROUPS)
        m_groupType[group] = type;
}

int VarnelButton::GetGroupType(int group) const
{
    return (group >= 0 && group < MAX_GROUPS) ? m_groupType[group] : 0;
}

void VarnelButton::SetSelected(bool on)
{
    // The old holder is cleared before this button is set. If this button is the holder itself, it
    // goes to 0 and back to 1, so the order matters. Switching off touches no other button.
    if (on)
        if (VarnelButton* holder = FindSelected())
            holder->m_selected = 0;
    m_selected = on ? 1 : 0;
}

void VarnelButton::SetActivated(bool on)
{
    if (on)
        if (VarnelButton* holder = FindActivated())
            holder->m_activated = 0;
    m_activated = on ? 1 : 0;
}

VarnelButton* VarnelButton::FindSelected()
{
    for (VarnelButton* b : VarnelChain<VarnelButton>(GetFirst()))
        if (b->m_selected)
            return b;
    return nullptr;
}

VarnelButton* VarnelButton::FindActivated()
{
    for (VarnelButton* b : VarnelChain<VarnelButton>(GetFirst()))
        if (b->m_activated)
            return b;
    return nullptr;
}

VarnelButton* VarnelButton::FindByName(const std::string& name)
{
    for (VarnelButton* b : VarnelChain<VarnelButton>(GetFirst()))
        if (b->m_name == name)
            return b;
    return nullptr;
}

bool VarnelButton::WriteRecord(std::uint8_t record[RECORD_SIZE], int group)
{
    // A group out of range is written with an all-zero rectangle; the other fields are still
    // filled.
    const Rect r = (group >= 0 && group < MAX_GROUPS) ? m_rect[group] : Rect{};
    // Coordinates are 10-bit fields.
    const unsigned x = static_cast<unsigned>(r.x) & 0x3FF;
    const unsigned y = static_cast<unsigned>(r.y) & 0x3FF;
    const unsigned xEnd = static_cast<unsigned>(r.x + r.width) & 0x3FF;
    const unsigned yEnd = static_cast<unsigned>(r.y + r.height) & 0x3FF;
    // With colour set 1, x 100 and width 200, the end is 300 (0x12C), and bytes 0-2 become 0x46,
    // 0x41, 0x2C.
    record[0] = static_cast<std::uint8_t>((m_colourSet & 3) << 6 | (x >> 4)); // colour set, X 9-4
    record[1] = static_cast<std::uint8_t>((x & 0xF) << 4 | (xEnd >> 8));      // X 3-0, X end 9-8
    record[2] = static_cast<std::uint8_t>(xEnd & 0xFF);                       // X end 7-0
    record[3] = static_cast<std::uint8_t>((m_autoAction ? 0x40 : 0) | (y >> 4)); // auto action, Y 9-4
    record[4] = static_cast<std::uint8_t>((y & 0xF) << 4 | (yEnd >> 8));      // Y 3-0, Y end 9-8
    record[5] = static_cast<std::uint8_t>(yEnd & 0xFF);                       // Y end 7-0
    for (int d = UP; d <= RIGHT; ++d) {                                       // 6-9: neighbours
        VarnelButton* n = m_neighbour[d].empty() ? nullptr : FindByName(m_neighbour[d]);
        // Numbers are 1-based because 0 means no neighbour; a name that matches no button in the
        // chain also gives 0.
        record[6 + d] = n ? static_cast<std::uint8_t>(n->Index() + 1) : 0;
    }
    std::uint8_t command[8] = {};
    const bool resolved = m_command && m_command->GetBytes(command);
    // The record is complete even on failure, with zeros as its command, so the return value is
    // the only sign of an unresolved target.
    if (!resolved)
        for (std::uint8_t& b : command)
            b = 0;
    for (int i = 0; i < 8; ++i) // 10-17: the command
        record[10 + i] = command[i];
    return resolved;
}
