#pragma once

#include "varnel/VarnelNode.h"

#include <cstdint>
#include <string>

class VarnelCommand;

/// One selectable area of a menu chain: a rectangle per button group, a colour set, the
/// names of its neighbours and its command. The first button of a chain also carries the
/// chain-wide group settings.
class VarnelButton : public VarnelNode {
public:
    static constexpr int RECORD_SIZE = 18;
    static constexpr int MAX_GROUPS = 3;
    enum Direction { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

    /// A button with its command in `domain`; a null or empty name gives "__BTN_<n>"
    /// from a process-wide counter. Null when memory is exhausted.
    static VarnelButton* Create(int domain, const char* name);
    ~VarnelButton() override;

    const std::string& GetName() const { return m_name; }
    VarnelCommand* GetCommand() const { return m_command; }
    void SetNeighbour(int direction, const std::string& name);
    const std::string& GetNeighbour(int direction) const { return m_neighbour[direction & 3]; }
    void SetRect(int x, int y, int width, int height, int group);
    /// 1..3; anything else is refused and changes nothing.
    bool SetColourSet(int n);
    int GetColourSet() const { return m_colourSet; }
    void SetAutoAction(bool on) { m_autoAction = on ? 1 : 0; }
    /// 1..3 groups; other values are ignored, so the highlight slots never divide by 0.
    void SetGroupCount(int n)
    {
        if (n >= 1 && n <= MAX_GROUPS)
            m_groupCount = n;
    }
    int GetGroupCount() const { return m_groupCount; }
    void SetGroupType(int group, int type);
    int GetGroupType(int group) const;

    /// At most one button of a chain holds each mark; setting it moves it here.
    void SetSelected(bool on);
    void SetActivated(bool on);
    VarnelButton* FindSelected();
    VarnelButton* FindActivated();
    /// The first button of the chain with exactly this name.
    VarnelButton* FindByName(const std::string& name);

    /// Fills the 18-byte button record of `group`; false when the command's target cannot
    /// be numbered (the record then carries a no-operation command).
    bool WriteRecord(std::uint8_t record[RECORD_SIZE], int group);

private:
    VarnelButton(std::string name, VarnelCommand* command);

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    std::string m_name;
    std::string m_neighbour[4];
    VarnelCommand* m_command;
    int m_groupCount = 1;
    int m_groupType[MAX_GROUPS] = {0, 0, 0};
    Rect m_rect[MAX_GROUPS];
    std::uint8_t m_autoAction = 0;
    std::uint8_t m_selected = 0;
    std::uint8_t m_activated = 0;
    int m_colourSet = 1;
};
