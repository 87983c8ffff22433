#include "assets/audio/CResamplingSink.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TQ_RESAMPLE_X86 1
#endif

namespace {

constexpr int kPhaseBits = 15;             // fraction bits of an input position
constexpr int kPhaseOne = 1 << kPhaseBits;
constexpr int kCoefficientsPerSample = 256;
constexpr int kMaxReach = 2048 - 10;       // the largest window the filter may span

double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-20 * sum)
            break;
    }
    return sum;
}

std::array<std::int16_t, kResampleWingLength> MakeWing()
{
    // h(i) = sin(0.9 pi x) / (pi x), x = i / 256, times a Kaiser window of beta 9,
    // scaled so that h(0) = 32767.
    std::array<double, kResampleWingLength> wing{};
    const double last = kResampleWingLength - 1;
    for (int i = 0; i < kResampleWingLength; ++i) {
        const double x = static_cast<double>(i) / kCoefficientsPerSample;
        const double sinc = i == 0 ? 0.9 : std::sin(0.9 * std::numbers::pi * x) / (std::numbers::pi * x);
        const double ratio = i / last;
        wing[i] = sinc * BesselI0(9.0 * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / BesselI0(9.0);
    }
    std::array<std::int16_t, kResampleWingLength> table{};
    for (int i = 0; i < kResampleWingLength; ++i)
        table[i] = static_cast<std::int16_t>(std::lround(wing[i] * 32767.0 / wing[0]));
    return table;
}

// A product rounded to 14 fewer bits: up when bit 13 is set.
inline int Term(int coefficient, int sample)
{
    const int product = coefficient * sample;
    return (product + (product & 0x2000)) >> 14;
}

// The rounded products of one tap run, summed.
[[gnu::noinline]] int TapSum(const std::int16_t* taps, const std::int16_t* x)
{
    int sum = 0;
    for (int j = 0; j < kTapRun; ++j)
        sum += Term(taps[j], x[j]);
    return sum;
}

// The wings' sum shifted right by 2, times the scale, rounded 13 bits down, clamped.
inline std::int16_t Scale(int sum, int scale)
{
    return static_cast<std::int16_t>(std::clamp(((sum >> 2) * scale + 4096) >> 13, -32768, 32767));
}

// The input position of successive outputs, floor(256 k in / out) in 1/256 of
// a sample, stepped by whole and remainder parts: no division per sample.
struct CUpStepper {
    std::int64_t position;
    std::int64_t rest;
    std::int64_t whole;
    std::int64_t part;
    std::int64_t out;
    void Next()
    {
        position += whole;
        rest += part;
        if (rest >= out) {
            rest -= out;
            ++position;
        }
    }
};

// A run of outputs whose input windows are all present: sample p - 5 of
// channel c is planes[c][origin + p].
struct CUpRun {
    const std::int16_t* planes[2];
    std::int64_t origin;
    CUpStepper step;
    std::int64_t count;
    int scale;
    const CResampleTaps* taps;
    std::int16_t* out;
};

template <int Channels>
void UpPlain(CUpRun run)
{
    for (std::int64_t i = 0; i < run.count; ++i) {
        const std::int64_t at = run.origin + (run.step.position >> 8);
        const CResampleTaps& t = run.taps[run.step.position & 255];
        for (int c = 0; c < Channels; ++c)
            *run.out++ = Scale(TapSum(t.taps, run.planes[c] + at), run.scale);
        run.step.Next();
    }
}

#if TQ_RESAMPLE_X86
// The vector forms split each product c x s into its high and low 16 bits:
// (c s + 8192) >> 14 = 4 high + ((low + 8192) >> 14), and the last term is
// ((low >> 13) + 1) >> 1, an unsigned average with 0. A high half lies in
// [-16384, 16383], so two of them still fit 16 bits; the sums then widen to
// 32 bits. The result equals the plain sum of rounded products exactly.

// Four partial sums of one channel's sixteen taps.
inline __m128i PartialSums(const std::int16_t* taps, const std::int16_t* x)
{
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + 8));
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_add_epi16(_mm_mulhi_epi16(t0, x0), _mm_mulhi_epi16(t1, x1));
    const __m128i low = _mm_add_epi16(_mm_avg_epu16(_mm_srli_epi16(_mm_mullo_epi16(t0, x0), 13), zero),
                                      _mm_avg_epu16(_mm_srli_epi16(_mm_mullo_epi16(t1, x1), 13), zero));
    return _mm_add_epi32(_mm_madd_epi16(high, _mm_set1_epi16(4)), _mm_madd_epi16(low, _mm_set1_epi16(1)));
}

// Four outputs at once: output i from taps[i] over x[i].
struct CQuad {
    const std::int16_t* taps[4];
    const std::int16_t* x[4];
};

// The next four outputs of a run: two frames of stereo or four of mono.
template <int Channels>
inline CQuad NextQuad(CUpRun& run)
{
    CQuad quad{};
    for (int i = 0; i < 4; i += Channels) {
        const std::int64_t at = run.origin + (run.step.position >> 8);
        for (int c = 0; c < Channels; ++c) {
            quad.taps[i + c] = run.taps[run.step.position & 255].taps;
            quad.x[i + c] = run.planes[c] + at;
        }
        run.step.Next();
    }
    return quad;
}

// Four sums scaled and stored as four samples; the signed saturation of the
// pack is the clamp to 16 bits.
inline void StoreQuad(__m128i scaled, std::int16_t*& out)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(scaled, scaled));
    out += 4;
}

// The rest of a run (fewer than four outputs) the plain way.
template <int Channels>
void UpRest(CUpRun& run, std::int64_t frames)
{
    CUpRun rest = run;
    rest.count = frames;
    UpPlain<Channels>(rest);
}

template <int Channels>
void UpSse2(CUpRun run)
{
    constexpr int kFrames = 4 / Channels;
    std::int64_t i = 0;
    for (; i + kFrames <= run.count; i += kFrames) {
        const CQuad q = NextQuad<Channels>(run);
        const __m128i a = PartialSums(q.taps[0], q.x[0]);
        const __m128i b = PartialSums(q.taps[1], q.x[1]);
        const __m128i c = PartialSums(q.taps[2], q.x[2]);
        const __m128i d = PartialSums(q.taps[3], q.x[3]);
        // Transposed and added: lane i holds the sum of output i.
        const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
        const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
        const __m128i sums = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd)), 2);
        // Times the scale: the low 32 bits of unsigned products are those of
        // the signed ones, and the products fit 32 bits.
        const __m128i scale = _mm_set1_epi32(run.scale);
        const __m128i even = _mm_mul_epu32(sums, scale);
        const __m128i odd = _mm_mul_epu32(_mm_srli_si128(sums, 4), scale);
        const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                   _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        const __m128i scaled = _mm_srai_epi32(_mm_add_epi32(product, _mm_set1_epi32(4096)), 13);
        StoreQuad(scaled, run.out);
    }
    UpRest<Channels>(run, run.count - i);
}

// Eight partial sums of one channel's sixteen taps.
[[gnu::target("avx2")]] inline __m256i PartialSums8(const std::int16_t* taps, const std::int16_t* x)
{
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps));
    const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    const __m256i high = _mm256_mulhi_epi16(t, samples);
    const __m256i low = _mm256_avg_epu16(_mm256_srli_epi16(_mm256_mullo_epi16(t, samples), 13), _mm256_setzero_si256());
    return _mm256_add_epi32(_mm256_madd_epi16(high, _mm256_set1_epi16(4)), _mm256_madd_epi16(low, _mm256_set1_epi16(1)));
}

template <int Channels>
[[gnu::target("avx2")]] void UpAvx2(CUpRun run)
{
    constexpr int kFrames = 4 / Channels;
    std::int64_t i = 0;
    for (; i + kFrames <= run.count; i += kFrames) {
        const CQuad q = NextQuad<Channels>(run);
        const __m256i ab = _mm256_hadd_epi32(PartialSums8(q.taps[0], q.x[0]), PartialSums8(q.taps[1], q.x[1]));
        const __m256i cd = _mm256_hadd_epi32(PartialSums8(q.taps[2], q.x[2]), PartialSums8(q.taps[3], q.x[3]));
        const __m256i abcd = _mm256_hadd_epi32(ab, cd);
        // Lane i holds the sum of output i.
        const __m128i sums = _mm_srai_epi32(
            _mm_add_epi32(_mm256_castsi256_si128(abcd), _mm256_extracti128_si256(abcd, 1)), 2);
        const __m128i scaled = _mm_srai_epi32(
            _mm_add_epi32(_mm_mullo_epi32(sums, _mm_set1_epi32(run.scale)), _mm_set1_epi32(4096)), 13);
        StoreQuad(scaled, run.out);
    }
    UpRest<Channels>(run, run.count - i);
}
#endif

using UpKernel = void (*)(CUpRun);

struct CKernelEntry {
    UpKernel mono;
    UpKernel stereo;
};

CKernelEntry KernelEntry(ResampleKernel kernel)
{
    switch (kernel) {
#if TQ_RESAMPLE_X86
    case ResampleKernel::Sse2: return {UpSse2<1>, UpSse2<2>};
    case ResampleKernel::Avx2: return {UpAvx2<1>, UpAvx2<2>};
#endif
    default: return {UpPlain<1>, UpPlain<2>};
    }
}

ResampleKernel WidestKernel()
{
#if TQ_RESAMPLE_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return ResampleKernel::Avx2;
    return ResampleKernel::Sse2;
#else
    return ResampleKernel::Plain;
#endif
}

std::atomic<ResampleKernel>& ChosenKernel()
{
    static std::atomic<ResampleKernel> chosen{WidestKernel()};
    return chosen;
}

} // namespace

const std::int16_t* ResampleFilterWing()
{
    static const std::array<std::int16_t, kResampleWingLength> wing = MakeWing();
    return wing.data();
}

const std::array<CResampleTaps, 256>& ResampleTaps()
{
    // For each table step of the phase: the left wing from the step on, the right
    // wing from the mirrored step (the next table row when the phase is 0), every
    // 256th coefficient; entries past the wing's end are 0.
    static const std::array<CResampleTaps, 256> taps = [] {
        const std::int16_t* wing = ResampleFilterWing();
        std::array<CResampleTaps, 256> table{};
        for (int step = 0; step < 256; ++step) {
            const int mirror = step == 0 ? 256 : 256 - step;
            for (int j = 0; j < kTapsPerWing; ++j) {
                const int left = step + 256 * j;  // over sample p - j
                const int right = mirror + 256 * j; // over sample p + 1 + j
                table[step].taps[kTapsPerWing - 1 - j] = left < kResampleWingLength ? wing[left] : 0;
                table[step].taps[kTapsPerWing + j] = right < kResampleWingLength - 1 ? wing[right] : 0;
            }
        }
        return table;
    }();
    return taps;
}

bool ResampleKernelAvailable(ResampleKernel kernel)
{
    switch (kernel) {
    case ResampleKernel::Plain: return true;
#if TQ_RESAMPLE_X86
    case ResampleKernel::Sse2: return true;
    case ResampleKernel::Avx2: return __builtin_cpu_supports("avx2");
#endif
    default: return false;
    }
}

void SetResampleKernel(ResampleKernel kernel)
{
    ChosenKernel().store(ResampleKernelAvailable(kernel) ? kernel : WidestKernel());
}

CResampler::CResampler(int channels, int inRate, int outRate)
    : m_channels(channels), m_in(inRate), m_out(outRate)
{
    m_kernel = ChosenKernel().load();
    // Beyond 256 output samples per input sample a damaged header (a 1 Hz WAVE
    // file) would turn every write into megabytes.
    if ((channels != 1 && channels != 2) || inRate <= 0 || outRate <= 0 ||
        static_cast<std::int64_t>(outRate) > 256 * static_cast<std::int64_t>(inRate))
        return;
    const double ratio = static_cast<double>(outRate) / inRate;
    if (ratio < 1.0) {
        // Downsampling stretches the filter: fewer coefficients per input sample.
        m_step = static_cast<int>(std::lround(std::min(256.0, 256.0 * ratio) * 128.0));
        m_scale = static_cast<int>(std::lround(kResampleScale * ratio));
        if (m_step <= 0)
            return;
    }
    m_reach = kResampleWingLength * 128 / m_step + 2;
    if (m_step == 32768)
        m_reach = kTapRun - kTapsPerWing; // the tap run reads up to p + 10
    if (m_reach > kMaxReach)
        return;
    m_valid = true;
    // Silence before the first sample.
    for (int c = 0; c < channels; ++c)
        m_planes[c].assign(static_cast<std::size_t>(m_reach), 0);
    m_windowStart = -m_reach;
}

void CResampler::Push(const std::int16_t* frames, std::int64_t count, std::vector<std::int16_t>& out)
{
    if (!m_valid || count <= 0)
        return;
    // One plane per channel, so the taps of a channel read neighbouring samples.
    for (int c = 0; c < m_channels; ++c) {
        std::vector<std::int16_t>& plane = m_planes[c];
        const std::size_t at = plane.size();
        plane.resize(at + static_cast<std::size_t>(count));
        std::int16_t* to = plane.data() + at;
        if (m_channels == 1) {
            std::memcpy(to, frames, static_cast<std::size_t>(count) * sizeof *to);
            continue;
        }
        const std::int16_t* from = frames + c;
        for (std::int64_t i = 0; i < count; ++i)
            to[i] = from[2 * i];
    }
    m_inCount += count;
    Produce(false, out);
}

void CResampler::Finish(std::vector<std::int16_t>& out)
{
    if (!m_valid)
        return;
    // Silence after the last sample, as far as the right wing reaches.
    for (int c = 0; c < m_channels; ++c)
        m_planes[c].insert(m_planes[c].end(), static_cast<std::size_t>(m_reach + 1), 0);
    Produce(true, out);
}

void CResampler::Produce(bool finishing, std::vector<std::int16_t>& out)
{
    if (m_step == 32768) {
        ProduceUp(finishing, out);
    } else {
        ProduceStretched(finishing, out);
    }
    // Keep only what the next output's left wing still reaches.
    const std::int64_t keepFrom = m_nextOut * m_in / m_out - m_reach;
    if (keepFrom > m_windowStart) {
        const std::int64_t drop =
            std::min<std::int64_t>(keepFrom - m_windowStart, static_cast<std::int64_t>(m_planes[0].size()));
        for (int c = 0; c < m_channels; ++c)
            m_planes[c].erase(m_planes[c].begin(), m_planes[c].begin() + drop);
        m_windowStart += drop;
    }
}

std::int64_t CResampler::OutputLimit(bool finishing) const
{
    // Finishing: round(inCount x out / in) in all. Otherwise no output past the
    // input's end can be complete.
    if (finishing)
        return (2 * m_inCount * m_out + m_in) / (2 * m_in);
    return m_inCount * m_out / m_in + 1;
}

void CResampler::ProduceUp(bool finishing, std::vector<std::int16_t>& out)
{
    std::int64_t end = OutputLimit(finishing);
    if (!finishing) {
        // Output k waits for more input while floor(k in / out) >= inCount - reach,
        // that is from k = ceil((inCount - reach) out / in) on.
        const std::int64_t last = m_inCount - m_reach;
        end = last <= 0 ? m_nextOut : std::min(end, (last * m_out + m_in - 1) / m_in);
    }
    if (m_nextOut >= end)
        return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(end - m_nextOut) * m_channels);
    CUpRun run{};
    for (int c = 0; c < m_channels; ++c)
        run.planes[c] = m_planes[c].data();
    run.origin = -m_windowStart - (kTapsPerWing - 1);
    run.step = {m_nextOut * m_in * 256 / m_out, m_nextOut * m_in * 256 % m_out, 256 * m_in / m_out,
                256 * m_in % m_out, m_out};
    run.count = end - m_nextOut;
    run.scale = m_scale;
    run.taps = ResampleTaps().data();
    run.out = out.data() + at;
    const CKernelEntry kernel = KernelEntry(m_kernel);
    (m_channels == 2 ? kernel.stereo : kernel.mono)(run);
    m_nextOut = end;
}

void CResampler::ProduceStretched(bool finishing, std::vector<std::int16_t>& out)
{
    const std::int16_t* wing = ResampleFilterWing();
    const std::int64_t limit = OutputLimit(finishing);
    const int channels = m_channels;
    while (m_nextOut < limit) {
        // Input time of this output: k x in / out, as a whole part and a 15-bit fraction.
        const std::int64_t numerator = m_nextOut * m_in;
        const std::int64_t p = numerator / m_out;
        if (!finishing && p + m_reach >= m_inCount)
            break;
        const int phase = static_cast<int>(((numerator % m_out) << kPhaseBits) / m_out);
        const int mirror = (kPhaseOne - phase) & (kPhaseOne - 1);
        for (int c = 0; c < channels; ++c) {
            // The filter stretched over more input samples: positions in 1/128 of a coefficient.
            const std::int16_t* at = m_planes[c].data() + (p - m_windowStart);
            int sum = 0;
            const std::int16_t* x = at;
            for (int position = (phase * m_step) >> kPhaseBits; (position >> 7) < kResampleWingLength;
                 position += m_step, --x)
                sum += Term(wing[position >> 7], *x);
            x = at + 1;
            for (int position = ((mirror * m_step) >> kPhaseBits) + (mirror == 0 ? m_step : 0);
                 (position >> 7) < kResampleWingLength - 1; position += m_step, ++x)
                sum += Term(wing[position >> 7], *x);
            out.push_back(Scale(sum, m_scale));
        }
        ++m_nextOut;
    }
}

std::unique_ptr<std::int16_t[]> ResampleBuffer(int channels, const std::int16_t* data, int inRate,
                                               std::int64_t frames, int outRate, std::int64_t& produced)
{
    produced = -1;
    CResampler resampler(channels, inRate, outRate);
    if (!resampler.IsValid() || frames < 0 || (data == nullptr && frames > 0))
        return nullptr;
    std::vector<std::int16_t> out;
    resampler.Push(data, frames, out);
    resampler.Finish(out);
    produced = static_cast<std::int64_t>(out.size()) / channels;
    auto buffer = std::make_unique<std::int16_t[]>(out.size() > 0 ? out.size() : 1);
    std::copy(out.begin(), out.end(), buffer.get());
    return buffer;
}

CResamplingSink::CResamplingSink(int channels, int inRate, int outRate, CStreamSink* next)
    : m_channels(channels), m_inRate(inRate), m_outRate(outRate), m_next(next)
{
}

bool CResamplingSink::Open()
{
    m_pending.clear();
    m_resampler = std::make_unique<CResampler>(m_channels, m_inRate, m_outRate);
    if (!m_resampler->IsValid() || m_next == nullptr)
        return false;
    return m_next->Open();
}

bool CResamplingSink::Write(const void* data, int count)
{
    if (count <= 0)
        return true;
    if (!m_resampler || data == nullptr)
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    const int frameBytes = m_channels * 2;
    // A frame split across writes is completed from the held-back bytes.
    std::size_t used = 0;
    m_input.clear();
    if (!m_pending.empty()) {
        const std::size_t fill = std::min<std::size_t>(frameBytes - m_pending.size(), static_cast<std::size_t>(count));
        m_pending.insert(m_pending.end(), bytes, bytes + fill);
        used = fill;
        if (m_pending.size() < static_cast<std::size_t>(frameBytes))
            return true;
        for (int i = 0; i < frameBytes; i += 2)
            m_input.push_back(static_cast<std::int16_t>(m_pending[i] | m_pending[i + 1] << 8));
        m_pending.clear();
    }
    const std::size_t whole = (static_cast<std::size_t>(count) - used) / frameBytes * frameBytes;
    const std::size_t held = m_input.size();
    m_input.resize(held + whole / 2);
    if constexpr (std::endian::native == std::endian::little) {
        if (whole > 0)
            std::memcpy(m_input.data() + held, bytes + used, whole);
    } else {
        for (std::size_t i = 0; i < whole / 2; ++i) // little-endian
            m_input[held + i] = static_cast<std::int16_t>(bytes[used + 2 * i] | bytes[used + 2 * i + 1] << 8);
    }
    m_pending.assign(bytes + used + whole, bytes + count);
    m_output.clear();
    m_resampler->Push(m_input.data(), static_cast<std::int64_t>(m_input.size()) / m_channels, m_output);
    return Pass();
}

bool CResamplingSink::Close()
{
    bool ok = true;
    if (m_resampler) {
        m_output.clear();
        m_resampler->Finish(m_output);
        ok = Pass();
        m_resampler.reset();
    }
    m_pending.clear();
    const bool closed = m_next != nullptr && m_next->Close();
    return ok && closed;
}

bool CResamplingSink::Pass()
{
    if (m_output.empty())
        return true;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(m_output.data());
    const std::size_t size = m_output.size() * 2;
    if constexpr (std::endian::native != std::endian::little) {
        m_bytes.resize(size);
        for (std::size_t i = 0; i < m_output.size(); ++i) {
            const auto value = static_cast<std::uint16_t>(m_output[i]);
            m_bytes[2 * i] = static_cast<BYTE>(value & 0xFF); // little-endian
            m_bytes[2 * i + 1] = static_cast<BYTE>(value >> 8);
        }
        bytes = m_bytes.data();
    }
    // Hand on in blocks a 32-bit count can hold.
    constexpr std::size_t kBlock = 1 << 20;
    for (std::size_t at = 0; at < size; at += kBlock)
        if (!m_next->Write(bytes + at, static_cast<int>(std::min(kBlock, size - at))))
            return false;
    return true;
}
