#pragma once

#include <cstdint>
#include <string>

class VarnelLangUnit;
class VarnelPgc;
class VarnelProgress;
class VarnelSectorBuffer;
class VarnelVob;

/// The menu side of the video manager (type 1) or of one title set (type 2): its
/// language units, the program-stream files of its menus, its display mode and the
/// language codes of its streams.
class VarnelMenuDomain {
public:
    static constexpr int AUDIO_LANGUAGES = 8;
    static constexpr int SUBPICTURE_LANGUAGES = 28;
    /// Size of the table header and of one language search pointer.
    static constexpr int PGCI_UT_HEADER_SIZE = 8;
    static constexpr int PGCI_LU_SIZE = 8;
    /// Size of a unit table's header and of one PGC search pointer.
    static constexpr int PGCIT_HEADER_SIZE = 8;
    static constexpr int PGCI_SRP_SIZE = 8;

    explicit VarnelMenuDomain(bool videoManager);
    VarnelMenuDomain(const VarnelMenuDomain&) = delete;
    VarnelMenuDomain& operator=(const VarnelMenuDomain&) = delete;
    virtual ~VarnelMenuDomain();

    int GetDomainType() const { return m_domainType; }
    /// The unit whose code equals the first two characters of `code`, regardless of
    /// case; else a new unit with that code lowered ("en" for null or a shorter code).
    /// Null only when memory is exhausted.
    VarnelLangUnit* GetLangUnit(const char* code);
    VarnelLangUnit* GetFirstLangUnit() const { return m_units; }
    /// A stream source for the menu program-stream file at `path`, or null.
    VarnelVob* AddMenuVob(const std::string& path);
    VarnelVob* GetFirstMenuVob() const { return m_menuVobs; }
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    int GetDisplayMode() const { return m_displayMode; }
    /// Stores the code lowered in entry `index`, or in every entry for a negative index.
    void SetAudioLanguage(const char* code, int index);
    void SetSubpictureLanguage(const char* code, int index);
    const char* GetAudioLanguage(int i) const { return m_audioLang[i]; }
    const char* GetSubpictureLanguage(int i) const { return m_subpictureLang[i]; }

    /// The menu attribute block (512 bytes, of which the IFO files take the first 256)
    /// from the first menu VOB; 0 and nothing built without menu VOB.
    int GetAttributes(std::uint8_t* block) const;

    virtual int Validate();
    /// After the scan: menu cells that got no VOBU leave the PGCs and their sources, so
    /// the PGCs' cell ids match those the VOB writer puts into the navigation packs.
    void DropUnusedMenuCells();
    /// The first PGC whose first listed cell lies in `vob`.
    VarnelPgc* FindPgcByVob(const VarnelVob* vob) const;

    /// Writes the menu VOBs into the menu VOB file of title set `titleSet` (0: the video
    /// manager's VIDEO_TS.VOB), each with the buttons of the PGC that plays it. Button
    /// commands that cannot be resolved are counted in `unresolved`. On a failure
    /// `failed` (when given) gets the VOB being written, if any.
    int WriteMenuVobs(const std::string& folder, int titleSet, VarnelProgress* progress, int* unresolved = nullptr,
                      const VarnelVob** failed = nullptr);

    /// Appends the menu PGC information unit table of the units from `firstUnit` on.
    static int WritePgciUt(VarnelLangUnit* firstUnit, bool ntsc, VarnelSectorBuffer* buffer,
                           int* unresolved = nullptr);

protected:
    /// The menu side of Validate, for derived classes that add their own checks.
    int ValidateMenus();

private:
    int m_domainType;
    VarnelLangUnit* m_units = nullptr;
    VarnelVob* m_menuVobs = nullptr;
    int m_displayMode = 0;
    char m_audioLang[AUDIO_LANGUAGES][3];
    char m_subpictureLang[SUBPICTURE_LANGUAGES][3];
};
