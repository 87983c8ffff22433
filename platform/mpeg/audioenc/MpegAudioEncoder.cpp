/*
 * Feeds 48 kHz 16-bit PCM to libavcodec's MP2 encoder one whole frame at a time and passes each
 * finished packet to the attached output stream. An output must be attached before the first
 * encode call, and finishing is what brings out the last partial frame and whatever the codec
 * still holds. Bytes that do not fill a frame wait inside the encoder between calls. Once coding
 * or writing fails, later encode and finish calls return an error. The object is built in memory
 * from the caller's lookup, so it has to be released through the free function, not with delete.
 */
#include "platform/mpeg/audioenc/MpegAudioEncoder.h"

#include "platform/mpeg/FfmpegHandles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

using namespace tq::mpeg;

struct MpegAudioEncoder {
    MpegServices services;
    CodecContextPtr codec;
    FramePtr frame;
    PacketPtr packet;
    MpegOutputStream* stream = nullptr;
    int channels = 2;
    /// PCM waiting for a whole frame (bytes of interleaved 16-bit samples).
    std::vector<std::uint8_t> pending;
    // Set when coding fails and also at the end of Finish, so one test turns down every later
    // call.
    bool failed = false;
    // Presentation time of the next frame, counted in samples to match the codec's time base of
    // 1/48000 s: 0, 1152, 2304 for frames of 1152 samples.
    std::int64_t samplesIn = 0;

    void Error(const char* text) const
    {
        if (services.error != nullptr)
            services.error("%s", text);
    }

    /// Writes every packet the codec has ready.
    bool Drain()
    {
        // One frame sent may yield no packet or several, so packets are read until the codec wants
        // more input (EAGAIN) or, after a flush, has reached its end (EOF). Both are normal ends.
        for (;;) {
            const int got = avcodec_receive_packet(codec.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0) {
                Error("MPEG audio encoder: the codec failed.");
                return false;
            }
            const int written = stream->write(stream, packet->data, packet->size);
            // The packet owns the bytes being written, so it is released only after the write, and
            // before the result is tested so that a failure releases it too.
            av_packet_unref(packet.get());
            if (written == 0) {
                Error("MPEG audio encoder: writing the output failed.");
                return false;
            }
        }
    }

    /// Codes one frame from `samples` interleaved samples per channel (fewer
    /// than a frame only at the end: the rest is silence).
    bool Code(const std::uint8_t* pcm, int samples)
    {
        // The codec may still hold a reference to the samples sent last time; this gives the frame
        // a buffer of its own before they are overwritten.
        if (av_frame_make_writable(frame.get()) < 0)
            return false;
        // Two bytes per sample and channel: 1152 stereo samples take 4608 bytes. `samples` must
        // not exceed frame_size, or the copy would run past the frame and the length of the
        // silence below would wrap.
        const auto frameBytes = static_cast<std::size_t>(codec->frame_size * channels * 2);
        const auto bytes = static_cast<std::size_t>(samples * channels * 2);
        // Input is little-endian; the codec takes native 16-bit samples.
        auto* out = reinterpret_cast<std::int16_t*>(frame->data[0]);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, pcm, bytes);
        } else {
            for (int i = 0; i < samples * channels; ++i)
                out[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
        }
        std::memset(frame->data[0] + bytes, 0, frameBytes - bytes);
        frame->pts = samplesIn;
        samplesIn += codec->frame_size;
        if (avcodec_send_frame(codec.get(), frame.get()) < 0) {
            Error("MPEG audio encoder: the codec refused a frame.");
            return false;
        }
        return Drain();
    }
};

void MpegAudioEncDefaultSettings(AudioEncoderSettings* settings, int /*profile*/)
{
    if (settings != nullptr)
        *settings = AudioEncoderSettings{};
}

MpegAudioEncoder* MpegAudioEncCreate(MpegLookupFunction lookup, const AudioEncoderSettings* settings,
                                     int /*reserved0*/, int /*reserved1*/, int sampleRate)
{
    MpegServices services;
    if (settings == nullptr || !services.Load(lookup))
        return nullptr;
    if (sampleRate != 48000) {
        if (services.error != nullptr)
            services.error("MPEG audio encoder: %d Hz input; only 48000 Hz is supported.", sampleRate);
        return nullptr;
    }
    void* memory = services.allocate(sizeof(MpegAudioEncoder));
    if (memory == nullptr)
        return nullptr;
    auto* encoder = new (memory) MpegAudioEncoder;
    // Stored before anything can fail, because Error and MpegAudioEncFree both work through the
    // encoder's own copy.
    encoder->services = services;
    encoder->channels = settings->mode == 3 ? 1 : 2;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    // If the library has no MP2 encoder the context stays empty, and the test of `ok` leads to the
    // shared failure path.
    if (codec != nullptr)
        encoder->codec.reset(avcodec_alloc_context3(codec));
    encoder->frame.reset(av_frame_alloc());
    encoder->packet.reset(av_packet_alloc());
    bool ok = encoder->codec && encoder->frame && encoder->packet;
    if (ok) {
        AVCodecContext* c = encoder->codec.get();
        c->sample_rate = 48000;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, encoder->channels);
        c->bit_rate = encoder->channels == 1 ? settings->monoBitRate : settings->stereoBitRate;
        c->time_base = AVRational{1, 48000};
        ok = avcodec_open2(c, codec, nullptr) >= 0;
    }
    if (ok) {
        AVFrame* f = encoder->frame.get();
        f->format = AV_SAMPLE_FMT_S16;
        // The codec sets frame_size when it is opened, so the sample buffer can be allocated only
        // after that step.
        f->nb_samples = encoder->codec->frame_size;
        f->sample_rate = 48000;
        ok = av_channel_layout_copy(&f->ch_layout, &encoder->codec->ch_layout) >= 0 &&
             av_frame_get_buffer(f, 0) >= 0;
    }
    if (!ok) {
        encoder->Error("MPEG audio encoder: the Layer II codec could not be opened.");
        MpegAudioEncFree(encoder);
        return nullptr;
    }
    return encoder;
}

int MpegAudioEncAttach(MpegAudioEncoder* encoder, MpegOutputStream* stream)
{
    if (encoder == nullptr || stream == nullptr)
        return MPEGAUDIOENC_ERROR;
    encoder->stream = stream;
    return MPEGAUDIOENC_OK;
}

int MpegAudioEncEncode(MpegAudioEncoder* encoder, const std::uint8_t* data, int count)
{
    if (encoder == nullptr || encoder->stream == nullptr || encoder->failed || count < 0 ||
        count > kAudioEncoderMaxBlock || (data == nullptr && count > 0))
        return MPEGAUDIOENC_ERROR;
    const std::size_t frameBytes = static_cast<std::size_t>(encoder->codec->frame_size * encoder->channels * 2);
    std::size_t used = 0;
    const auto code = [encoder](const std::uint8_t* pcm) {
        encoder->failed = !encoder->Code(pcm, encoder->codec->frame_size);
        return !encoder->failed;
    };
    // A frame begun by earlier calls is completed first; whole frames are then
    // coded straight from the caller's block, and the rest waits.
    if (!encoder->pending.empty()) {
        // Stereo example with 4608-byte frames: a first block of 4096 bytes only waits. A second
        // one gives 512 bytes to complete that frame, and its other 3584 bytes become the new
        // remainder.
        used = std::min(frameBytes - encoder->pending.size(), static_cast<std::size_t>(count));
        encoder->pending.insert(encoder->pending.end(), data, data + used);
        if (encoder->pending.size() < frameBytes)
            return MPEGAUDIOENC_OK;
        if (!code(encoder->pending.data()))
            return MPEGAUDIOENC_ERROR;
        encoder->pending.clear();
    }
    for (; static_cast<std::size_t>(count) - used >= frameBytes; used += frameBytes)
        if (!code(data + used))
            return MPEGAUDIOENC_ERROR;
    // `pending` is empty here, so replacing its contents loses nothing. The remainder is always
    // shorter than one frame, which keeps the subtraction above from wrapping on the next call.
    encoder->pending.assign(data + used, data + count);
    return MPEGAUDIOENC_OK;
}

int MpegAudioEncFinish(MpegAudioEncoder* encoder, int /*reserved*/)
{
    if (encoder == nullptr || encoder->stream == nullptr || encoder->failed)
        return MPEGAUDIOENC_ERROR;
    const int sampleBytes = encoder->channels * 2;
    // The division drops an incomplete sample at the very end: 3586 stereo bytes give 896 samples,
    // and the last two bytes are not coded.
    const int samples = static_cast<int>(encoder->pending.size()) / sampleBytes;
    bool ok = true;
    if (samples > 0)
        ok = encoder->Code(encoder->pending.data(), samples);
    encoder->pending.clear();
    // A null frame tells the codec that no more input follows, after which Drain reads until the
    // end is reported.
    if (ok)
        ok = avcodec_send_frame(encoder->codec.get(), nullptr) >= 0 && encoder->Drain();
    encoder->failed = true;  // a finished encoder takes nothing more
    return ok ? MPEGAUDIOENC_OK : MPEGAUDIOENC_ERROR;
}

void MpegAudioEncFree(MpegAudioEncoder* encoder)
{
    if (encoder == nullptr)
        return;
    // The function pointer lives inside the object, so it is copied out before the destructor
    // runs.
    const MpegFreeFunction release = encoder->services.release;
    encoder->~MpegAudioEncoder();
    release(encoder);
}
