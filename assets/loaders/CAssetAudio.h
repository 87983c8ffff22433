#pragma once
// Audio file assets (ac3, wav, mp2, mpa, m2a, also as zip members): the stream is identified
// as AC-3, linear PCM in a RIFF WAVE file or MPEG-1 audio when loaded, and described through
// CAudioInfo (capability 0x800). The sample count of AC-3 and MPEG audio is counted on first
// request; the information stays valid until the file changes on disk (Forget).

#include "assets/core/AssetZipMember.h"
#include "assets/core/CAsset.h"
#include "assets/loaders/CAudioInfo.h"

#include <atomic>
#include <vector>

class CAssetAudio;

/// CAudioInfo of an audio file; the stream number is ignored.
class CAudioInfoFile : public CAudioInfo {
public:
    explicit CAudioInfoFile(CAssetAudio& asset) : m_asset(asset) {}
    CAsset* GetAsset() const override;
    int CheckDvdAudio(int stream) override;
    int CheckLayer2At44100(int stream) override;
    int GetStreamCount() override;
    int GetChannels(int stream) override;
    int GetType(int stream) override;
    std::int64_t GetSampleCount(int stream) override;
    int GetSampleRate(int stream) override;
    double GetBitRate(int stream) override;
    int GetBitsPerSample(int stream) override;
    void GetStreamIds(int stream, int& id, int& subId) override;

private:
    CAssetAudio& m_asset;
};

class CAssetAudio : public CAsset {
public:
    CAssetAudio(CAssetManager& manager, const CAssetToken& token);
    ~CAssetAudio() override;

    CAssetInterface* GetInterface(DWORD id) override;
    /// 0 once identified; 200 when the file cannot be read, 206 when it is of none of the
    /// three kinds. The parsers run in the cyclic order AC-3, WAVE, MPEG audio, starting
    /// with the one the extension names.
    int Load() override;
    /// The information stays valid: nothing to free.
    void Unload() override {}
    /// Drops the information: the next Load identifies the file again.
    void Forget() override;
    /// The file that is read: the asset's path (the extracted copy for a zip member).
    virtual CString GetReadPath() const;

    int GetType() const { return m_type; }
    int GetSurround() const { return m_surround; }

protected:
    CAudioInfoFile m_audioInfo;
    int m_type = 0;
    std::atomic<std::int64_t> m_samples{0}; // 0 until counted, -1 when it cannot be
    int m_rate = 0;
    double m_kbps = 0.0;
    int m_channels = 0;
    int m_bits = 0;
    int m_surround = 0;
    int m_loaded = 0;

    friend class CAudioInfoFile;
};

class CAssetAudioZip : public CAssetZipPacked<CAssetAudio> {
public:
    using CAssetZipPacked::CAssetZipPacked;
    /// Deletes the extracted copy.
    ~CAssetAudioZip() override;
    /// Deletes the extracted copy too: the next Load extracts the member again.
    void Forget() override;
    /// Extracts the member once (its code, or 201 when the copy cannot be written), then
    /// loads from the copy.
    int Load() override;
    CString GetReadPath() const override { return m_extractPath; }

private:
    int Extract();
    CString m_extractPath;
};

/// Enters the audio kind in the asset factory's table.
void RegisterAudioAssetKind();
