#pragma once

#include "varnel/VarnelMenuDomain.h"

#include <cstdint>
#include <string>

class VarnelPgc;
class VarnelProgress;
class VarnelSectorBuffer;
class VarnelTitleSet;

/// The root of the disc model: the video manager's menus (the base), the title sets, the
/// first-play PGC and the provider id. Filled by the build, then Prepare, then Write.
class VarnelDisc : public VarnelMenuDomain {
public:
    static constexpr int MAX_TITLE_SETS = 99;
    static constexpr int MAX_TITLES = 99;
    static constexpr size_t PROVIDER_ID_SIZE = 32;
    /// VMGI_MAT ends where the first-play PGC begins.
    static constexpr int VMGI_MAT_SIZE = 0x400;
    /// Title search entry, title set attribute record.
    static constexpr int TITLE_ENTRY_SIZE = 12;
    static constexpr int ATTRIBUTE_RECORD_SIZE = 776;

    VarnelDisc();
    ~VarnelDisc() override;

    /// Keeps the first 32 bytes, ending on a whole UTF-8 character; an empty id is
    /// written as the default one.
    void SetProviderId(const char* text);
    const std::string& GetProviderId() const { return m_providerId; }
    VarnelTitleSet* AddTitleSet();
    VarnelTitleSet* GetFirstTitleSet() const { return m_titleSets; }
    /// Made on first call; only its pre-commands reach the disc.
    VarnelPgc* GetFirstPlayPgc();

    /// The menus' validation, then at most 99 titles in all title sets.
    int Validate() override;
    /// Scans every title set's VOBs and the video manager's menu VOBs, then validates.
    /// Run once per disc, before Write.
    int Prepare(VarnelProgress* progress);
    /// Writes every title set, VIDEO_TS.VOB, VIDEO_TS.IFO and VIDEO_TS.BUP into `folder`.
    /// Commands that cannot be resolved go out as no-operations and are counted in
    /// GetUnresolvedCount.
    int Write(const std::string& folder, VarnelProgress* progress);
    int GetUnresolvedCount() const { return m_unresolved; }
    /// Where the last Prepare or Write failed: the title set (1 for the first), or 0 for
    /// the video manager and the disc as a whole; and the VOB whose scan or write failed,
    /// or whose attributes the video manager could not take (none when no one VOB did).
    int GetFailedTitleSet() const { return m_failedTitleSet; }
    const VarnelVob* GetFailedVob() const { return m_failedVob; }
    /// The file the last Write could not create, write or close (empty when its failure
    /// was no file's).
    const std::string& GetFailedFile() const { return m_failedFile; }
    int WriteVmgIfo(const std::string& folder, bool makeBackup);

    /// The first-play PGC at `destination` (room for 244 + 8 x 128 bytes); `length` gets
    /// its size. VARNEL_CMD_TOO_MANY for more than 128 pre-commands.
    int WriteFirstPlayPgc(std::uint8_t* destination, int* length);
    /// Title entries of every title set from `first` on; each title set starts at `base`
    /// plus the sizes of those before it. VARNEL_VTS_UNKNOWN_SIZE for a title set not written.
    static int WriteTitleSearchTable(VarnelTitleSet* first, std::uint32_t base, VarnelSectorBuffer* buffer);
    static int WriteTitleSetAttributeTable(VarnelTitleSet* first, VarnelSectorBuffer* buffer);

private:
    int WriteFiles(const std::string& folder, VarnelProgress* progress);

    VarnelTitleSet* m_titleSets = nullptr;
    VarnelPgc* m_firstPlay = nullptr;
    std::string m_providerId = "MIROLAN";
    int m_unresolved = 0;
    int m_failedTitleSet = 0;
    const VarnelVob* m_failedVob = nullptr;
    std::string m_failedFile;
};
