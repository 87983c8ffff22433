#pragma once

#include "varnel/VarnelNode.h"

#include "platform/fileio/RawFile.h"

#include <atomic>
#include <cstdint>
#include <string>

class VarnelButton;
class VarnelCell;
class VarnelProgress;
class VarnelSectorBuffer;
class VarnelVob;
class VarnelVobFile;

/// Coding of an audio stream id: 2 AC-3, 4 DTS, 1 LPCM, 3 MPEG audio, 0 unknown.
int VarnelAudioKind(int id);

/// Whether a 2048-byte block starts with a pack header.
bool VarnelIsPackStart(const std::uint8_t* pack);
/// Whether a pack is a navigation pack (a system header at byte 14); `complete` also
/// requires its PCI and DSI packets.
bool VarnelIsNavPack(const std::uint8_t* pack, bool* complete);
/// 0xBD, 0xBE, 0xBF as they are, 0xC0-0xDF and 0xE0-0xEF as the id, else 0, for the
/// start code at `bytes`.
int VarnelPesKind(const std::uint8_t* bytes);

/// Scans the sources from `first` on as one VOB set, each numbered from where the one
/// before it ends (the first from sector 0), each reporting through `share` of the
/// caller's progress. On a failure `failed` (when given) gets the source it concerns.
int VarnelScanVobSet(VarnelVob* first, double share, VarnelProgress* progress, VarnelVob** failed = nullptr);

/// The 48-byte button colour block of a PGC (three colour sets of select and action
/// colours and contrasts) as the 24 bytes of the highlight colour table.
void VarnelButtonColoursToHli(const std::uint8_t* block, std::uint8_t* out);

/// One video object unit found by the scan: the stretch of packs that a navigation pack
/// opens. Its id marks a cell start while the cell table is built.
class VarnelVobu : public VarnelNode {
public:
    int m_cellNumber = 0; ///< 1-based; 0 before the first cell
    std::uint32_t m_userOps = 0;
    std::uint32_t m_startSector = 0; ///< index of the unit's first pack in the file
    std::uint32_t m_lastPack = 0;    ///< index of the unit's last pack in the file
    std::uint32_t m_navPack = 0;     ///< index of the unit's navigation pack in the file
    std::uint32_t m_startPtm = 0;    ///< 90 kHz
    std::uint32_t m_endPtm = 0;
    std::uint32_t m_seqEndPtm = 0;

    VarnelVobu* Next() const { return static_cast<VarnelVobu*>(GetNext()); }
    VarnelVobu* Prev() const { return static_cast<VarnelVobu*>(GetPrev()); }
};

/// One program-stream file in DVD form (2048-byte packs, a navigation pack opening every
/// VOBU) holding menus or titles. It owns its cells, kept in time order; the first one
/// starts a program and a chapter at time 0.
class VarnelVob : public VarnelNode {
public:
    static constexpr int MAX_AUDIO = 8;
    static constexpr int MAX_CELLS = 255;
    /// Stream analysis looks at the packs up to this index only.
    static constexpr std::uint32_t ANALYSIS_PACKS = 5000;

    struct AudioStream {
        int id = 0;          ///< MPEG audio stream id 0xC0-0xDF or private-stream-1 sub-stream id
        int rate = 0;        ///< Hz
        int channels = 0;
        int quantization = 0; ///< the two bits the attribute block carries
        /// 1 for a stereo stream marked as matrix-encoded surround: its attributes then
        /// name the surround application mode. Discrete surround channels leave it 0.
        std::uint8_t surround = 0;
    };

    explicit VarnelVob(const std::string& path);
    ~VarnelVob() override;

    const std::string& GetPath() const { return m_path; }
    std::uint32_t GetStartSector() const { return m_startSector; }
    VarnelCell* GetCells() const { return m_cells; }

    /// A cell of this source at `seconds`, placed in time order; null when out of memory.
    VarnelCell* AddCell(int flags, double seconds);

    /// Reads the file once: checks every pack, records every VOBU, finds the video and
    /// audio parameters in the first packs and lays the cells onto the VOBUs. Sector
    /// numbers of the cells count from `startSector`. A second scan replaces the VOBUs.
    int Scan(std::uint32_t startSector, VarnelProgress* progress);
    /// The reading half of Scan, for scans that run side by side: no cell table yet, no
    /// progress; `stop` is checked every few hundred packs (VARNEL_USER_INTERRUPT) and
    /// `bytes` counts what was read. FinishScan then numbers the sectors from
    /// `startSector` and lays the cells onto the VOBUs.
    int ScanPacks(const std::atomic<bool>* stop, std::atomic<std::uint64_t>* bytes);
    int FinishScan(std::uint32_t startSector);
    /// Packs of the source (valid after a scan).
    std::uint32_t GetSectorCount() const;
    VarnelVobu* GetVobus() const { return m_vobus; }
    /// Gives every cell its VOBUs, duration and sectors. A VOBU opens at most one cell; a
    /// cell that finds no VOBU of its own is marked unused.
    int BuildCellTable();
    /// The VOBU playing `ticks` after the first VOBU's start, or its successor when the
    /// time lies past the VOBU's middle; null when no VOBU plays it.
    VarnelVobu* FindVobu(std::int64_t ticks, int* index) const;
    /// Takes the unused cells out of the cell chain; they stay alive with the source, so
    /// whatever still points at them reads valid memory.
    void DropUnusedCells();
    /// Appends every VOBU's sector within the VOB set, 4 bytes each.
    int WriteVobuAddresses(VarnelSectorBuffer& buffer) const;

    /// Copies the source into `out`, patching every navigation pack for the finished disc;
    /// with buttons, also the highlight information of a menu. A button command that cannot
    /// be resolved goes out as a no-operation, counted in `unresolved`. When the file is
    /// still the one the scan read, the kernel copies the packs between the navigation packs
    /// the scan found; otherwise every pack is read and checked again. Both give the same bytes.
    int WriteVob(VarnelVobFile& out, VarnelProgress* progress, VarnelButton* firstButton,
                 const std::uint8_t* buttonColours, int* unresolved = nullptr);

    /// Display aspect code: the MPEG-2 code, or the MPEG-1 pel aspect mapped to 3 (16:9),
    /// 2 (4:3) or 4.
    int GetAspect() const;
    /// The number of audio streams; `mask` gets that many low bits set.
    int GetAudioCount(std::uint32_t* mask) const;
    /// Subpicture streams among 0..7; `mask` gets the whole stream mask.
    int GetSubpictureCount(std::uint32_t* mask) const;
    /// Number of audio stream i within its coding (the id less the coding's first id).
    int GetAudioNumber(int i) const;
    /// The audio streams in the order of their numbers (then as found).
    const AudioStream& GetAudioStream(int i) const { return m_audio[i]; }

    /// Registration of what a scan finds; each returns 0 or the status code.
    int AddAudioStream(int id);
    int SetAudioParams(int id, int rate, int channels, int surround, int quantization);
    int AddSubpictureStream(int n);
    int SetFrameSize(int width, int height);
    int SetFrameRate(int code);
    int SetAspect(int code);
    int SetVideoStandard(int standard);

    /// With this the first source of its set: whether `other` can follow it in the same
    /// VOB set. A source without audio takes over the other's audio description.
    bool IsCompatible(VarnelVob& other);

    bool IsMpeg2() const { return m_mpeg2 != 0; }
    void SetMpeg2() { m_mpeg2 = 1; }
    int GetAspectCode() const { return m_aspect; }
    int GetVideoStandard() const { return m_standard; }
    int GetFrameRateCode() const { return m_frameRate; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

protected:
    std::string m_path;
    std::uint32_t m_startSector = 0;
    VarnelCell* m_cells = nullptr;
    std::uint8_t m_mpeg2 = 0;
    int m_aspect = -1;
    int m_standard = -1; ///< 1 625/50, 2 525/60
    int m_frameRate = -1;
    int m_width = -1;
    int m_height = -1;
    std::uint32_t m_subpictureMask = 0;
    static int NumberOf(int id); // an audio stream id's number within its coding
    int m_audioCount = 0;
    AudioStream m_audio[MAX_AUDIO];
    VarnelVobu* m_vobus = nullptr;
    VarnelVobu* m_lastVobu = nullptr;
    int ReadPacks(VarnelProgress* progress, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* bytes);

    fileio::FileStamp m_scanStamp; ///< the file as the last scan read it
    bool m_scanStampValid = false;
    VarnelCell* m_unusedCells = nullptr;
};
