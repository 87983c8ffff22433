#pragma once
// Outputs of the streaming thread: 16-bit interleaved samples go in; each
// output says how many frames it has consumed since it started.

#include "platform/dshow/DShowClock.h"
#include "platform/mfc/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tq::dshow {

class AudioOutput {
public:
    AudioOutput(int rate, int channels) : m_rate(rate), m_channels(channels) {}
    virtual ~AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    /// Takes `frames` frames; waits while the output is far enough ahead.
    /// False when `stop` was raised meanwhile.
    virtual bool Write(const std::uint8_t* data, int frames, const std::atomic<bool>& stop) = 0;
    /// The streaming thread has handed over everything it will.
    virtual void Flush() {}
    /// Frames consumed since the output started.
    virtual LONGLONG Consumed() = 0;
    virtual DShowOutputKind Kind() const = 0;

    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }

private:
    int m_rate;
    int m_channels;
};

/// Consumes samples at `rate` frames per second of `clock`, from now on.
std::shared_ptr<AudioOutput> OpenNullOutput(CDShowClock& clock, int rate, int channels);
/// The default audio device through Qt Multimedia on a private thread; null
/// when there is no application object, no device, or the device refuses to
/// open. The device may ask for another rate: see Rate().
std::shared_ptr<AudioOutput> OpenDeviceOutput(int rate, int channels);

} // namespace tq::dshow
