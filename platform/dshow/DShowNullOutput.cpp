/*
 * Plays nothing: it counts the frames it is handed and works out the frames consumed from the time
 * its clock has advanced since construction. Write holds its caller back until no more than half a
 * second of frames lies ahead of the clock, which keeps decoding near the clock's pace. The sample
 * bytes are not read.
 */
#include "platform/dshow/DShowOutput.h"

#include <chrono>
#include <thread>

namespace tq::dshow {

namespace {

// How far the streaming thread may run ahead of the clock.
constexpr LONGLONG kLead_ms = 500;

class NullOutput : public AudioOutput {
public:
    NullOutput(CDShowClock& clock, int rate, int channels)
        : AudioOutput(rate, channels), m_clock(clock), m_start(clock.NowNs())
    {
    }

    bool Write(const std::uint8_t*, int frames, const std::atomic<bool>& stop) override
    {
        m_written += frames;
        const LONGLONG lead = static_cast<LONGLONG>(Rate()) * kLead_ms / 1000;
        while (!stop.load() && m_written - Consumed() > lead)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !stop.load();
    }

    LONGLONG Consumed() override
    {
        const LONGLONG elapsed = m_clock.NowNs() - m_start;
        if (elapsed <= 0)
            return 0;
        // Whole seconds and the rest apart, so elapsed x rate cannot overflow.
        constexpr LONGLONG kSecond_ns = 1000000000;
        // 2.5 s at 44100 Hz gives 2 x 44100 + 500000000 x 44100 / 1000000000 = 110250 frames.
        return elapsed / kSecond_ns * Rate() + elapsed % kSecond_ns * Rate() / kSecond_ns;
    }

    DShowOutputKind Kind() const override { return DShowOutputKind::Null; }

private:
    CDShowClock& m_clock;
    const LONGLONG m_start;
    std::atomic<LONGLONG> m_written{0};
};

} // namespace

std::shared_ptr<AudioOutput> OpenNullOutput(CDShowClock& clock, int rate, int channels)
{
    return std::make_shared<NullOutput>(clock, rate, channels);
}

} // namespace tq::dshow
