#pragma once

#include "varnel/VarnelNode.h"

#include <cstdint>

class VarnelButton;
class VarnelCell;
class VarnelCommand;
class VarnelLangUnit;
class VarnelSectorBuffer;
class VarnelVob;

/// A program chain: the cells it plays in order, the commands run around them, its links,
/// stream controls, palette and, for menus, its buttons. Numbers that depend on the
/// finished disc are worked out when the record is written.
class VarnelPgc : public VarnelNode {
public:
    /// Fixed size of the record before its command table, program map and cell tables.
    static constexpr int HEADER_SIZE = 236;
    static constexpr int CELL_PLAYBACK_SIZE = 24;
    static constexpr int CELL_POSITION_SIZE = 4;
    static constexpr int MAX_COMMANDS = 128;
    static constexpr int MAX_CELLS = 255;
    static constexpr int SUBPICTURE_STREAMS = 32;
    static constexpr int PALETTE_SIZE = 16;
    static constexpr int BUTTON_COLOUR_SIZE = 48;
    enum Link { LINK_NEXT = 0, LINK_PREV = 1, LINK_GO_UP = 2 };
    enum CommandList { LIST_PRE = 0, LIST_POST = 1, LIST_CELL = 2 };

    /// A chain in the owner's domain (0 without owner), or null.
    static VarnelPgc* Create(int menuId, VarnelLangUnit* owner);
    ~VarnelPgc() override;

    int GetDomain() const { return m_domain; }
    int GetMenuId() const { return m_menuId; }
    VarnelLangUnit* GetOwner() const { return m_owner; }
    /// Whether the chain is an entry menu of its domain.
    bool IsEntry() const;
    /// The number links and menu tables use: counted over the PGCs of every unit of the
    /// owner's chain of units; Index + 1 without owner; 0 when the chain is not found there.
    int GetNumber() const;

    VarnelCommand* AddPreCommand();
    VarnelCommand* AddPostCommand();
    /// The cell's command, made and appended when missing.
    VarnelCommand* GetCellCommand(VarnelCell* cell);
    VarnelCommand* FindCellCommand(const VarnelCell* cell) const;
    /// Replaces list LIST_PRE, LIST_POST or LIST_CELL with a detached chain (owned from now).
    void SetCommandList(int index, VarnelCommand* chain);
    VarnelCommand* GetCommandList(int index) const;
    int GetCommandCount() const;

    /// Lists the cell, and with `following` the cells after it in its source, stopping
    /// at the first one already listed.
    void AddCells(VarnelCell* cell, bool following);
    /// The program list: reference nodes whose targets are the cells.
    VarnelNode* GetPrograms() const { return m_programs; }
    VarnelVob* GetVob() const;
    /// Sum of the listed cells' durations, 90 kHz ticks.
    std::uint64_t GetDuration() const;
    VarnelCell* GetCellAt(double seconds) const;
    void DropUnusedCells();

    void SetLink(int which, VarnelPgc* pgc);
    VarnelPgc* GetLink(int which) const;
    void SetUserOps(std::uint32_t mask) { m_userOps = mask; }
    std::uint32_t GetUserOps() const { return m_userOps; }
    /// Stream numbers for 4:3, wide, letterbox and pan-scan display of subpicture `index`.
    void SetSubpictureControl(int index, int normal, int wide, int letterbox, int panScan);
    std::uint32_t GetSubpictureControl(int index) const;
    /// Copies up to 16 colours (0x00BBGGRR); returns how many.
    int SetPalette(const std::uint32_t* colours, int count);
    const std::uint32_t* GetPalette() const { return m_palette; }

    VarnelButton* AddButton(const char* name);
    VarnelButton* GetButtons() const { return m_buttons; }
    /// Three colour sets of select and action colours, for the caller to fill.
    std::uint8_t* GetButtonColours() { return m_buttonColours; }
    bool HasButtonCommands() const;

    /// Appends the PGC record. A command whose target cannot be numbered is written as a
    /// no-operation and counted in `unresolved` (when given) for the caller to report.
    /// VARNEL_CMD_TOO_MANY, VARNEL_CELL_TOO_MANY or VARNEL_OUT_OF_MEMORY on failure.
    int Write(VarnelSectorBuffer& buffer, bool allCellsArePrograms, bool ntsc, bool singleSubpictureControl,
              int* unresolved = nullptr) const;

private:
    VarnelPgc(int domain, int menuId, VarnelLangUnit* owner);
    VarnelCommand* AppendCommand(int list, int place);

    int m_domain;
    int m_menuId;
    VarnelLangUnit* m_owner;
    VarnelCommand* m_commands[3] = {nullptr, nullptr, nullptr};
    VarnelPgc* m_links[3] = {nullptr, nullptr, nullptr};
    VarnelNode* m_programs = nullptr;
    std::uint32_t m_userOps = 0;
    std::uint32_t m_subpictureControl[SUBPICTURE_STREAMS] = {};
    std::uint32_t m_palette[PALETTE_SIZE];
    VarnelButton* m_buttons = nullptr;
    std::uint8_t m_buttonColours[BUTTON_COLOUR_SIZE] = {};
};
