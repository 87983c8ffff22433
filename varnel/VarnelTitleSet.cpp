/*
 * Collects the titles, title VOBs, menus and stream languages of one title set, then scans and
 * writes them. The titles and the VOBs are two node chains that the set owns and deletes. ScanVobs
 * has to run before Write, because the VOBUs, cell sectors and chapter flags that go to disc come
 * from it. It ends in Validate, which Write does not call again.
 */
#include "varnel/VarnelTitleSet.h"

#include "varnel/VarnelCommand.h"
#include "varnel/VarnelConvert.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelIfoTables.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include <cstring>
#include <new>

VarnelTitleSet::VarnelTitleSet() : m_menus(*this)
{
    // Two blanks and the terminating zero fill each three-byte entry, so an unset language still
    // reads as a two-character string.
    for (auto& code : m_audioLang)
        std::memcpy(code, "  ", 3);
    for (auto& code : m_subpictureLang)
        std::memcpy(code, "  ", 3);
}

VarnelTitleSet::~VarnelTitleSet()
{
    // Titles go before the VOBs because their program lists point at cells that the VOBs own.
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
    VarnelStoreLanguageCode(m_audioLang, AUDIO_LANGUAGES, code, index);
}

void VarnelTitleSet::SetSubpictureLanguage(const char* code, int index)
{
    VarnelStoreLanguageCode(m_subpictureLang, SUBPICTURE_LANGUAGES, code, index);
}

int VarnelTitleSet::Validate()
{
    // Calling m_menus.Validate() here would recurse without end, since that override leads
    // straight back to this method.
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

int VarnelTitleSet::ScanVobs(VarnelProgress* progress)
{
    VarnelVob* menuVobs = m_menus.GetFirstMenuVob();
    // Title and menu sources share the progress evenly: three title VOBs and one menu VOB get 0.25
    // each.
    const int n = (m_vobs ? m_vobs->Count() : 0) + (menuVobs ? menuVobs->Count() : 0);
    if (n == 0)
        return VARNEL_VTS_EMPTY;
    // Title VOBs and menu VOBs are numbered each from the start of their own VOB set.
    for (VarnelVob* chain : {m_vobs, menuVobs})
        if (int rc = VarnelScanVobSet(chain, 1.0 / n, progress))
            return rc;
    for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(m_titles))
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(title->GetFirstPgc()))
            pgc->DropUnusedCells();
    for (VarnelVob* vob : VarnelChain<VarnelVob>(m_vobs))
        vob->DropUnusedCells();
    m_menus.DropUnusedMenuCells();

    for (VarnelLangUnit* title : VarnelChain<VarnelLangUnit>(m_titles)) {
        VarnelPgc* first = title->GetFirstPgc();
        if (!first)
            return VARNEL_TITLE_EMPTY;
        const int listed = first->GetPrograms() ? first->GetPrograms()->Count() : 0;
        // A title with a single PGC and at most 99 listed programs gets a chapter per cell. With a
        // second PGC, or 100 programs, only cells flagged as programs become chapters.
        title->SetEveryCellChapter(first->Count() < 2 && listed < 100);
    }
    return Validate();
}

int VarnelTitleSet::Write(const std::string& folder, VarnelProgress* progress, int* unresolved)
{
    if (int rc = VarnelCreateFolder(folder))
        return rc;
    const int number = GetNumber();
    VarnelVobFile titles;
    if (int rc = titles.Open(folder, false, number))
        return rc;
    // The extra step is the menu VOB file, so three title VOBs and the menus take a quarter each.
    const int n = (m_vobs ? m_vobs->Count() : 0) + 1;
    for (VarnelVob* vob : VarnelChain<VarnelVob>(m_vobs)) {
        VarnelSubProgress share(progress, 1.0 / n);
        if (int rc = vob->WriteVob(titles, &share, nullptr, nullptr, unresolved))
            return rc;
        if (int rc = VarnelFinishStep(share))
            return rc;
    }
    if (int rc = titles.Close())
        return rc;
    {
        VarnelSubProgress share(progress, 1.0 / n);
        if (int rc = m_menus.WriteMenuVobs(folder, number, &share, unresolved))
            return rc;
        if (int rc = VarnelFinishStep(share))
            return rc;
    }
    return WriteVtsIfo(folder, true, unresolved);
}

int VarnelTitleSet::GetTitleAttributes(std::uint8_t* block) const
{
    if (!m_vobs)
        return VARNEL_OK;
    // The first VOB can stand for the set once Validate has run, as the others were found
    // compatible with it.
    return VarnelBuildAttributes(m_vobs, block, VARNEL_TITLE_SUBPICTURE_ENTRIES, m_displayMode, m_audioLang,
                                 m_subpictureLang);
}
