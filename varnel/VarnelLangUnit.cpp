/*
 * Manages the program chains of one menu language or one title. AddPgc is where chains enter the
 * unit, and it applies the rules of the unit's domain before linking them; the queries then walk
 * that list. The unit owns its chains and deletes them with itself.
 */
#include "varnel/VarnelLangUnit.h"

#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelPgc.h"

#include <new>

namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

VarnelLangUnit* VarnelLangUnit::Create(int domain, VarnelTitleSet* owner)
{
    if (domain == VARNEL_DOMAIN_FIRST_PLAY)
        return nullptr;
    return new (std::nothrow) VarnelLangUnit(domain, owner);
}

VarnelLangUnit::~VarnelLangUnit()
{
    VarnelNode::DeleteChain(m_pgcs);
}

void VarnelLangUnit::SetLangCode(const char* code)
{
    // A null or too short code leaves the present one, which is "en" after creation.
    if (!code || !code[0] || !code[1])
        return;
    m_code[0] = Lower(code[0]);
    m_code[1] = Lower(code[1]);
}

VarnelPgc* VarnelLangUnit::AddPgc(int menuId, int* status)
{
    // Deletes a chain that is not linked yet, so it may be used only before VarnelAppend.
    auto fail = [&](VarnelPgc* pgc, int rc) -> VarnelPgc* {
        delete pgc;
        if (status)
            *status = rc;
        return nullptr;
    };
    // Created before the checks because the new object itself tells whether it is an entry.
    VarnelPgc* pgc = VarnelPgc::Create(menuId, this);
    if (!pgc)
        return fail(nullptr, VARNEL_OUT_OF_MEMORY);
    if (m_domain == VARNEL_DOMAIN_VTS_MENU) {
        // A title set may have several entry menus, but just one for each menu id.
        if (pgc->IsEntry())
            for (VarnelPgc* p : VarnelChain<VarnelPgc>(m_pgcs))
                if (p->IsEntry() && p->GetMenuId() == menuId)
                    return fail(pgc, VARNEL_MENU_ENTRY_DUP);
    } else if (m_domain == VARNEL_DOMAIN_VMG_MENU) {
        // The video manager takes a single entry menu, whatever its id.
        if (pgc->IsEntry())
            for (VarnelPgc* p : VarnelChain<VarnelPgc>(m_pgcs))
                if (p->IsEntry())
                    return fail(pgc, VARNEL_MENU_ENTRY_DUP);
    } else if (menuId != 2) {
        // In a title, 2 is the one accepted id.
        return fail(pgc, VARNEL_TITLE_TYPE_EXPECTED);
    }
    VarnelAppend(m_pgcs, pgc);
    if (status)
        *status = VARNEL_OK;
    return pgc;
}

int VarnelLangUnit::CountChapters() const
{
    // Five listed cells with two chapter marks count as 2, or as 5 when every cell is a chapter.
    int n = 0;
    for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(m_pgcs))
        for (VarnelNode* ref = pgc->GetPrograms(); ref; ref = ref->GetNext())
            if (m_everyCellChapter || ref->RefTarget<VarnelCell>()->IsChapter())
                ++n;
    return n;
}

bool VarnelLangUnit::GetCommandUse(bool& cell, bool& prePost, bool& button) const
{
    // Cleared first, so the caller's flags are valid even for a unit without chains.
    cell = prePost = button = false;
    for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(m_pgcs)) {
        cell = cell || pgc->GetCommandList(VarnelPgc::LIST_CELL);
        prePost = prePost || pgc->GetCommandList(VarnelPgc::LIST_PRE) || pgc->GetCommandList(VarnelPgc::LIST_POST);
        button = button || pgc->HasButtonCommands();
        if (cell && prePost && button)
            break;
    }
    return cell || prePost || button;
}
