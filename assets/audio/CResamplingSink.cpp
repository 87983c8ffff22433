#include "assets/audio/CResamplingSink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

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

CResampler::CResampler(int channels, int inRate, int outRate)
    : m_channels(channels), m_in(inRate), m_out(outRate)
{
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
        for (std::int64_t i = 0; i < count; ++i)
            plane[at + static_cast<std::size_t>(i)] = frames[i * m_channels + c];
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
        if (m_channels == 2)
            ProduceUp<2>(finishing, out);
        else
            ProduceUp<1>(finishing, out);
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

template <int Channels>
void CResampler::ProduceUp(bool finishing, std::vector<std::int16_t>& out)
{
    const std::array<CResampleTaps, kCoefficientsPerSample>& taps = ResampleTaps();
    const std::int64_t limit = OutputLimit(finishing);
    if (m_nextOut >= limit)
        return;
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(limit - m_nextOut) * Channels);
    // The input position of output k in 1/256 of a sample is floor(256 k in / out):
    // stepped by whole and remainder parts, no division per sample.
    const std::int64_t whole = 256 * m_in / m_out;
    const std::int64_t part = 256 * m_in % m_out;
    std::int64_t position = m_nextOut * m_in * 256 / m_out;
    std::int64_t rest = m_nextOut * m_in * 256 % m_out;
    const std::int64_t last = m_inCount - m_reach; // outputs from p >= last wait for more input
    while (m_nextOut < limit) {
        const std::int64_t p = position >> 8;
        if (!finishing && p >= last)
            break;
        const CResampleTaps& t = taps[position & 255];
        const std::int64_t first = p - m_windowStart - (kTapsPerWing - 1); // the sample p-5
        for (int c = 0; c < Channels; ++c) {
            // Samples p-5 .. p+10 against the taps in the same order: a fixed run
            // the compiler turns into vector operations.
            const std::int16_t* x = m_planes[c].data() + first;
            out[at++] = Scale(TapSum(t.taps, x), m_scale);
        }
        ++m_nextOut;
        position += whole;
        rest += part;
        if (rest >= m_out) {
            rest -= m_out;
            ++position;
        }
    }
    out.resize(at);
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
    for (std::size_t i = used; i < used + whole; i += 2)
        m_input.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8)); // little-endian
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
    m_bytes.resize(m_output.size() * 2);
    for (std::size_t i = 0; i < m_output.size(); ++i) {
        const auto value = static_cast<std::uint16_t>(m_output[i]);
        m_bytes[2 * i] = static_cast<BYTE>(value & 0xFF); // little-endian
        m_bytes[2 * i + 1] = static_cast<BYTE>(value >> 8);
    }
    // Hand on in blocks a 32-bit count can hold.
    constexpr std::size_t kBlock = 1 << 20;
    for (std::size_t at = 0; at < m_bytes.size(); at += kBlock)
        if (!m_next->Write(m_bytes.data() + at, static_cast<int>(std::min(kBlock, m_bytes.size() - at))))
            return false;
    return true;
}
