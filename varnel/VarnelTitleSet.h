#pragma once

#include "varnel/VarnelMenuDomain.h"
#include "varnel/VarnelNode.h"

#include <cstdint>
#include <string>

class VarnelLangUnit;
class VarnelProgress;
class VarnelSectorBuffer;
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
    /// Sectors of the whole written title set (IFO, menu VOBs, title VOBs, BUP); 0 until
    /// WriteVtsIfo has run.
    std::uint32_t GetTotalSectors() const { return m_totalSectors; }
    void SetTotalSectors(std::uint32_t sectors) { m_totalSectors = sectors; }
    /// The title set number, 1 for the first of the disc.
    int GetNumber() const { return Index() + 1; }

    /// Menus, then the title VOBs' compatibility, then every title PGC's type and
    /// command count.
    int Validate();
    /// Scans the title VOBs (numbered from sector 0 of the title VOB set), then the menu
    /// VOBs (from sector 0 of the menu VOB file), drops the cells that got no VOBU, sets
    /// every title's every-cell-is-a-chapter flag and validates. VARNEL_VTS_EMPTY without
    /// any VOB, VARNEL_TITLE_EMPTY for a title without PGC.
    int ScanVobs(VarnelProgress* progress);
    /// Writes the title VOBs, the menu VOB file and the IFO with its BUP into `folder`.
    /// Commands that cannot be resolved are counted in `unresolved`.
    int Write(const std::string& folder, VarnelProgress* progress, int* unresolved = nullptr);
    /// VTS_NN_0.IFO and, with `makeBackup`, VTS_NN_0.BUP; sets the total sectors.
    int WriteVtsIfo(const std::string& folder, bool makeBackup, int* unresolved = nullptr);
    /// The 512-byte attribute block of the titles; 0 and nothing built without title VOB.
    int GetTitleAttributes(std::uint8_t* block) const;

    /// The tables of the IFO file, appended to `buffer`, for the titles from `firstTitle` on.
    static int WritePttSearchTable(VarnelLangUnit* firstTitle, VarnelSectorBuffer* buffer);
    static int WritePgcTable(VarnelLangUnit* firstTitle, bool ntsc, VarnelSectorBuffer* buffer,
                             int* unresolved = nullptr);
    static int WriteTimeMapTable(VarnelLangUnit* firstTitle, VarnelSectorBuffer* buffer);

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
