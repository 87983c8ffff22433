#pragma once
// Sample-rate conversion of 16-bit PCM (mono, or stereo interleaved left,
// right) by bandlimited interpolation with a Kaiser-windowed sinc filter and a
// fixed-point phase.
//
// Output sample k is taken at input time k x in / out exactly (the phase is
// kept as a whole fraction, never as a rounded step), so N input frames give
// round(N x out / in) output frames however the input is cut into writes.
// Input before the first sample and after the last counts as silence. The
// output scale 12471 that goes with the filter table gives a gain of 0.846
// (-1.45 dB).

#include "core/files/CStreamSink.h"
#include "platform/mfc/WinTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/// Filter table: one wing of the impulse response, 256 coefficients per input sample.
constexpr int kResampleWingLength = 1536;
constexpr int kResampleScale = 12471;
/// The wing (computed once from the window rule).
const std::int16_t* ResampleFilterWing();

/// Coefficients of one phase step when the filter is not stretched (output
/// rate at or above the input rate): six input samples on either side.
constexpr int kTapsPerWing = 6;
/// The run the inner loop reads: the twelve taps and four zeros, a length the
/// compiler turns into whole vector operations.
constexpr int kTapRun = 16;
struct CResampleTaps {
    std::int16_t taps[kTapRun]; // over the samples p-5 .. p+10, in that order
};
const std::array<CResampleTaps, 256>& ResampleTaps();

/// Forms of the inner loop: the plain one and the vector ones a processor may
/// have. Every form gives the same samples.
enum class ResampleKernel { Plain, Sse2, Avx2 };
bool ResampleKernelAvailable(ResampleKernel kernel);
/// The form resamplers made from now on use (by default the widest this
/// processor has; one it lacks means that default). For tests and benches.
void SetResampleKernel(ResampleKernel kernel);

/// The streaming interpolator behind both the sink and ResampleBuffer. The
/// inner loop uses integers only.
class CResampler {
public:
    CResampler(int channels, int inRate, int outRate);

    /// False for a channel count other than 1 or 2, a rate of 0 or less, a
    /// ratio beyond what the window holds (input more than 291 times the
    /// output) or an output more than 256 times the input.
    bool IsValid() const { return m_valid; }
    /// Takes whole input frames and appends every output frame whose input
    /// window is complete.
    void Push(const std::int16_t* frames, std::int64_t count, std::vector<std::int16_t>& out);
    /// No more input: appends the rest, up to round(input frames x out / in).
    void Finish(std::vector<std::int16_t>& out);
    int GetChannels() const { return m_channels; }

private:
    void Produce(bool finishing, std::vector<std::int16_t>& out);
    void ProduceUp(bool finishing, std::vector<std::int16_t>& out);
    void ProduceStretched(bool finishing, std::vector<std::int16_t>& out);
    std::int64_t OutputLimit(bool finishing) const;

    int m_channels;
    std::int64_t m_in;
    std::int64_t m_out;
    bool m_valid = false;
    int m_scale = kResampleScale;
    ResampleKernel m_kernel = ResampleKernel::Plain;
    int m_step = 32768;           // wing position per input sample, in 1/128 of a coefficient
    int m_reach = 0;              // input samples either wing reaches
    std::vector<std::int16_t> m_planes[2]; // input from frame m_windowStart on, one plane a channel
    std::int64_t m_windowStart = 0;
    std::int64_t m_inCount = 0;   // frames pushed
    std::int64_t m_nextOut = 0;   // next output frame
};

/// Resamples a whole block (`frames` interleaved frames) by out / in into a new
/// buffer of round(frames x out / in) frames; `produced` receives that count,
/// or -1 (and null comes back) for invalid arguments.
std::unique_ptr<std::int16_t[]> ResampleBuffer(int channels, const std::int16_t* data, int inRate,
                                               std::int64_t frames, int outRate, std::int64_t& produced);

/// A sink that resamples what it is written and passes the result on. Any
/// write size works: a partial frame waits for the next write.
class CResamplingSink : public CStreamSink {
public:
    /// `next` is not owned.
    CResamplingSink(int channels, int inRate, int outRate, CStreamSink* next);

    /// Forgets pending input and opens the next sink; false also for an invalid ratio.
    bool Open() override;
    /// False when the next sink refuses what was produced.
    bool Write(const void* data, int count) override;
    /// Writes the rest, then closes the next sink; false when either fails.
    bool Close() override;

private:
    bool Pass();

    int m_channels;
    int m_inRate;
    int m_outRate;
    CStreamSink* m_next;
    std::unique_ptr<CResampler> m_resampler;
    std::vector<BYTE> m_pending;         // a partial frame held back
    std::vector<std::int16_t> m_input;   // whole frames of one write
    std::vector<std::int16_t> m_output;
    std::vector<BYTE> m_bytes;           // the output as little-endian bytes (big-endian hosts)
};
