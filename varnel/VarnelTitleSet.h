#pragma once

#include "varnel/VarnelMenuDomain.h"
#include "varnel/VarnelNode.h"

#include <cstdint>
#include <string>

class VarnelLangUnit;
class VarnelVob;

/// One video title set: its titles (units of domain 3), the program-stream files that
/// hold them, its own menu domain, the display mode of its titles and the language
/// codes of its streams.
class VarnelTitleSet : public VarnelNode {
public:
    static constexpr int AUDIO_LANGUAGES = 8;
    static constexpr int SUBPICTURE_LANGUAGES = 32;

    VarnelTitleSet();
    ~VarnelTitleSet() override;

    /// The title set's menus; their Validate is the title set's.
    VarnelMenuDomain& GetMenuDomain() { return m_menus; }
    const VarnelMenuDomain& GetMenuDomain() const { return m_menus; }

    VarnelLangUnit* AddTitle();
    VarnelLangUnit* GetFirstTitle() const { return m_titles; }
    VarnelVob* AddVob(const std::string& path);
    VarnelVob* GetFirstVob() const { return m_vobs; }

    void SetDisplayMode(int mode) { m_displayMode = mode; }
    int GetDisplayMode() const { return m_displayMode; }
    /// Stores the code lowered in entry `index`, or in every entry for a negative index.
    void SetAudioLanguage(const char* code, int index);
    void SetSubpictureLanguage(const char* code, int index);
    const char* GetAudioLanguage(int i) const { return m_audioLang[i]; }
    const char* GetSubpictureLanguage(int i) const { return m_subpictureLang[i]; }
    std::uint32_t GetTotalSectors() const { return m_totalSectors; }

    /// Menus, then the title VOBs' compatibility, then every title PGC's type and
    /// command count.
    int Validate();

protected:
    std::uint32_t m_totalSectors = 0;

private:
    class Menus final : public VarnelMenuDomain {
    public:
        explicit Menus(VarnelTitleSet& owner) : VarnelMenuDomain(false), m_owner(owner) {}
        int Validate() override { return m_owner.Validate(); }
        int ValidateOwnMenus() { return ValidateMenus(); }

    private:
        VarnelTitleSet& m_owner;
    };

    Menus m_menus;
    VarnelLangUnit* m_titles = nullptr;
    VarnelVob* m_vobs = nullptr;
    char m_audioLang[AUDIO_LANGUAGES][3];
    char m_subpictureLang[SUBPICTURE_LANGUAGES][3];
    int m_displayMode = 0;
};
