/*
 * Decodes a stream of MPEG audio or AC-3 bytes to 16-bit PCM through FFmpeg, behind an object of
 * plain function pointers. Pushed bytes gather in a queue until a whole frame stands at its front;
 * that frame is decoded into pending PCM, which is copied to the registered output buffer as far
 * as it fits. The first frame that opens a codec fixes the coding, layer and rate that later
 * headers must match. Init, start and finish all clear the stream state and forget the output
 * buffer, so the buffer must be registered after them.
 */
#include "platform/mpeg/audiodec/MpegAudioDecoder.h"

#include "platform/mpeg/FfmpegHandles.h"
#include "platform/mpeg/audiodec/MpegAudioFrames.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace tq::mpeg {
namespace {

using MallocFunction = void* (*)(std::size_t);
using FreeFunction = void (*)(void*);

constexpr std::size_t kMaxQueued = 64 * 1024;    // input held while waiting for a whole frame
constexpr int kAssumedCapacity = 4096;           // for pacing before an output buffer is registered
constexpr int kMaxMpegFramePcmBytes = 1152 * 2 * 2;  // the largest MPEG frame: stereo, 16-bit
constexpr int kMaxAc3FramePcmBytes = kAc3SamplesPerFrame * kMaxAc3Channels * 2;

struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrDeleter>;

// What the stream turned out to be at its first whole frame.
enum class Coding { Unknown, Mpeg, Ac3 };

// Must stay at the address it was built at, because the caller holds a pointer into m_face and
// m_face.owner points back here.
class Decoder {
public:
    explicit Decoder(FreeFunction release) : m_release(release) {
        m_face.owner = this;
        MpegAudioDecoderObject& api = m_face.api;
        api.push = [](MpegAudioDecoderObject* self, const uint8_t* bytes, uint32_t length) -> uint32_t {
            // Growing the queues can throw, and an exception must not leave through the function
            // pointer, so it becomes the failure result 0. The control and finish entries only
            // clear and release, so they need no such guard.
            try {
                return Of(self)->Push(bytes, length);
            } catch (...) {
                return 0;
            }
        };
        api.control = [](MpegAudioDecoderObject* self, int, uint32_t code, void* data, uint32_t size) {
            return Of(self)->Control(code, data, size);
        };
        api.finish = [](MpegAudioDecoderObject* self, int) { Of(self)->Reset(); };
        api.free = [](MpegAudioDecoderObject* self) {
            Decoder* decoder = Of(self);
            // Copied out first, because the member is gone once the destructor has run. The memory
            // came from the caller's allocator, so it goes back through the matching function and
            // not through delete.
            const FreeFunction release = decoder->m_release;
            decoder->~Decoder();
            release(decoder);
        };
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    MpegAudioDecoderObject* Api() { return &m_face.api; }

private:
    // The interface handed out, with the way back to its decoder. The
    // interface is the face's first member, so the two share an address.
    struct Face {
        MpegAudioDecoderObject api;
        Decoder* owner;
    };
    // The cast in Of is valid only while a standard-layout Face shares its address with its first
    // member.
    static_assert(std::is_standard_layout_v<Face>);

    // The pointer must be one that Api handed out; any other would make the cast read a false
    // owner.
    static Decoder* Of(MpegAudioDecoderObject* self) { return reinterpret_cast<Face*>(self)->owner; }

    int Control(uint32_t code, void* data, uint32_t size) {
        switch (code) {
        case MPEGAUDIO_CONTROL_INIT:
        case MPEGAUDIO_CONTROL_START:
            Reset();
            return 0;
        case MPEGAUDIO_CONTROL_GET_READY:
            // The size check makes sure the caller passed room for a pointer. The address stored
            // there stays valid until the object is freed, so the flag can be polled without
            // further calls.
            if (data == nullptr || size != sizeof(int*)) return 1;
            *static_cast<int**>(data) = &m_ready;
            return 0;
        case MPEGAUDIO_CONTROL_BEGIN_OUTPUT: return 0;
        case MPEGAUDIO_CONTROL_SET_OUTPUT: {
            if (data == nullptr || size != sizeof(MpegAudioOutputBuffer)) return 1;
            auto* output = static_cast<MpegAudioOutputBuffer*>(data);
            if (output->data == nullptr || output->size <= 0) return 1;
            m_output = output;
            // Kept apart from the buffer because each push overwrites output->size with the bytes
            // written. A caller that changes the capacity has to register the buffer again.
            m_capacity = output->size;
            return 0;
        }
        default: return 1;
        }
    }

    // Returns to the state before the first frame, so the object can take a new stream. The packet
    // and frame stay allocated until OpenCodec replaces them.
    void Reset() {
        m_queue.clear();
        m_pending.clear();
        m_pendingAt = 0;
        m_skip = 0;
        m_ready = 0;
        m_output = nullptr;
        m_capacity = 0;
        m_codec.reset();
        m_swr.reset();
        m_coding = Coding::Unknown;
        m_layer = 0;
        m_sampleRate = 0;
        m_channels = 0;
    }

    uint32_t Push(const uint8_t* bytes, uint32_t length) {
        if (bytes == nullptr || length == 0) return 0;
        uint8_t* out = m_output != nullptr ? m_output->data : nullptr;
        const int capacity = out != nullptr ? m_capacity : 0;
        int used = 0;
        // PCM left from earlier pushes goes out before anything new is decoded, which keeps the
        // samples in order.
        Drain(out, capacity, used);

        // The first m_skip bytes of this input are already in the queue from an earlier push. They
        // count as taken but must not be queued twice.
        uint32_t taken = std::min(m_skip, length);
        m_skip -= taken;
        for (;;) {
            // Decoding stops as soon as PCM is left over or the buffer is full, so held-back PCM
            // does not pile up frame after frame.
            if (PendingBytes() > 0 || (out != nullptr && used >= capacity)) break;
            const int frame = CompleteFrameLength();
            if (frame > 0) {
                DecodeFrame(frame);
                // The frame leaves the queue even when decoding gave nothing; otherwise the loop
                // would meet the same frame for ever.
                m_queue.erase(m_queue.begin(), m_queue.begin() + frame);
                Drain(out, capacity, used);
                continue;
            }
            if (taken >= length) break;
            const std::size_t room = kMaxQueued - m_queue.size();
            // Takes no more than the next step needs, so input beyond the current frame stays with
            // the caller and is there for later pushes.
            const std::size_t wanted = std::min<std::size_t>({BytesWanted(), length - taken, room});
            if (wanted == 0) break;
            m_queue.insert(m_queue.end(), bytes + taken, bytes + taken + wanted);
            taken += static_cast<uint32_t>(wanted);
        }
        if (taken == 0) {
            // No room for output: take input all the same, so the caller
            // sees progress, and decode it on a later push.
            const std::size_t room = kMaxQueued - m_queue.size();
            const std::size_t wanted = std::min<std::size_t>(length, room);
            if (wanted == 0) return 0;
            m_queue.insert(m_queue.end(), bytes, bytes + wanted);
            taken = static_cast<uint32_t>(wanted);
        }
        if (m_output != nullptr) m_output->size = used;
        if (PendingBytes() > 0 || used > 0) m_ready = 1;

        // Leave the caller enough input for the pushes still needed.
        const int pace = capacity > 0 ? capacity : kAssumedCapacity;
        // Rounds up: with a 4096-byte buffer, a 4608-byte frame leaves 512 bytes pending, and (512
        // + 4095) / 4096 gives one more push.
        uint32_t pushesNeeded = static_cast<uint32_t>((PendingBytes() + pace - 1) / pace);
        const int framePcm = m_coding == Coding::Ac3 ? kMaxAc3FramePcmBytes : kMaxMpegFramePcmBytes;
        // A whole frame still queued needs pushes too. Its PCM size is taken at the coding's
        // maximum: 4608 bytes for MPEG, so two pushes at a pace of 4096.
        if (CompleteFrameLength() > 0) pushesNeeded += static_cast<uint32_t>((framePcm + pace - 1) / pace);
        // taken is at least 1 here, and holding back at most taken - 1 means the caller always
        // sees at least one byte consumed.
        const uint32_t hold = std::min(pushesNeeded, taken - 1);
        m_skip += hold;
        return taken - hold;
    }

    std::size_t PendingBytes() const { return m_pending.size() - m_pendingAt; }

    // Copies what fits and moves m_pendingAt along; the vector is emptied once all of it is
    // delivered. used must not exceed capacity, or the subtraction would turn into a huge count.
    void Drain(uint8_t* out, int capacity, int& used) {
        if (out == nullptr) return;
        const std::size_t n = std::min<std::size_t>(PendingBytes(), static_cast<std::size_t>(capacity - used));
        std::memcpy(out + used, m_pending.data() + m_pendingAt, n);
        used += static_cast<int>(n);
        m_pendingAt += n;
        if (m_pendingAt == m_pending.size()) {
            m_pending.clear();
            m_pendingAt = 0;
        }
    }

    // A frame header at `at` of the coding, layer and rate the stream is
    // locked to (any, before its first frame).
    bool HeaderAt(std::size_t at, MpegAudioFrameHeader* header, Coding* coding) const {
        const uint8_t* p = m_queue.data() + at;
        const std::size_t left = m_queue.size() - at;
        // Checking layer and rate as well as the sync bits keeps a chance match inside other data
        // from passing as a frame. The header may be filled in even when the result is false, so
        // callers use it only on true.
        if (m_coding != Coding::Ac3 && left >= kMpegAudioHeaderSize && ParseMpegAudioFrameHeader(p, header) &&
            (m_coding == Coding::Unknown || (header->layer == m_layer && header->sampleRate == m_sampleRate))) {
            *coding = Coding::Mpeg;
            return true;
        }
        if (m_coding != Coding::Mpeg && left >= kAc3HeaderSize && ParseAc3FrameHeader(p, header) &&
            (m_coding == Coding::Unknown || header->sampleRate == m_sampleRate)) {
            *coding = Coding::Ac3;
            return true;
        }
        return false;
    }

    // True when the bytes at `at` could still become an AC-3 header once more arrive.
    bool MayBecomeAc3Header(std::size_t at) const {
        // Needs at least one byte at `at`, since m_queue[at] is read without a check.
        const std::size_t left = m_queue.size() - at;
        return m_coding != Coding::Mpeg && left < kAc3HeaderSize && m_queue[at] == 0x0B &&
               (left < 2 || m_queue[at + 1] == 0x77);
    }

    // Drops bytes that cannot start a frame; the length of a whole frame at
    // the front of the queue, else 0.
    int CompleteFrameLength() {
        std::size_t start = 0;
        MpegAudioFrameHeader header;
        Coding coding = Coding::Unknown;
        // Stops while fewer bytes than an MPEG header remain; that tail is kept because it may be
        // the start of a header.
        while (start + kMpegAudioHeaderSize <= m_queue.size()) {
            if (HeaderAt(start, &header, &coding) || MayBecomeAc3Header(start)) break;
            ++start;
        }
        if (start > 0) m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(start));
        if (m_queue.empty() || !HeaderAt(0, &header, &coding)) return 0;
        return m_queue.size() >= static_cast<std::size_t>(header.frameLength) ? header.frameLength : 0;
    }

    // How many bytes bring the queue to its next decision: a header first, then the rest of the
    // frame. For Layer II at 192 kbit/s and 48 kHz a frame is 144000 * 192 / 48000 = 576 bytes, so
    // with 100 queued it asks for 476.
    std::size_t BytesWanted() const {
        MpegAudioFrameHeader header;
        Coding coding = Coding::Unknown;
        if (m_queue.size() < kMpegAudioHeaderSize) return kMpegAudioHeaderSize - m_queue.size();
        if (HeaderAt(0, &header, &coding))
            return static_cast<std::size_t>(header.frameLength) - std::min<std::size_t>(m_queue.size(), header.frameLength);
        if (MayBecomeAc3Header(0)) return kAc3HeaderSize - m_queue.size();
        // Must not be 0, which would make Push leave its loop.
        return 1;
    }

    bool OpenCodec(const MpegAudioFrameHeader& header, Coding coding) {
        // Indexed by layer, so entry 0 is unused. FFmpeg's decoders of these names give integer
        // samples; the lookup by id may give a float one, which AppendPcm accepts as well.
        static constexpr const char* kNames[4] = {nullptr, "mp1", "mp2", "mp3"};
        static constexpr AVCodecID kIds[4] = {AV_CODEC_ID_NONE, AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3};
        const int layer = coding == Coding::Mpeg ? header.layer : 0;
        const AVCodec* codec = coding == Coding::Ac3 ? avcodec_find_decoder(AV_CODEC_ID_AC3)
                                                     : avcodec_find_decoder_by_name(kNames[layer]);
        if (codec == nullptr && coding == Coding::Mpeg) codec = avcodec_find_decoder(kIds[layer]);
        if (codec == nullptr) return false;
        CodecContextPtr context(avcodec_alloc_context3(codec));
        if (!context || avcodec_open2(context.get(), codec, nullptr) < 0) return false;
        m_packet.reset(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        if (!m_packet || !m_frame) return false;
        // Members that lock the stream are set only after every step has succeeded. After a
        // failure m_codec is still null and the next frame tries again.
        m_codec = std::move(context);
        m_coding = coding;
        m_layer = layer;
        m_sampleRate = header.sampleRate;
        return true;
    }

    // Expects a whole frame of this length at the front of the queue, as CompleteFrameLength
    // reports it, and leaves its removal to Push.
    void DecodeFrame(int length) {
        MpegAudioFrameHeader header;
        Coding coding = Coding::Unknown;
        if (!HeaderAt(0, &header, &coding)) return;
        if (!m_codec && !OpenCodec(header, coding)) return;
        // av_new_packet adds the zeroed padding that FFmpeg's decoders need behind the data, which
        // the queue itself does not have.
        if (av_new_packet(m_packet.get(), length) < 0) return;
        std::memcpy(m_packet->data, m_queue.data(), static_cast<std::size_t>(length));
        const int sent = avcodec_send_packet(m_codec.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        // Silence needs a known channel count, so nothing is added before the first decoded frame.
        // A lost stereo frame of 1152 samples becomes 1152 * 2 * 2 = 4608 zero bytes.
        bool produced = false;
        while (sent >= 0 && avcodec_receive_frame(m_codec.get(), m_frame.get()) == 0) {
            AppendPcm(*m_frame);
            produced = true;
            av_frame_unref(m_frame.get());
        }
        // A damaged frame keeps its place in time as silence.
        if (!produced && m_channels > 0)
            m_pending.resize(m_pending.size() + static_cast<std::size_t>(header.samplesPerFrame) * m_channels * 2, 0);
    }

    // AC-3 comes out of FFmpeg as floats: libswresample makes 16-bit samples
    // of them at the same rate and channels.
    void AppendConverted(const AVFrame& frame) {
        // Built at the first decoded frame, since the sample format and layout are known only
        // then, and kept until Reset.
        if (!m_swr) {
            SwrContext* context = nullptr;
            // FFmpeg 5.1 declares the layouts non-const; they are only read.
            auto* layout = const_cast<AVChannelLayout*>(&frame.ch_layout);
            if (swr_alloc_set_opts2(&context, layout, AV_SAMPLE_FMT_S16, frame.sample_rate, layout,
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0)
                return;
            m_swr.reset(context);
            // A context that failed to initialise is dropped, so that the next frame builds a new
            // one and does not convert with this one.
            if (swr_init(m_swr.get()) < 0) {
                m_swr.reset();
                return;
            }
        }
        const std::size_t at = m_pending.size();
        m_pending.resize(at + static_cast<std::size_t>(frame.nb_samples) * m_channels * 2);
        uint8_t* out = m_pending.data() + at;
        const int made = swr_convert(m_swr.get(), &out, frame.nb_samples,
                                     const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        // Trims the space to the samples really made; an error is negative and counts as 0, which
        // takes the whole addition back.
        m_pending.resize(at + static_cast<std::size_t>(std::max(made, 0)) * m_channels * 2);
    }

    void AppendPcm(const AVFrame& frame) {
        const int channels = frame.ch_layout.nb_channels;
        if (channels <= 0 || frame.nb_samples <= 0) return;
        if (m_channels == 0) m_channels = channels;
        // The output is interleaved for one fixed channel count, so a frame with another count is
        // left out.
        if (channels != m_channels) return;
        if (m_coding == Coding::Ac3) {
            AppendConverted(frame);
            return;
        }
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const std::size_t at = m_pending.size();
        m_pending.resize(at + static_cast<std::size_t>(frame.nb_samples) * channels * 2);
        uint8_t* out = m_pending.data() + at;
        for (int i = 0; i < frame.nb_samples; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Planar formats keep one plane per channel; packed ones keep all in plane 0.
                // Sample 10 of channel 1 in packed stereo is index 10 * 2 + 1 = 21.
                const int plane = planar ? c : 0;
                const int index = planar ? i : i * channels + c;
                int value = 0;
                switch (format) {
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    value = reinterpret_cast<const int16_t*>(frame.extended_data[plane])[index];
                    break;
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P:
                    // Keeps the upper 16 of the 32 bits.
                    value = reinterpret_cast<const int32_t*>(frame.extended_data[plane])[index] >> 16;
                    break;
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP: {
                    const float sample = reinterpret_cast<const float*>(frame.extended_data[plane])[index];
                    // Clamping comes first because decoded floats can pass full scale: 1.5 becomes
                    // 32767, where the narrowing to 16 bits would otherwise wrap it round.
                    value = static_cast<int>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
                    break;
                }
                // An unhandled format yields zeros, so the frame still takes up its time.
                default: break;
                }
                // Split as unsigned so that the bytes are those of the two's complement value: -2
                // is 0xFFFE and goes out as FE, FF.
                const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
                *out++ = static_cast<uint8_t>(bits & 0xFF);  // little-endian
                *out++ = static_cast<uint8_t>(bits >> 8);
            }
        }
    }

    Face m_face{};
    FreeFunction m_release;
    std::vector<uint8_t> m_queue;    // input taken but not decoded yet
    std::vector<uint8_t> m_pending;  // PCM decoded but not delivered yet
    std::size_t m_pendingAt = 0;
    uint32_t m_skip = 0;             // bytes the caller will pass again that were already taken
    int m_ready = 0;                 // 1 once output can be delivered
    // Owned by the caller and written at each push, so it must outlive its registration.
    MpegAudioOutputBuffer* m_output = nullptr;
    int m_capacity = 0;
    CodecContextPtr m_codec;
    PacketPtr m_packet;
    FramePtr m_frame;
    SwrContextPtr m_swr;             // AC-3 only
    Coding m_coding = Coding::Unknown;
    int m_layer = 0;                 // the stream's layer (MPEG) and rate once the first frame is seen
    int m_sampleRate = 0;
    int m_channels = 0;
};

}  // namespace
}  // namespace tq::mpeg

MpegAudioDecoderObject* MpegAudioDecoderCreate(MpegLookupFunction lookup, int /*reserved0*/, int /*reserved1*/) {
    using namespace tq::mpeg;
    if (lookup == nullptr) return nullptr;
    // The casts rely on the lookup returning functions with the signatures of C's malloc and free.
    // They serve the object itself; the vectors and FFmpeg allocate by their own means.
    const auto allocate = reinterpret_cast<MallocFunction>(lookup("malloc"));
    const auto release = reinterpret_cast<FreeFunction>(lookup("free"));
    if (allocate == nullptr || release == nullptr) return nullptr;
    void* memory = allocate(sizeof(Decoder));
    if (memory == nullptr) return nullptr;
    try {
        return (new (memory) Decoder(release))->Api();
    } catch (...) {
        // Placement new does not free the caller's memory when construction throws, so it is given
        // back here.
        release(memory);
        return nullptr;
    }
}
