#include "varnel/VarnelTitleSet.h"

#include "varnel/VarnelCommand.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelVob.h"

#include <cstring>
#include <new>

namespace {

void StoreCode(char (*codes)[3], int count, const char* code, int index)
{
    if (!code || !code[0] || !code[1] || index >= count)
        return;
    char lowered[3] = {code[0], code[1], 0};
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (int i = index < 0 ? 0 : index; i < (index < 0 ? count : index + 1); ++i)
        std::memcpy(codes[i], lowered, 3);
}

} // namespace

VarnelTitleSet::VarnelTitleSet() : m_menus(*this)
{
    for (auto& code : m_audioLang)
        std::memcpy(code, "  ", 3);
    for (auto& code : m_subpictureLang)
        std::memcpy(code, "  ", 3);
}

VarnelTitleSet::~VarnelTitleSet()
{
    VarnelNode::DeleteChain(m_titles);
    VarnelNode::DeleteChain(m_vobs);
}

VarnelLangUnit* VarnelTitleSet::AddTitle()
{
    return VarnelAppend(m_titles, VarnelLangUnit::Create(VARNEL_DOMAIN_TITLE, this));
}

VarnelVob* VarnelTitleSet::AddVob(const std::string& path)
{
    return VarnelAppend(m_vobs, new (std::nothrow) VarnelVob(path));
}

void VarnelTitleSet::SetAudioLanguage(const char* code, int index)
{
    StoreCode(m_audioLang, AUDIO_LANGUAGES, code, index);
}

void VarnelTitleSet::SetSubpictureLanguage(const char* code, int index)
{
    StoreCode(m_subpictureLang, SUBPICTURE_LANGUAGES, code, index);
}

int VarnelTitleSet::Validate()
{
    if (int rc = m_menus.ValidateOwnMenus())
        return rc;
    if (m_vobs)
        for (VarnelVob* vob : VarnelChain<VarnelVob>(m_vobs->GetNext()))
            if (!m_vobs->IsCompatible(*vob))
                return VARNEL_TITLE_VOB_INCONSIST;
    for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(m_titles))
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(title->GetFirstPgc())) {
            if (pgc->GetMenuId() != 2)
                return VARNEL_PGC_WRONG_TYPE;
            if (pgc->GetCommandCount() > VarnelPgc::MAX_COMMANDS)
                return VARNEL_CMD_TOO_MANY;
        }
    return VARNEL_OK;
}
