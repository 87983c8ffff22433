/*
 * Runs a decoding thread for each start and derives the play position from the frames the output
 * has consumed. Run, Stop and Seek take m_lock and work through StartLocked and StopLocked; a
 * start opens a new output and gives its thread a generation number, by which Produced and
 * Finished discard reports from an older thread. Stream reads packets, decodes them, drops samples
 * before the target, resamples the rest, writes them to the output and then reports them.
 * PositionLocked adds the consumed frames to m_target.
 */
#include "platform/dshow/DShowPlayback.h"

#include "platform/dshow/DShowOutput.h"
#include "platform/dshow/DShowProbe.h"
#include "platform/mpeg/FfmpegHandles.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <vector>

namespace tq::dshow {

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000; // 100-ns units
// How long a position query waits for the streaming thread to catch up with
// the null output's clock before it answers with what was produced.
constexpr auto kCatchUpWait = std::chrono::seconds(5);
// Rates a file may claim that the null output plays at; others play at 48 kHz.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
// The most frames one conversion may make: a decoder rate far below the output
// rate (a damaged file) ends the stream instead of asking for gigabytes.
constexpr LONGLONG kMaxConvertedFrames = 1 << 22;

// One value for the whole process, shared by all playbacks: the latest start overwrites it, and it
// outlasts the playback that set it.
std::atomic<DShowOutputKind>& LastOutputKind()
{
    static std::atomic<DShowOutputKind> kind{DShowOutputKind::None};
    return kind;
}

struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrDeleter>;

} // namespace

AudioPlayback::AudioPlayback(std::string path, LONGLONG duration, int rate, int channels)
    : m_path(std::move(path)), m_duration(duration), m_rate(rate), m_channels(channels)
{
}

AudioPlayback::~AudioPlayback()
{
    // The thread uses this object through its captured pointer, so it has to be joined before the
    // members go away.
    std::unique_lock<std::mutex> lock(m_lock);
    StopLocked(lock);
}

void AudioPlayback::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_running)
        StartLocked(lock);
}

void AudioPlayback::Stop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_running)
        return;
    // Read the position first: StopLocked clears m_running and the output, after which
    // PositionLocked can only return the old m_target.
    m_target = PositionLocked(lock);
    StopLocked(lock);
}

void AudioPlayback::Seek(LONGLONG position)
{
    std::unique_lock<std::mutex> lock(m_lock);
    position = std::max<LONGLONG>(position, 0);
    if (m_duration > 0)
        position = std::min(position, m_duration);
    // StopLocked clears m_running, so the earlier state is kept here to decide whether to start
    // again.
    const bool running = m_running;
    StopLocked(lock);
    m_target = position;
    if (running)
        StartLocked(lock);
}

LONGLONG AudioPlayback::GetPosition()
{
    std::unique_lock<std::mutex> lock(m_lock);
    return PositionLocked(lock);
}

bool AudioPlayback::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running;
}

void AudioPlayback::StartLocked(std::unique_lock<std::mutex>&)
{
    // Six channels become 2, and a count of 0 becomes 1.
    const int channels = std::clamp(m_channels, 1, 2);
    m_output.reset();
    // A manual clock rules out the device, since only the null output counts its frames by
    // DShowGetClock.
    if (!DShowHasManualClock())
        m_output = OpenDeviceOutput(m_rate, channels);
    if (!m_output)
        m_output = OpenNullOutput(DShowGetClock(), m_rate >= kMinRate && m_rate <= kMaxRate ? m_rate : 48000, channels);
    LastOutputKind().store(m_output->Kind());
    // The output may run at another rate than the file, and consumed and produced frames are both
    // counted at the output's rate.
    m_outputRate = m_output->Rate();
    m_produced = 0;
    m_finished = false;
    m_running = true;
    m_stop.store(false);
    const unsigned generation = ++m_generation;
    const LONGLONG target = m_target;
    // Generation and target go in by value, so the thread need not read those members unlocked.
    // Its first step takes m_lock and so waits until the caller lets go of it.
    m_thread = std::thread([this, generation, target] { Stream(generation, target); });
}

void AudioPlayback::StopLocked(std::unique_lock<std::mutex>& lock)
{
    m_running = false;
    // Ends the wait inside the output's Write as well as the read loop; without it the join below
    // could last as long as the stream.
    m_stop.store(true);
    ++m_generation; // whatever the old thread still reports is ignored
    m_changed.notify_all();
    if (m_thread.joinable()) {
        // Moved out before the lock is released, so that another caller who gets the lock
        // meanwhile does not join the same thread.
        std::thread thread = std::move(m_thread);
        lock.unlock(); // the thread reports under the lock before it ends
        thread.join();
        lock.lock();
    }
    m_output.reset();
}

// Example: target 20000000 (2 s) and 22050 frames consumed at 44100 Hz give 20000000 + 5000000 =
// 25000000, or 2.5 s. The lock may be released while this waits.
LONGLONG AudioPlayback::PositionLocked(std::unique_lock<std::mutex>& lock)
{
    if (!m_running || !m_output || m_outputRate <= 0)
        return m_target;
    // Sampled once, so the wait below has a fixed goal and does not chase a clock that keeps
    // moving.
    LONGLONG consumed = m_output->Consumed();
    if (m_output->Kind() == DShowOutputKind::Null) {
        // The clock may have run ahead of decoding (a manual clock moved by
        // seconds at once): wait until the streaming thread has caught up.
        const unsigned generation = m_generation;
        m_changed.wait_for(lock, kCatchUpWait, [&] {
            return generation != m_generation || m_finished || m_produced >= consumed;
        });
        // Stop or Seek may have run during the wait; the frame count taken above then belongs to
        // an ended run, and m_output may be gone.
        if (generation != m_generation || !m_running)
            return m_target;
    }
    // The null output goes on counting after the data ends, so the position is pinned here. With
    // no known duration, the frames produced give the end.
    if (m_finished && consumed >= m_produced)
        return m_duration > 0 ? m_duration : m_target + m_produced * kUnitsPerSecond / m_outputRate;
    LONGLONG position = m_target + consumed * kUnitsPerSecond / m_outputRate;
    if (m_duration > 0)
        position = std::min(position, m_duration);
    return position;
}

void AudioPlayback::Produced(unsigned generation, LONGLONG frames)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Frames of an older thread would otherwise be added to the count of the new run.
    if (generation == m_generation)
        m_produced += frames;
    m_changed.notify_all();
}

void AudioPlayback::Finished(unsigned generation)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (generation == m_generation)
        m_finished = true;
    m_changed.notify_all();
}

void AudioPlayback::Stream(unsigned generation, LONGLONG target)
{
    // Whatever fails below ends the stream early: the position then rests at
    // the duration once the output has consumed what was produced.
    std::shared_ptr<AudioOutput> output;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (generation != m_generation)
            return;
        output = m_output;
    }
    // Reports the end on every return below, failures included, so that a position query does not
    // wait for frames that will not come. Being declared before the decoder and format handles, it
    // is destroyed after them, while output, declared earlier still, is alive.
    struct FinishOnExit {
        AudioPlayback* self;
        AudioOutput* output;
        unsigned generation;
        ~FinishOnExit()
        {
            output->Flush();
            self->Finished(generation);
        }
    } finishOnExit{this, output.get(), generation};
    AVFormatContext* raw = nullptr;
    if (!OpenMediaFile(m_path, &raw))
        return;
    mpeg::FormatContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return;
    int index = -1;
    for (unsigned i = 0; i < format->nb_streams && index < 0; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            index = static_cast<int>(i);
    if (index < 0)
        return;
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return;
    mpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return;
    mpeg::PacketPtr packet(av_packet_alloc());
    mpeg::FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return;

    const LONGLONG startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Stream time stamps count from startTime: with a time base of 1/90000, a target of 30000000
    // (3 s) becomes startTime + 270000. If that seek fails, reading goes back to byte 0 and
    // consume drops what precedes the target.
    if (target > 0) {
        const LONGLONG ts = startTime + av_rescale_q(target, AVRational{1, kUnitsPerSecond}, stream->time_base);
        if (av_seek_frame(format.get(), index, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format.get(), index, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
        avcodec_flush_buffers(decoder.get());
    }

    const int outChannels = output->Channels();
    const int outRate = output->Rate();
    SwrContextPtr swr;
    int swrRate = 0;
    std::vector<std::uint8_t> converted;
    LONGLONG nextSample = -1; // the input sample the next frame starts at, when no time stamp tells

    // Resamples and writes one block; false ends the stream. 1152 frames from 44100 to 48000 Hz
    // with nothing held back need 1254 frames, rounded up, plus 16 spare: room for 1270.
    const auto deliver = [&](const std::uint8_t** planes, int frames) -> bool {
        // Room for the samples the resampler still holds.
        const LONGLONG wanted =
            av_rescale_rnd(swr_get_delay(swr.get(), swrRate) + frames, outRate, swrRate, AV_ROUND_UP) + 16;
        if (wanted < 0 || wanted > kMaxConvertedFrames)
            return false;
        const int room = static_cast<int>(wanted);
        converted.resize(static_cast<std::size_t>(room) * outChannels * 2);
        std::uint8_t* out = converted.data();
        const int made = swr_convert(swr.get(), &out, room, planes, frames);
        // Zero is no error: the resampler has kept the input for a later call.
        if (made <= 0)
            return made == 0;
        if (!output->Write(converted.data(), made, m_stop))
            return false;
        // Reported only after Write has accepted the block, with m_lock not held during the wait.
        Produced(generation, made);
        return true;
    };

    const auto consume = [&](AVFrame& decoded) -> bool {
        const int inRate = decoded.sample_rate > 0 ? decoded.sample_rate : decoder->sample_rate;
        if (decoded.nb_samples <= 0 || decoded.ch_layout.nb_channels <= 0)
            return true;
        // A rate no real stream has would make the resampler's filter enormous.
        if (inRate < kMinRate || inRate > kMaxRate)
            return false;
        // Set up from the first decoded frame, which carries the actual sample format, layout and
        // rate.
        if (!swr) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, outChannels);
            SwrContext* context = nullptr;
            if (swr_alloc_set_opts2(&context, &outLayout, AV_SAMPLE_FMT_S16, outRate, &decoded.ch_layout,
                                    static_cast<AVSampleFormat>(decoded.format), inRate, 0, nullptr) < 0)
                return false;
            swr.reset(context);
            if (swr_init(swr.get()) < 0)
                return false;
            swrRate = inRate;
        }
        LONGLONG first = nextSample;
        if (decoded.best_effort_timestamp != AV_NOPTS_VALUE)
            first = av_rescale_q(decoded.best_effort_timestamp - startTime, stream->time_base, AVRational{1, inRate});
        // A first frame with no time stamp, or with one before the start time, counts as sample 0.
        if (first < 0 && nextSample < 0)
            first = 0;
        nextSample = first + decoded.nb_samples;
        // Seeking lands on a frame at or before the target: drop what lies before it.
        const LONGLONG wanted = av_rescale(target, inRate, kUnitsPerSecond);
        // Target 10000000 (1 s) at 44100 Hz is sample 44100: a frame of 1152 starting at 43776
        // loses 324 samples and delivers 828.
        const int skip = static_cast<int>(std::clamp<LONGLONG>(wanted - first, 0, decoded.nb_samples));
        if (skip == decoded.nb_samples)
            return true;
        const auto format = static_cast<AVSampleFormat>(decoded.format);
        const int sampleBytes = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const int planes = planar ? decoded.ch_layout.nb_channels : 1;
        std::vector<const std::uint8_t*> in(static_cast<std::size_t>(planes));
        // Planar data has one channel per plane, so the offset is skip samples; interleaved data
        // has all channels in one plane, so it is multiplied by their number.
        for (int p = 0; p < planes; ++p)
            in[static_cast<std::size_t>(p)] = decoded.extended_data[p] +
                static_cast<std::ptrdiff_t>(skip) * sampleBytes * (planar ? 1 : decoded.ch_layout.nb_channels);
        return deliver(in.data(), decoded.nb_samples - skip);
    };

    const auto drain = [&]() -> bool {
        for (;;) {
            const int result = avcodec_receive_frame(decoder.get(), frame.get());
            // A negative result, whether the decoder wants more input, is at its end or failed,
            // returns to the read loop; only consume can end the stream here.
            if (result < 0)
                return true;
            const bool ok = consume(*frame);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    };

    while (!m_stop.load()) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0)
            break;
        // A packet the decoder rejects is passed over, and reading goes on with the next.
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            if (!drain()) {
                av_packet_unref(packet.get());
                return;
            }
        }
        av_packet_unref(packet.get());
    }
    if (m_stop.load())
        return;
    // A null packet makes the decoder give out the frames it still holds back.
    avcodec_send_packet(decoder.get(), nullptr);
    // Without a single usable frame there is no resampler for deliver to use.
    if (!drain() || !swr)
        return;
    deliver(nullptr, 0); // what the resampler still holds
}

} // namespace tq::dshow

DShowOutputKind DShowGetLastOutputKind()
{
    return tq::dshow::LastOutputKind().load();
}
