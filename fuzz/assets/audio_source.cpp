// Runs fuzzed bytes as a WAVE, AC-3, MPEG audio or VOB file through CAudioSource
// (copy, decode, byte swap, 20/24-bit regrouping, WAVE data chunk) into a
// resampling sink; the stream's stated layout, the rates, the write sizes and
// the form of the resampler's inner loop come from the input too. What the
// sink produced must equal one pass of the plain loop over the same samples.
#include "assets/audio/CAudioSource.h"
#include "assets/audio/CResamplingSink.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "fuzz/FuzzScratch.h"
#include "platform/mfc/CString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What the stream is said to be; the asset behind it decides copy or extraction.
class StatedInfo : public CAudioInfo {
public:
    CAsset* GetAsset() const override { return asset; }
    int CheckDvdAudio(int) override { return 0; }
    int CheckLayer2At44100(int) override { return 330; }
    int GetStreamCount() override { return 1; }
    int GetChannels(int) override { return channels; }
    int GetType(int) override { return type; }
    std::int64_t GetSampleCount(int) override { return samples; }
    int GetSampleRate(int) override { return rate; }
    double GetBitRate(int) override { return -1.0; }
    int GetBitsPerSample(int) override { return bits; }
    void GetStreamIds(int, int& id, int& subId) override
    {
        id = streamId;
        subId = subStreamId;
    }

    CAsset* asset = nullptr;
    int channels = 2;
    int type = AUDIO_LPCM;
    std::int64_t samples = 0;
    int rate = 48000;
    int bits = 16;
    int streamId = -1;
    int subStreamId = -1;
};

// Cuts every write into pieces of the sizes the input gave.
class SplittingSink : public CStreamSink {
public:
    SplittingSink(CStreamSink* next, std::vector<int> sizes) : m_next(next), m_sizes(std::move(sizes)) {}
    bool Open() override { return m_next->Open(); }
    bool Write(const void* data, int count) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        while (count > 0) {
            const int piece = std::min(count, m_sizes[m_at++ % m_sizes.size()]);
            if (!m_next->Write(bytes, piece))
                return false;
            bytes += piece;
            count -= piece;
        }
        return true;
    }
    bool Close() override { return m_next->Close(); }

private:
    CStreamSink* m_next;
    std::vector<int> m_sizes;
    std::size_t m_at = 0;
};

// Keeps what it is written (up to 16 MB) and passes it on.
class KeepingSink : public CStreamSink {
public:
    explicit KeepingSink(CStreamSink* next = nullptr) : m_next(next) {}
    bool Open() override { return m_next == nullptr || m_next->Open(); }
    bool Write(const void* data, int count) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        full = full || kept.size() + static_cast<std::size_t>(count) > (16u << 20);
        if (!full)
            kept.insert(kept.end(), bytes, bytes + count);
        return m_next == nullptr || m_next->Write(data, count);
    }
    bool Close() override
    {
        closed = true;
        return m_next == nullptr || m_next->Close();
    }

    std::vector<std::uint8_t> kept;
    bool full = false;
    bool closed = false;

private:
    CStreamSink* m_next;
};

CAssetManager& Manager()
{
    static CAssetManager manager;
    return manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHead = 16;
    if (size < kHead || size > (1u << 20))
        return 0;
    static const char* const kExtensions[4] = {".wav", ".ac3", ".mp2", ".vob"};
    static const int kTypes[4] = {AUDIO_LPCM, AUDIO_AC3, AUDIO_MPEG_L2, AUDIO_LPCM};
    static const int kBits[4] = {16, 20, 24, 0};
    static const int kRates[8] = {8000, 11025, 22050, 32000, 44100, 48000, 96000, 0};
    const int kind = data[0] % 4;
    const std::string path = fuzzscratch::File("fuzz_audio_source", std::string("input") + kExtensions[kind], true);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data + kHead, 1, size - kHead, out);
    std::fclose(out);

    CAssetToken token;
    if (Manager().MakeToken(CString(path.c_str()), token) != 0)
        return 0;
    // Made, never loaded: the source asks only for the path and the capabilities.
    std::unique_ptr<CAsset> asset;
    if (kind == 3)
        asset = std::make_unique<CAssetMpeg>(Manager(), token);
    else
        asset = std::make_unique<CAssetAudio>(Manager(), token);

    StatedInfo info;
    info.asset = asset.get();
    info.type = (data[1] & 0x80) != 0 ? AUDIO_MPEG_L2 : kTypes[kind];
    info.bits = kBits[data[2] % 4];
    info.channels = 1 + data[3] % 8;
    info.rate = kRates[data[4] % 8] != 0 ? kRates[data[4] % 8] : 1000 + data[5] * 400;
    info.samples = data[6] * 1000;
    info.streamId = kind == 3 ? 0xBD : -1;
    info.subStreamId = kind == 3 ? ((data[1] & 0x40) != 0 ? 0x80 : 0xA0) : -1;
    const int outRate = (data[7] & 1) != 0 ? 96000 : 48000;
    std::vector<int> sizes;
    for (std::size_t i = 8; i < kHead; ++i)
        sizes.push_back(1 + data[i] * ((data[i] & 1) != 0 ? 1 : 97));

    CAudioSource source;
    if (source.Open(&info, 0, data[1] & 3) != 0)
        return 0;
    const int channels = std::clamp(info.channels, 1, 2);
    SetResampleKernel((data[7] & 2) != 0 ? ResampleKernel::Sse2 : ResampleKernel::Avx2);
    KeepingSink end;
    CResamplingSink resampler(channels, info.rate, outRate, &end);
    KeepingSink input(&resampler);
    SplittingSink splitter(&input, sizes);
    source.WriteToSink(&splitter, nullptr);
    if (!end.closed || end.full || input.full)
        return 0;
    // The whole frames written, resampled at once by the plain loop.
    SetResampleKernel(ResampleKernel::Plain);
    const std::size_t frames = input.kept.size() / (2 * channels);
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(input.kept[2 * i] | input.kept[2 * i + 1] << 8);
    std::int64_t produced = 0;
    const auto plain = ResampleBuffer(channels, samples.data(), info.rate, static_cast<std::int64_t>(frames), outRate,
                                      produced);
    if (produced < 0)
        return 0;
    const std::size_t bytes = static_cast<std::size_t>(produced) * channels * 2;
    if (end.kept.size() != bytes)
        __builtin_trap();
    for (std::size_t i = 0; i < bytes / 2; ++i)
        if (static_cast<std::int16_t>(end.kept[2 * i] | end.kept[2 * i + 1] << 8) != plain[i])
            __builtin_trap();
    return 0;
}
