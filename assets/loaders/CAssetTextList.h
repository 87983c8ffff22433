#pragma once
// Text-list assets: subtitle and time-code lists ("sub", "srt", "sst",
// "son", "txt") offered through CTextList (capability 0x100000). The readers
// that understand these files belong to the model, which stands above this
// library; it registers one reader function here at start-up
// (SetTextListReader), and every load goes through it. The asset keeps the
// entries as CTextListEntry objects; the model knows their real type.
//
// A text list inside a zip archive has no asset: its kind names no zip
// factory, so creating it answers 404 ASSET_UNK_TYPE.

#include "assets/core/CAsset.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <atomic>
#include <memory>
#include <vector>

class CAssetManager;
class CAssetTextList;

/// One entry of a text list; the model derives its subtitle entry from it.
class CTextListEntry {
public:
    CTextListEntry() = default;
    virtual ~CTextListEntry() = default;
    CTextListEntry(const CTextListEntry&) = delete;
    CTextListEntry& operator=(const CTextListEntry&) = delete;
};

/// Palette entries a list may define.
inline constexpr int kTextListColors = 16;

/// An entry a reader left out of its list, by the line (from 1) it stands on
/// and why.
struct CTextListSkip {
    enum Reason : int {
        NO_LENGTH = 0,    // its times give it no length: an end before its start, or at it
        FRAME_NUMBER = 1, // a time counts a frame number the list's frame rate does not reach
        NO_PICTURE = 2,   // the picture file it names cannot be found
        NO_TEXT = 3,      // its text shows nothing: it holds only markup, control codes or spaces, or is empty
        BAD_PICTURE = 4,  // the picture file it names is there but cannot be read as a picture
    };
    int line = 0;
    int reason = NO_LENGTH;
    bool operator==(const CTextListSkip&) const = default;
};

/// What a reader function hands back for one file.
struct CTextListContent {
    std::vector<std::unique_ptr<CTextListEntry>> entries; // reading order
    double frameRate = 0.0;                // the list's own rate; 0.0 when it has none
    DWORD colors[kTextListColors] = {};    // colour i is valid when bit i of colorMask is set
    DWORD colorMask = 0;
    int kind = 0;                          // how the entry times count (the reader's time kind)
    CString description;                   // the reader's description of the format
    std::vector<CTextListSkip> skipped;    // entries left out for their times, in file order
};

/// Reads the list at path. Answers 0 with content filled, 206 FILE_WRONG_TYPE
/// when no reader takes the file, 200 READ_FILE_ERR when the file fails while
/// it is read. manager is the asset's own, for entries that name other files.
using TextListReader = int (*)(CAssetManager& manager, const CString& path, CTextListContent& content);

/// Installs the reader function (null removes it); the model does this once,
/// from RegisterModelClasses. Without one every text list answers 206.
void SetTextListReader(TextListReader reader);
TextListReader GetTextListReader();

/// The entries of a loaded list, its rate and colours. Every operation but
/// GetAsset and SetFrameRate pins the asset through a CAssetLock; the optional
/// status receives the lock's code (0 when locked), and on a failed lock the
/// empty value ("", 0, none, 0.0) is the answer.
class CTextList : public CAssetInterface {
public:
    explicit CTextList(CAssetTextList& asset) : m_asset(asset) {}
    CAsset* GetAsset() const override;
    virtual CString GetDescription(int* status = nullptr);
    virtual int GetKind(int* status = nullptr);
    virtual int GetCount(int* status = nullptr);
    /// None when index is negative or not below the count. The entry belongs
    /// to the asset and lives while the asset stays loaded: pin the asset
    /// (CAssetManager::GetAsset with a holder) while using entries.
    virtual CTextListEntry* GetEntry(int index, int* status = nullptr);
    /// The caller's override when it is not 0.0 (answered without locking,
    /// status 0); else the list's own rate.
    virtual double GetFrameRate(int* status = nullptr);
    /// Stores the override (0.0: none) without locking. It is the caller's
    /// setting: unloading the asset keeps it; only deleting the asset drops it.
    virtual void SetFrameRate(double rate);
    /// Copies colour i into colors[i] for every bit i (0 to 15) of the list's
    /// mask, leaves the other entries alone, and answers that mask.
    virtual DWORD GetColors(DWORD* colors, int* status = nullptr);
    /// The file's entries the reader left out for their times, in file order.
    virtual std::vector<CTextListSkip> GetSkipped(int* status = nullptr);
    /// The lines of those entries, whatever the reason.
    std::vector<int> GetSkippedLines(int* status = nullptr);

private:
    CAssetTextList& m_asset;
};

class CAssetTextList : public CAsset {
public:
    CAssetTextList(CAssetManager& manager, const CAssetToken& token);
    ~CAssetTextList() override;

    CAssetInterface* GetInterface(DWORD id) override;
    /// 0; 206 FILE_WRONG_TYPE when no reader takes the file (or none is
    /// registered); 200 READ_FILE_ERR when reading fails.
    int Load() override;
    /// Drops the entries, the list's rate, colours and description; the kind
    /// and the caller's frame-rate override stay.
    void Unload() override;

private:
    CTextList m_list;
    std::vector<std::unique_ptr<CTextListEntry>> m_entries;
    double m_frameRate = 0.0;
    // Set and read without the asset's lock: a caller sets it just before an
    // import while another thread may be asking.
    std::atomic<double> m_frameRateOverride{0.0};
    DWORD m_colors[kTextListColors] = {};
    DWORD m_colorMask = 0;
    int m_kind = 0;
    CString m_description;
    std::vector<CTextListSkip> m_skipped;

    friend class CTextList;
};
