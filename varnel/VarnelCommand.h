#pragma once

#include "varnel/VarnelNode.h"

#include <array>
#include <cstdint>

class VarnelCell;
class VarnelLangUnit;
class VarnelPgc;
class VarnelTitleSet;

/// Domains of the virtual machine, which decide what a command may do.
enum VarnelDomain : int {
    VARNEL_DOMAIN_FIRST_PLAY = 0,
    VARNEL_DOMAIN_VMG_MENU = 1,
    VARNEL_DOMAIN_VTS_MENU = 2,
    VARNEL_DOMAIN_TITLE = 3,
};

/// A comparison that guards a command.
struct VarnelCondition {
    int reserved = 0; ///< not read
    int kind = 0;     ///< operand: 0 general register, 1 system register, 2 immediate
    int reg = 0;      ///< the general register compared, 0..15
    int value = 0;    ///< operand: register number or 16-bit immediate
    int compare = 0;  ///< 0 "&", 1 "==", 2 "!=", 3 ">=", 4 ">", 5 "<=", 6 "<"
};

/// A link instruction carried by a set command.
struct VarnelLinkPart {
    int kind = 0;   ///< 0 LinkPGCN, 1 LinkPGN, 2 LinkCN, 3 LinkPTTN, 4 link subset
    int number = 0; ///< PGC, program, cell or chapter number; for the subset its operation 1..12
    int button = 0; ///< 0..36, 0 = none
    VarnelPgc* container = nullptr; ///< numbers `target` when set; null: `number` is final
    VarnelCell* target = nullptr;
};

/// One 8-byte navigation command. Raw commands hold their final bytes; deferred ones
/// name a model object whose number is worked out on every GetBytes, once the disc is
/// complete. Every setter either succeeds or leaves the previous content untouched.
class VarnelCommand : public VarnelNode {
public:
    using Bytes = std::array<std::uint8_t, 8>;

    enum Place { PLACE_CELL = 0, PLACE_PRE = 1, PLACE_POST = 2, PLACE_BUTTON = 3 };
    enum Kind {
        KIND_RAW = 0,
        KIND_LINK_PGC = 1,
        KIND_JUMP_TITLE = 4,
        KIND_LINK_CHAPTER = 5,
        KIND_JUMP_CHAPTER = 6,
        KIND_JUMP_MENU = 7,
        KIND_LINK_PART = 8,
    };
    enum MenuType {
        MENU_FIRST_PLAY = 0,
        MENU_VMG_TITLE = 1,
        MENU_VTS_ROOT = 2,
        MENU_VTS_SUBPICTURE = 3,
        MENU_VTS_AUDIO = 4,
        MENU_VTS_ANGLE = 5,
        MENU_VTS_CHAPTER = 6,
        MENU_VMG_PGC = 7,
    };
    static constexpr int MAX_BUTTON = 36;

    /// A no-operation command, or null when memory is exhausted.
    static VarnelCommand* Create(int domain, int place);

    int GetDomain() const { return m_domain; }
    int GetPlace() const { return m_place; }
    int GetKind() const { return m_kind; }

    void SetRaw(const std::uint8_t bytes[8]);
    /// The command's bytes, resolving a deferred target first; false (out untouched)
    /// when the target cannot be numbered or its number is refused.
    bool GetBytes(std::uint8_t out[8]) const;

    // Raw encoders.
    bool EncodeLinkPgcn(int pgc, const VarnelCondition* cond = nullptr);
    bool EncodeLinkPgn(int program, int button, const VarnelCondition* cond = nullptr);
    bool EncodeLinkCn(int cell, int button, const VarnelCondition* cond = nullptr);
    bool EncodeLinkPttn(int chapter, int button, const VarnelCondition* cond = nullptr);
    bool EncodeJumpTitle(int title, const VarnelCondition* cond = nullptr);
    bool EncodeJumpChapter(int title, int chapter, const VarnelCondition* cond = nullptr);
    /// JumpSS, or CallSS in titles with `a` the resume cell. `a` is the title set and
    /// `b` the title for title-set menus, `b` the PGC for MENU_VMG_PGC.
    bool EncodeJumpMenu(int type, int a, int b, const VarnelCondition* cond = nullptr);

    // Set commands; a condition wins over a link part when both are given.
    /// `operation` 0..10: move, swap, add, subtract, multiply, divide, modulo, random,
    /// and, or, xor. `sourceKind` 0 general register, 1 system register, 2 immediate.
    bool SetGprm(int reg, int operation, int sourceKind, int source,
                 const VarnelCondition* cond = nullptr, const VarnelLinkPart* link = nullptr);
    /// Negative values leave a stream as it is. `sourceKind` 0 registers, 2 immediates.
    bool SetStreams(int sourceKind, int audio, int subpicture, int angle,
                    const VarnelCondition* cond = nullptr, const VarnelLinkPart* link = nullptr);
    /// Immediate values are the button number times 1024.
    bool SetButton(int sourceKind, int value, const VarnelCondition* cond = nullptr,
                   const VarnelLinkPart* link = nullptr);

    // Deferred setters.
    bool SetLinkPgc(VarnelPgc* pgc, const VarnelCondition* cond = nullptr);
    bool SetJumpTitle(VarnelLangUnit* title, const VarnelCondition* cond = nullptr);
    bool SetLinkChapter(VarnelPgc* pgc, VarnelCell* cell, int button, const VarnelCondition* cond = nullptr);
    bool SetJumpChapter(VarnelPgc* pgc, VarnelCell* cell, const VarnelCondition* cond = nullptr);
    bool SetJumpMenu(int type, VarnelTitleSet* titleSet, VarnelPgc* pgc, VarnelCell* cell,
                     VarnelPgc* vmgPgc, const VarnelCondition* cond = nullptr);

    /// 1-based position of `cell` in the program list of `pgc`; 0 when absent.
    static int CellNumber(const VarnelPgc* pgc, const VarnelCell* cell);
    /// Chapter number of `cell` over all PGCs of the title owning `pgc`; 0 when none.
    static int ChapterNumber(const VarnelPgc* pgc, const VarnelCell* cell);
    /// Program number of `cell` within `pgc`; 0 when none.
    static int ProgramNumber(const VarnelPgc* pgc, const VarnelCell* cell);

private:
    VarnelCommand(int domain, int place) : m_domain(domain), m_place(place) {}

    bool BuildLinkPgcn(Bytes& b, int pgc, const VarnelCondition* cond) const;
    bool BuildLinkPgnCn(Bytes& b, int op, int number, int button, const VarnelCondition* cond) const;
    bool BuildLinkPttn(Bytes& b, int chapter, int button, const VarnelCondition* cond) const;
    bool BuildJumpTitle(Bytes& b, int title, const VarnelCondition* cond) const;
    bool BuildJumpChapter(Bytes& b, int title, int chapter, const VarnelCondition* cond) const;
    bool BuildJumpMenu(Bytes& b, int type, int a, int bNumber, const VarnelCondition* cond) const;
    bool Resolve(Bytes& b) const;
    // Stores bytes from a raw encoder: the command becomes raw.
    bool CommitRaw(const Bytes& b);
    // Stores a validated deferred setting, replacing every earlier target.
    void CommitDeferred(int kind, const VarnelCondition* cond);
    // Attaches the condition or link part of a set command; false when refused.
    bool FinishSet(Bytes& b, const VarnelCondition* cond, const VarnelLinkPart* link,
                   bool jumpForm, int regByte, int valueByte);
    const VarnelCondition* HeldCondition() const { return m_hasCondition ? &m_condition : nullptr; }

    Bytes m_bytes{};
    int m_domain;
    int m_place;
    VarnelTitleSet* m_titleSet = nullptr;
    VarnelLangUnit* m_title = nullptr;
    VarnelPgc* m_pgc = nullptr;
    VarnelPgc* m_vmgPgc = nullptr;
    VarnelCell* m_cell = nullptr;
    bool m_hasCondition = false;
    VarnelCondition m_condition{0, 0, 0, 0, 1};
    VarnelLinkPart m_link;
    int m_menuType = 0;
    int m_button = 0;
    int m_kind = KIND_RAW;
};
