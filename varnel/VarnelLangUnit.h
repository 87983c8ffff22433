#pragma once

#include "varnel/VarnelNode.h"

class VarnelCell;
class VarnelPgc;
class VarnelTitleSet;

/// A group of program chains: the menus of one language in a menu domain, or one title
/// of a title set (domain 3), which may count every cell as a chapter.
class VarnelLangUnit : public VarnelNode {
public:
    /// A unit with code "en" and no PGC; null for domain 0 or when out of memory.
    static VarnelLangUnit* Create(int domain, VarnelTitleSet* owner);
    ~VarnelLangUnit() override;

    int GetDomain() const { return m_domain; }
    VarnelTitleSet* GetOwner() const { return m_owner; }
    /// Stores the first two characters, lower-cased.
    void SetLangCode(const char* code);
    const char* GetLangCode() const { return m_code; }

    /// A new PGC of this unit, or null with the reason in `status` (VARNEL_MENU_ENTRY_DUP,
    /// VARNEL_TITLE_TYPE_EXPECTED, VARNEL_OUT_OF_MEMORY).
    VarnelPgc* AddPgc(int menuId, int* status = nullptr);
    VarnelPgc* GetFirstPgc() const { return m_pgcs; }

    bool IsEveryCellChapter() const { return m_everyCellChapter != 0; }
    void SetEveryCellChapter(bool on) { m_everyCellChapter = on ? 1 : 0; }
    int CountChapters() const;
    /// Whether some PGC has a cell command, a pre- or post-command, a button command.
    bool GetCommandUse(bool& cell, bool& prePost, bool& button) const;

private:
    VarnelLangUnit(int domain, VarnelTitleSet* owner) : m_domain(domain), m_owner(owner) {}

    int m_domain;
    char m_code[3] = {'e', 'n', 0};
    VarnelPgc* m_pgcs = nullptr;
    VarnelTitleSet* m_owner;
    unsigned char m_everyCellChapter = 0;
};
