/*
 * Serves subtitle and time-code lists whose parsing is done by a function registered at run time.
 * Loading passes the asset's path to that function, then moves the result into the asset's
 * members. The query methods read those members under a lock that lasts for the one call, while
 * the frame-rate override bypasses the lock through an atomic. A reader must be registered before
 * the first load, or that load fails with FILE_WRONG_TYPE.
 */
#include "assets/loaders/CAssetTextList.h"

#include "assets/core/CAssetKinds.h"
#include "core/text/DvdErr.h"

#include <new>

namespace {

std::atomic<TextListReader>& ReaderSlot()
{
    // Being local to the function, the slot is initialised on first use, so a registration made
    // during another unit's static initialisation still finds it ready.
    static std::atomic<TextListReader> reader{nullptr};
    return reader;
}

CAsset* CreateTextList(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    // When memory runs out, nothrow new yields null here instead of throwing.
    return new (std::nothrow) CAssetTextList(manager, token);
}

} // namespace

void SetTextListReader(TextListReader reader)
{
    ReaderSlot().store(reader);
}

TextListReader GetTextListReader()
{
    return ReaderSlot().load();
}

void AddTextListAssetKinds(std::vector<CAssetKind>& table)
{
    // No zip factory: a list packed in an archive answers 404.
    table.push_back({ASSET_RANK_TEXT_LIST, kTextListExtensions, &CreateTextList, nullptr});
}

// ---- CTextList ---------------------------------------------------------------

namespace {

// Locks the asset and reports the lock's code; true when locked.
bool LockFor(CAssetLock& lock, int* status)
{
    // Written on failure too, so a caller can tell an empty list from a failed lock.
    if (status)
        *status = lock.GetStatus();
    return lock.IsLocked();
}

} // namespace

CAsset* CTextList::GetAsset() const
{
    return &m_asset;
}

CString CTextList::GetDescription(int* status)
{
    CAssetLock lock(&m_asset);
    return LockFor(lock, status) ? m_asset.m_description : CString();
}

int CTextList::GetKind(int* status)
{
    CAssetLock lock(&m_asset);
    return LockFor(lock, status) ? m_asset.m_kind : 0;
}

int CTextList::GetCount(int* status)
{
    CAssetLock lock(&m_asset);
    return LockFor(lock, status) ? static_cast<int>(m_asset.m_entries.size()) : 0;
}

CTextListEntry* CTextList::GetEntry(int index, int* status)
{
    CAssetLock lock(&m_asset);
    // The lock comes first, so status is set even for a bad index: null with status 0 means the
    // index was out of range.
    if (!LockFor(lock, status) || index < 0 || static_cast<std::size_t>(index) >= m_asset.m_entries.size())
        return nullptr;
    return m_asset.m_entries[static_cast<std::size_t>(index)].get();
}

double CTextList::GetFrameRate(int* status)
{
    // Read once, so the value tested is the value returned even if another thread stores a new
    // rate in between.
    const double callerRate = m_asset.m_frameRateOverride.load();
    if (callerRate != 0.0) {
        if (status)
            *status = 0;
        return callerRate;
    }
    CAssetLock lock(&m_asset);
    return LockFor(lock, status) ? m_asset.m_frameRate : 0.0;
}

void CTextList::SetFrameRate(double rate)
{
    m_asset.m_frameRateOverride.store(rate);
}

DWORD CTextList::GetColors(DWORD* colors, int* status)
{
    CAssetLock lock(&m_asset);
    if (!LockFor(lock, status))
        return 0;
    // Keeps bits 0 to 15 (0xFFFF). A mask of 0x5 writes colors[0] and colors[2] only; a null
    // colors just gets the mask.
    const DWORD mask = m_asset.m_colorMask & ((1u << kTextListColors) - 1);
    if (colors) {
        for (int i = 0; i < kTextListColors; ++i) {
            if (mask & (1u << i))
                colors[i] = m_asset.m_colors[i];
        }
    }
    return mask;
}

std::vector<CTextListSkip> CTextList::GetSkipped(int* status)
{
    CAssetLock lock(&m_asset);
    return LockFor(lock, status) ? m_asset.m_skipped : std::vector<CTextListSkip>();
}

std::vector<int> CTextList::GetSkippedLines(int* status)
{
    std::vector<int> lines;
    // The loop walks a copy, after GetSkipped has released its lock; a failed lock gives no lines.
    for (const CTextListSkip& skip : GetSkipped(status))
        lines.push_back(skip.line);
    return lines;
}

// ---- CAssetTextList ----------------------------------------------------------

CAssetTextList::CAssetTextList(CAssetManager& manager, const CAssetToken& token)
    : CAsset(manager, token), m_list(*this)
{
}

CAssetTextList::~CAssetTextList() = default;

CAssetInterface* CAssetTextList::GetInterface(DWORD id)
{
    return id == ASSET_CAP_TEXT_LIST ? &m_list : nullptr;
}

int CAssetTextList::Load()
{
    const TextListReader reader = GetTextListReader();
    if (reader == nullptr)
        return FILE_WRONG_TYPE;
    CTextListContent content;
    // Filled locally, so a failing reader leaves the members untouched.
    const int code = reader(GetManager(), GetPath(), content);
    if (code != 0)
        return code;
    m_entries = std::move(content.entries);
    m_kind = content.kind;
    m_frameRate = content.frameRate;
    for (int i = 0; i < kTextListColors; ++i)
        m_colors[i] = content.colors[i];
    m_colorMask = content.colorMask & ((1u << kTextListColors) - 1);
    m_description = content.description;
    m_skipped = std::move(content.skipped);
    return 0;
}

void CAssetTextList::Unload()
{
    // Destroys the entries, so pointers from GetEntry end here. The colour values stay, but the
    // zero mask hides them.
    m_entries.clear();
    m_frameRate = 0.0;
    m_colorMask = 0;
    m_description.Empty();
    m_skipped.clear();
}
