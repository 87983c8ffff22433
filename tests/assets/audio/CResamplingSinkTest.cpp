/*
 * Checks 16-bit sample rate conversion in two forms: ResampleBuffer, which takes a whole block,
 * and CResamplingSink, which takes bytes in pieces and passes the result to a next sink. The block
 * form serves as the reference for the sink, and the plain kernel as the reference for the vector
 * kernels. Sound quality is judged by fitting a sine to the output and looking at what is left
 * over. The chosen kernel is a setting that outlasts a call, so the test that changes it has to
 * put it back.
 */
#include "tests/assets/audio/AudioSinkSupport.h"
#include "tests/assets/audio/AudioTestMedia.h"

#include "assets/audio/CResamplingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace audiotest;

namespace {

// Least-squares fit of a sin + b cos + c at a known frequency; the largest
// residual over [from, to) and the amplitude.
struct Fit {
    // With an empty range, or a perfect fit, worst stays 0 and worstAt stays -1.
    double amplitude = 0;
    double worst = 0;
    std::int64_t worstAt = -1;
};

// Works on one channel of interleaved samples; from and to count frames, not samples. The range
// must be long enough to tell sine, cosine and offset apart. With no frames the determinant is 0,
// the coefficients are not numbers, and worst would stay 0 as if the fit were perfect.
Fit FitTone(const std::vector<std::int16_t>& samples, int channels, int channel, double hz, int rate,
            std::int64_t from, std::int64_t to)
{
    double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    for (std::int64_t i = from; i < to; ++i) {
        const double s = std::sin(w * i), c = std::cos(w * i), y = samples[i * channels + channel];
        // One pass gathers the sums of products among sine, cosine and 1, and of each with the
        // sample. The matrix is symmetric, so six sums fill its nine places.
        ss += s * s, sc += s * c, cc += c * c, s1 += s, c1 += c, n += 1, ys += y * s, yc += y * c, y1 += y;
    }
    // Solve the 3x3 normal equations by Cramer's rule.
    const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
        return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    };
    const double d = det3(ss, sc, s1, sc, cc, c1, s1, c1, n);
    // Each unknown replaces its own column by the right-hand side (ys, yc, y1): first for a,
    // second for b, third for c.
    const double a = det3(ys, sc, s1, yc, cc, c1, y1, c1, n) / d;
    const double b = det3(ss, ys, s1, sc, yc, c1, s1, y1, n) / d;
    const double c = det3(ss, sc, ys, sc, cc, yc, s1, c1, y1) / d;
    Fit fit;
    // a sin + b cos is a single sine of amplitude sqrt(a² + b²), so the phase delay of the filter
    // does not affect the result.
    fit.amplitude = std::hypot(a, b);
    for (std::int64_t i = from; i < to; ++i) {
        const double model = a * std::sin(w * i) + b * std::cos(w * i) + c;
        const double residual = std::abs(samples[i * channels + channel] - model);
        if (residual > fit.worst) {
            fit.worst = residual;
            fit.worstAt = i;
        }
    }
    return fit;
}

// Converts interleaved input and returns the samples as a vector. A refused conversion yields a
// null buffer and -1 frames; that records a failure here and returns an empty vector instead of
// reading through the null pointer.
std::vector<std::int16_t> Resample(int channels, const std::vector<std::int16_t>& input, int in, int out)
{
    std::int64_t produced = 0;
    const auto buffer = ResampleBuffer(channels, input.data(), in, static_cast<std::int64_t>(input.size()) / channels,
                                       out, produced);
    EXPECT_GE(produced, 0);
    return std::vector<std::int16_t>(buffer.get(), buffer.get() + (produced > 0 ? produced * channels : 0));
}

TEST(CResamplingSinkTest, FilterTableFollowsTheWindowRule)
{
    const std::int16_t* wing = ResampleFilterWing();
    // Points 256 entries apart, and one near 1536. Their signs alternate from 512 on while the
    // size shrinks, so a shifted, stretched or wrongly signed table misses several of them. The
    // tolerance of 1 leaves room for rounding.
    const struct {
        int index;
        int value;
    } telling[] = {{0, 32767}, {256, 3180}, {512, -2096}, {768, 1007}, {1024, -322}, {1280, 56}, {1535, -1}};
    for (const auto& entry : telling) {
        SCOPED_TRACE(entry.index);
        EXPECT_NEAR(wing[entry.index], entry.value, 1);
    }
}

TEST(CResamplingSinkTest, ToneFrom44100To48000IsCleanWithTheFixedGain)
{
    // 10 s of 1 kHz at half of full scale.
    const double amplitude = 16384.0;
    const std::vector<std::int16_t> input = Tone(1000, 44100, 441000, 2, amplitude);
    const std::vector<std::int16_t> output = Resample(2, input, 44100, 48000);
    ASSERT_EQ(output.size(), 480000u * 2);
    const std::int64_t edge = 480; // 10 ms
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        // The first and last 10 ms are left out, since there the filter reaches past the ends of
        // the input.
        const Fit fit = FitTone(output, 2, channel, 1000, 48000, edge, 480000 - edge);
        // The limit is a thousandth of full scale, about 33 steps of the 16-bit range.
        EXPECT_LT(fit.worst, 32768 * 0.001) << "at frame " << fit.worstAt;
        // The gain is below one: an input amplitude of 16384 comes out near 13861.
        EXPECT_NEAR(fit.amplitude / amplitude, 0.846, 0.005);
        // No click where one second of input meets the next.
        for (std::int64_t second = 48000; second < 480000; second += 48000) {
            // 480 frames hold ten whole periods of 1 kHz. The short range gets its own fit, so a
            // local jump cannot hide in an average over ten seconds.
            const Fit around = FitTone(output, 2, channel, 1000, 48000, second - 240, second + 240);
            EXPECT_LT(around.worst, 32768 * 0.001) << "at " << second;
        }
    }
}

TEST(CResamplingSinkTest, FrameCountsFollowTheRatioExactly)
{
    struct Row {
        int in;
        int out;
        std::int64_t frames;
    };
    const Row rows[] = {
        {44100, 48000, 44100}, {44100, 48000, 1}, {44100, 48000, 100001}, {44100, 96000, 44100 * 3},
        {32000, 48000, 32000 * 2 + 7}, {48000, 44100, 48000}, {96000, 48000, 9999}, {48000, 48000, 777},
    };
    for (const Row& row : rows) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(row.in) + " -> " + std::to_string(row.out) + " x" +
                         std::to_string(row.frames) + " ch" + std::to_string(channels));
            const std::vector<std::int16_t> input = Tone(440, row.in, row.frames, channels, 1000);
            const std::vector<std::int16_t> output = Resample(channels, input, row.in, row.out);
            // Adding half the divisor rounds to nearest, with halves going up. For 9999 frames
            // from 96000 to 48000 the exact value is 4999.5, and (959904000 + 96000) / 192000
            // gives 5000.
            const std::int64_t expected = (2 * row.frames * row.out + row.in) / (2 * row.in); // round
            EXPECT_EQ(static_cast<std::int64_t>(output.size()) / channels, expected);
        }
    }
    // 44.1 kHz to 96 kHz: 96000 frames for every input second.
    const std::vector<std::int16_t> input = Tone(1000, 44100, 44100 * 2, 2, 1000);
    EXPECT_EQ(Resample(2, input, 44100, 96000).size(), 96000u * 2 * 2);
}

TEST(CResamplingSinkTest, WritesOfAnySizeEqualOneBlock)
{
    // A fixed seed repeats the same split of writes on each run, so a failure can be reproduced.
    std::mt19937 random(2024);
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<std::int16_t> input = Tone(1000, 44100, 44100 * 7 + 13, channels, 12000);
        const std::vector<std::int16_t> expected = Resample(channels, input, 44100, 48000);
        const Bytes bytes = LittleEndian(input);
        MemorySink next;
        CResamplingSink sink(channels, 44100, 48000, &next);
        ASSERT_TRUE(sink.Open());
        std::uniform_int_distribution<int> size(1, 44100 * channels * 2 * 3); // 1 byte to 3 s
        for (std::size_t at = 0; at < bytes.size();) {
            // About one draw in five leads to a write of 1 to 7 bytes, which can end inside a
            // sample or a frame. The sink has to carry such a remainder into the next write. The
            // minimum keeps the last write within the data.
            const int n = static_cast<int>(std::min<std::size_t>(size(random) % 5 == 0 ? size(random) % 7 + 1
                                                                                         : size(random),
                                                                 bytes.size() - at));
            ASSERT_TRUE(sink.Write(bytes.data() + at, n));
            at += static_cast<std::size_t>(n);
        }
        // The comparison is valid only after the close, because the sink may still hold output
        // until then.
        ASSERT_TRUE(sink.Close());
        EXPECT_TRUE(next.closed);
        EXPECT_TRUE(Samples16(next.data) == expected);
    }
}

TEST(CResamplingSinkTest, VectorFormsGiveThePlainLoopsSamples)
{
    // Noise over the whole 16-bit range with runs of both extremes (the
    // largest products and sums), through every phase of several ratios.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    // The index runs over interleaved samples. In mono the first 300 of each 4000 swing between
    // the extremes from frame to frame; in stereo the left channel stays at 32767 and the right at
    // -32768.
    std::vector<std::int16_t> input(2 * 30011);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::int16_t>(i % 4000 < 300 ? (i % 2 == 0 ? 32767 : -32768)
                                             : i % 4000 < 600 ? -32768
                                             : i % 4000 < 900 ? 32767
                                                              : sample(random));
    const std::pair<int, int> ratios[] = {{44100, 48000}, {32000, 48000}, {48000, 96000}, {22050, 48000},
                                          {48000, 48000}, {44100, 96000}, {1000, 255999}};
    const ResampleKernel forms[] = {ResampleKernel::Sse2, ResampleKernel::Avx2};
    for (const auto& [in, out] : ratios) {
        for (const int channels : {1, 2}) {
            // Set again for each case, because the forms tried in the previous case leave their
            // own kernel selected.
            SetResampleKernel(ResampleKernel::Plain);
            // A frame count that leaves a remainder after whole groups of four outputs.
            const std::vector<std::int16_t> part(input.begin(), input.begin() + channels * (30011 - channels));
            const std::vector<std::int16_t> plain = Resample(channels, part, in, out);
            for (const ResampleKernel form : forms) {
                // A form the processor lacks is skipped, so the test passes there without having
                // compared it.
                if (!ResampleKernelAvailable(form))
                    continue;
                SCOPED_TRACE(std::to_string(in) + " -> " + std::to_string(out) + " ch" + std::to_string(channels) +
                             " form " + std::to_string(static_cast<int>(form)));
                SetResampleKernel(form);
                EXPECT_TRUE(Resample(channels, part, in, out) == plain);
            }
        }
    }
    // The checks in the loop are EXPECTs, so a mismatch does not return early and this line is
    // still reached.
    SetResampleKernel(ResampleKernel::Avx2); // back to the widest available
}

TEST(CResamplingSinkTest, CloseWritesTheRestAndRefusalsReachTheCaller)
{
    // Everything pending comes out at close, then the next sink closes.
    const Bytes bytes = LittleEndian(Tone(1000, 44100, 1000, 2, 1000));
    MemorySink next;
    CResamplingSink sink(2, 44100, 48000, &next);
    ASSERT_TRUE(sink.Open());
    ASSERT_TRUE(sink.Write(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_TRUE(sink.Close());
    EXPECT_EQ(next.data.size(), 1088u * 4); // round(1000 x 48000 / 44100)
    // Nothing written: the close only closes.
    MemorySink empty;
    CResamplingSink idle(1, 44100, 48000, &empty);
    ASSERT_TRUE(idle.Open());
    ASSERT_TRUE(idle.Close());
    EXPECT_TRUE(empty.data.empty());
    EXPECT_TRUE(empty.closed);
    // A refusal downstream fails the write; a failing close fails the close.
    MemorySink refusing;
    refusing.refuseWrite = 1;
    CResamplingSink blocked(2, 44100, 48000, &refusing);
    ASSERT_TRUE(blocked.Open());
    const Bytes second = LittleEndian(Tone(1000, 44100, 44100, 2, 1000));
    // One second of input is enough for the sink to call the next one during Write, so the refusal
    // shows here and not first at the close.
    EXPECT_FALSE(blocked.Write(second.data(), static_cast<int>(second.size())));
    refusing.closeResult = false;
    EXPECT_FALSE(blocked.Close());
    // Rates that cannot be resampled.
    std::int64_t produced = 0;
    const std::int16_t one[2] = {0, 0};
    // Zero and negative rates are refused, and so are extreme ratios: 384000 to 1000 is 384 to 1,
    // and 100 to 48000 is 1 to 480. The count of -1 tells a refusal from a valid result of no
    // frames.
    for (const auto& rates : {std::pair{0, 48000}, std::pair{-44100, 48000}, std::pair{44100, 0},
                              std::pair{96000 * 4, 1000}, std::pair{100, 48000}}) {
        EXPECT_EQ(ResampleBuffer(2, one, rates.first, 1, rates.second, produced), nullptr);
        EXPECT_EQ(produced, -1);
    }
    MemorySink unused;
    // The constructor has no result to return, so three channels are refused at Open.
    CResamplingSink bad(3, 44100, 48000, &unused);
    EXPECT_FALSE(bad.Open());
}

} // namespace
