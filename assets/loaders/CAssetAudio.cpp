/*
 * Identifies an audio file by running up to three parsers in turn and keeps the facts of the one
 * that accepts it. CAudioInfoFile answers queries from those fields, pinning the asset through
 * CAssetLock so that a load has been tried first. Because Unload frees nothing, fields may be read
 * after the lock is gone; Forget is what resets them. The zip variant extracts its member to a
 * file, then runs the same load on that copy through GetReadPath.
 */
#include "assets/loaders/CAssetAudio.h"

#include "assets/core/CAssetKinds.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfoParsers.h"
#include "assets/mpeg/CMpgAudioDecoder.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/ExtractedCopy.h"
#include "core/files/CPathString.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CFile.h"

namespace {

CAsset* CreateAudio(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    return new CAssetAudio(manager, token);
}

CAsset* CreateAudioZip(CAssetManager& manager, const CAssetToken& token, const CString& member)
{
    return new CAssetAudioZip(manager, token, member);
}

using Parser = int (*)(LPCTSTR, CAudioFileFacts&);
// The order matters: Load picks its starting point by index, 0 for AC-3, 1 for WAVE and 2 for MPEG
// audio.
constexpr Parser kParsers[3] = {&ParseAc3File, &ParseWaveFile, &ParseMpegAudioFile};

} // namespace

void AddAudioAssetKinds(std::vector<CAssetKind>& table)
{
    table.push_back({ASSET_RANK_AUDIO, kAudioExtensions, &CreateAudio, &CreateAudioZip});
}

void RegisterAudioAssetKind()
{
    RegisterAssetKind({ASSET_RANK_AUDIO, kAudioExtensions, &CreateAudio, &CreateAudioZip});
}

// ---- CAssetAudio ---------------------------------------------------------------

CAssetAudio::CAssetAudio(CAssetManager& manager, const CAssetToken& token)
    : CAsset(manager, token), m_audioInfo(*this)
{
}

CAssetAudio::~CAssetAudio() = default;

CAssetInterface* CAssetAudio::GetInterface(DWORD id)
{
    return id == ASSET_CAP_AUDIO_INFO ? &m_audioInfo : nullptr;
}

CString CAssetAudio::GetReadPath() const
{
    return GetPath();
}

int CAssetAudio::Load()
{
    if (m_loaded)
        return 0;
    const CString path = GetReadPath();
    CString extension = CPathString(path).GetExtension();
    extension.MakeLower();
    int first = 2; // MPEG audio for every other extension
    if (extension == u"ac3")
        first = 0;
    else if (extension == u"wav")
        first = 1;
    // The extension only chooses where to start: for wav the order is 1, 2, 0, so a misnamed file
    // can still be identified by its content.
    for (int i = 0; i < 3; ++i) {
        // Fresh for each try, so nothing a rejecting parser wrote carries over.
        CAudioFileFacts facts;
        const int code = kParsers[(first + i) % 3](path, facts);
        m_loaded = code == 0 ? 1 : 0;
        // Only a wrong type moves on to the next parser; another failure, such as an unreadable
        // file, is returned at once.
        if (code == FILE_WRONG_TYPE)
            continue;
        if (code == 0) {
            m_type = facts.type;
            m_samples = facts.samples;
            m_rate = facts.rate;
            m_kbps = facts.kbps;
            m_channels = facts.channels;
            m_bits = facts.bits;
            m_surround = facts.surround;
        }
        return code;
    }
    return FILE_WRONG_TYPE;
}

void CAssetAudio::Forget()
{
    m_loaded = 0;
    m_type = 0;
    m_samples = 0;
    m_rate = 0;
    m_kbps = 0.0;
    m_channels = 0;
    m_bits = 0;
    m_surround = 0;
}

// ---- CAssetAudioZip ------------------------------------------------------------

CAssetAudioZip::~CAssetAudioZip()
{
    DeleteFileQuietly(m_extractPath);
}

void CAssetAudioZip::Forget()
{
    // Delete before emptying, which loses the path; Load takes an empty path as the sign to
    // extract again.
    DeleteFileQuietly(m_extractPath);
    m_extractPath.Empty();
    CAssetAudio::Forget();
}

int CAssetAudioZip::Load()
{
    if (m_extractPath.IsEmpty()) {
        if (const int code = Extract(); code != 0)
            return code;
    }
    return CAssetAudio::Load();
}

int CAssetAudioZip::Extract()
{
    std::vector<std::uint8_t> buffer;
    if (const int code = ReadMember(buffer); code != 0)
        return code;
    return WriteExtractedCopy(GetManager(), GetToken(), buffer, m_extractPath);
}

// ---- CAudioInfoFile ------------------------------------------------------------

CAsset* CAudioInfoFile::GetAsset() const
{
    return &m_asset;
}

// Looks at type and rate only: LPCM passes at 48000 or 96000, AC-3 and MPEG layer 2 at 48000
// alone. A failed pin returns the lock's status instead of a compliance code.
int CAudioInfoFile::CheckDvdAudio(int)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    const int rate = m_asset.m_rate;
    switch (m_asset.m_type) {
    case AUDIO_LPCM:
        return rate == 48000 || rate == 96000 ? 0 : MPEG_COMPLIANT_AUD_BAD_SAMPRATE;
    case AUDIO_AC3:
    case AUDIO_MPEG_L2:
        return rate == 48000 ? 0 : MPEG_COMPLIANT_AUD_BAD_SAMPRATE;
    default:
        return MPEG_COMPLIANT_AUD_UNSUPP;
    }
}

int CAudioInfoFile::CheckLayer2At44100(int)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    if (m_asset.m_type != AUDIO_MPEG_L2)
        return MPEG_COMPLIANT_AUD_UNSUPP;
    return m_asset.m_rate == 44100 ? 0 : MPEG_COMPLIANT_AUD_BAD_SAMPRATE;
}

int CAudioInfoFile::GetStreamCount()
{
    CAssetLock lock(&m_asset);
    return lock.IsLocked() ? 1 : 0;
}

int CAudioInfoFile::GetChannels(int)
{
    CAssetLock lock(&m_asset);
    return lock.IsLocked() ? m_asset.m_channels : 0;
}

int CAudioInfoFile::GetType(int)
{
    CAssetLock lock(&m_asset);
    return lock.IsLocked() ? m_asset.m_type : 0;
}

std::int64_t CAudioInfoFile::GetSampleCount(int stream)
{
    // GetType comes first because it pins the asset, and the load behind that pin fills in the
    // type and any count the parser found.
    const int type = GetType(stream);
    const std::int64_t stored = m_asset.m_samples.load();
    if (stored != 0)
        return stored;
    // Counted outside any lock; two threads may count at once and store the same value.
    std::int64_t counted = 0;
    const CString path = m_asset.GetReadPath();
    if ((type & AUDIO_MPEG) == AUDIO_MPEG) {
        CMpgAudioDecoder counter;
        counted = counter.GetFileSampleCount(path);
    } else if ((type & AUDIO_AC3) == AUDIO_AC3) {
        counted = CountAc3FileSamples(path);
    } else {
        // Reached, for example, for LPCM with no stored count or after a failed pin (type 0).
        // Nothing is stored, so a later call tries again.
        return -1;
    }
    // Zero means not counted yet, so a count of nothing is stored as -1 and the file is not read
    // again until Forget.
    if (counted == 0)
        counted = -1;
    m_asset.m_samples = counted;
    return counted;
}

int CAudioInfoFile::GetSampleRate(int stream)
{
    return GetType(stream) == 0 ? -1 : m_asset.m_rate;
}

double CAudioInfoFile::GetBitRate(int stream)
{
    return GetType(stream) == 0 ? -1.0 : m_asset.m_kbps;
}

int CAudioInfoFile::GetBitsPerSample(int stream)
{
    return GetType(stream) == AUDIO_LPCM ? m_asset.m_bits : 0;
}

void CAudioInfoFile::GetStreamIds(int, int& id, int& subId)
{
    id = -1;
    subId = -1;
}
