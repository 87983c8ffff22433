#include "assets/audio/ConvertAudioStream.h"

#include "assets/audio/AudioSinks.h"
#include "assets/audio/CAudioSource.h"
#include "assets/audio/CResamplingSink.h"
#include "assets/loaders/CAudioInfo.h"
#include "core/text/DvdErr.h"

#include <memory>
#include <vector>

namespace {

// Passes every block on and notes whether any arrived: a source whose
// decoding gives nothing must not pass for converted.
class CCountingSink final : public CStreamSink {
public:
    explicit CCountingSink(CStreamSink* next) : m_next(next) {}
    bool Open() override { return m_next->Open(); }
    bool Write(const void* data, int count) override
    {
        m_any = m_any || count > 0;
        return m_next->Write(data, count);
    }
    bool Close() override { return m_next->Close(); }
    bool Any() const { return m_any; }

private:
    CStreamSink* m_next;
    bool m_any = false;
};

// Gathers the small blocks of the conversion chain into large writes: a
// write to the file costs a system call whatever its size. What it holds goes
// out at close; a refused block then fails the close.
class CGatheringSink final : public CStreamSink {
public:
    explicit CGatheringSink(CStreamSink* next) : m_next(next) { m_block.reserve(kBlock); }
    bool Open() override
    {
        m_block.clear();
        return m_next->Open();
    }
    bool Write(const void* data, int count) override
    {
        if (count <= 0)
            return true;
        if (data == nullptr)
            return false;
        const auto* bytes = static_cast<const BYTE*>(data);
        if (m_block.size() + static_cast<std::size_t>(count) > kBlock && !Flush())
            return false;
        if (static_cast<std::size_t>(count) >= kBlock)
            return m_next->Write(bytes, count);
        m_block.insert(m_block.end(), bytes, bytes + count);
        return true;
    }
    bool Close() override
    {
        const bool flushed = Flush();
        return m_next->Close() && flushed;
    }

private:
    static constexpr std::size_t kBlock = 256 * 1024;

    bool Flush()
    {
        const bool taken = m_block.empty() || m_next->Write(m_block.data(), static_cast<int>(m_block.size()));
        m_block.clear();
        return taken;
    }

    CStreamSink* m_next;
    std::vector<BYTE> m_block;
};

} // namespace

int ConvertAudioStream(CAudioInfo* audio, int stream, int kind, CProgressTask* progress, LPCTSTR path, int flags)
{
    if (audio == nullptr || kind == 0)
        return UNIMPLEMENTED;
    const int channels = audio->GetChannels(stream);
    const int bits = audio->GetBitsPerSample(stream);
    const int rate = audio->GetSampleRate(stream);
    // A rate of 0 or less cannot be resampled from. PCM of 20 and 24 bits
    // (a WAVE file's samples, or DVD LPCM regrouped) is cut to 16 bits first.
    if (channels < 1 || channels > 2 || (bits != 0 && bits != 16 && bits != 20 && bits != 24) || rate <= 0)
        return UNIMPLEMENTED;

    const int target = kind == 3 ? 96000 : 48000;
    // A rate the resampler cannot start from (a few hertz) is refused as early.
    if (rate != target && !CResampler(channels, rate, target).IsValid())
        return UNIMPLEMENTED;
    CAudioSource source;
    int status = source.Open(audio, stream, CAudioSource::FLAG_DECODE | flags);
    if (status != 0)
        return status;

    std::unique_ptr<CStreamSink> output;
    const bool wave = kind != 1;
    if (!wave) {
        output = std::make_unique<CMpaEncodeSink>(path, channels > 1);
    } else {
        // The header first, in a file of its own making; the samples are appended.
        CFileStreamSink headerFile(path, false);
        const std::int64_t samples = audio->GetSampleCount(stream);
        const std::int64_t expected = samples > 0 ? samples * target / rate : 0;
        int size = 0;
        const auto header = MakeWaveHeader(target, channels, 16, static_cast<std::uint32_t>(expected), size);
        if (!headerFile.Open())
            return WRITE_FILE_ERR;
        const bool written = headerFile.Write(header.get(), size);
        if (!headerFile.Close() || !written)
            return WRITE_FILE_ERR;
        output = std::make_unique<CFileStreamSink>(path, true);
    }
    CGatheringSink gathered(output.get());
    std::unique_ptr<CResamplingSink> resampler;
    if (rate != target)
        resampler = std::make_unique<CResamplingSink>(channels, rate, target, &gathered);
    CCountingSink counted(resampler ? static_cast<CStreamSink*>(resampler.get()) : &gathered);
    std::unique_ptr<CPcmNarrowSink> narrow;
    if (bits == 20 || bits == 24)
        narrow = std::make_unique<CPcmNarrowSink>(&counted);
    CStreamSink& first = narrow ? static_cast<CStreamSink&>(*narrow) : counted;

    status = source.WriteToSink(&first, progress);
    // Nothing decoded (a stream its decoder cannot read): an empty output
    // would only fail later, in the multiplexer.
    if (status == 0 && !counted.Any())
        status = READ_OR_WRITE_FILE_ERR;
    // The header says what was written, not what was expected.
    if (wave && !RewriteWaveSizes(path) && status == 0)
        status = WRITE_FILE_ERR;
    return status;
}
