/*
 * Turns 720-pixel-wide BGRA pictures into an MPEG-2 elementary stream: each picture is converted
 * to 4:2:0 in one reused frame, coded by libavcodec and written to the attached output. Motion
 * streams are written as packets become ready, while a still is coded into memory, repeatedly if
 * need be, until it is small enough. An output must be attached before the first frame, and
 * finishing flushes the pictures held back for reordering and adds the end code where it is
 * wanted. A coding or write failure is remembered and blocks further frames.
 */
#include "platform/mpeg/encoder/MpegVideoEncoder.h"

#include "platform/mpeg/FfmpegHandles.h"
#include "platform/mpeg/encoder/BgraToYuv.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace tq::mpeg;

namespace {

constexpr std::uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};

} // namespace

struct MpegVideoEncoder {
    MpegServices services;
    VideoEncoderSettings settings;
    CodecContextPtr codec;
    FramePtr frame;
    PacketPtr packet;
    BgraToYuv420 converter;
    MpegOutputStream* stream = nullptr;
    // Frame number in units of the codec's time base. It also counts the pictures taken, which is
    // how a second still picture and an empty stream are recognised.
    std::int64_t nextPts = 0;
    // Set by a failed encode and by a completed Finish; rejected arguments leave it alone, so the
    // caller may try again with a correct frame.
    bool failed = false;
    std::uint8_t tail[4] = {}; // the last bytes written, to see whether an end code closed the stream
    int tailLength = 0;

    void Error(const char* text) const
    {
        if (services.error != nullptr)
            services.error("%s", text);
    }

    // Writes to the output and records the last four bytes across calls, since an end code may be
    // split between two writes. A write that does not report the full size is a failure.
    bool Put(const std::uint8_t* data, int size)
    {
        if (stream->write(stream, data, size) != size) {
            Error("MPEG video encoder: writing the output failed.");
            return false;
        }
        // Only the last four bytes of a block can matter. When the tail is full its oldest byte is
        // shifted out: 00 00 01 followed by B7 fills it, and one more byte x leaves 00 01 B7 x.
        for (int i = std::max(0, size - 4); i < size; ++i) {
            if (tailLength == 4)
                std::memmove(tail, tail + 1, 3);
            else
                ++tailLength;
            tail[tailLength - 1] = data[i];
        }
        return true;
    }

    // Opens the codec; a still is coded at the fixed quantiser `quantiser`.
    bool Open(int quantiser)
    {
        const AVCodec* mpeg2 = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
        if (mpeg2 == nullptr)
            return false;
        codec.reset(avcodec_alloc_context3(mpeg2));
        if (!codec)
            return false;
        AVCodecContext* c = codec.get();
        const bool pal = settings.pal != 0;
        // The sample aspect stretches the 720 stored columns to the display shape. For PAL, 16/15
        // gives 768 x 576 (4:3) and 64/45 gives 1024 x 576 (16:9). For NTSC, 8/9 gives 640 x 480,
        // and 32/27 about 853 x 480.
        const bool wide = settings.aspectCode == 3;
        c->width = settings.width;
        c->height = settings.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = pal ? AVRational{1, 25} : AVRational{1001, 30000};
        c->framerate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
        // The display aspect reaches the sequence header through the sample aspect.
        c->sample_aspect_ratio = pal ? (wide ? AVRational{64, 45} : AVRational{16, 15})
                                     : (wide ? AVRational{32, 27} : AVRational{8, 9});
        // A still is a single I-picture, so it needs neither a longer GOP nor B-pictures.
        c->gop_size = settings.stillPicture ? 1 : settings.gopSize;
        c->max_b_frames = settings.stillPicture ? 0 : settings.bPictures;
        c->rc_max_rate = static_cast<std::int64_t>(settings.maxBitRate);
        c->rc_buffer_size = settings.vbvBufferBits;
        c->bit_rate = static_cast<std::int64_t>(settings.useMaxRate ? settings.maxBitRate : settings.bitRate);
        // Rate control starts with the decoder buffer three quarters full: 1376256 of the default
        // 1835008 bits.
        c->rc_initial_buffer_occupancy = settings.vbvBufferBits * 3 / 4;
        c->color_primaries = pal ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
        c->color_trc = pal ? AVCOL_TRC_GAMMA28 : AVCOL_TRC_SMPTE170M;
        c->colorspace = pal ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
        c->thread_count = 0;
        // No scene-cut I-pictures: GOPs keep their length (the codec closes GOPs only so).
        if (settings.closedGop || settings.strictGop)
            av_opt_set_int(c->priv_data, "sc_threshold", 1000000000, 0);
        if (settings.closedGop)
            c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        if (settings.strictGop)
            av_opt_set(c->priv_data, "mpv_flags", "+strict_gop", 0);
        if (settings.stillPicture) {
            // Fixes the quantiser instead of letting rate control choose it, so EncodeStill can
            // step through the values itself. The library expects quality in lambda units, hence
            // the factor.
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = quantiser * FF_QP2LAMBDA;
        }
        av_opt_set(c->priv_data, "seq_disp_ext", "always", 0);
        av_opt_set(c->priv_data, "video_format", pal ? "pal" : "ntsc", 0);
        return avcodec_open2(c, mpeg2, nullptr) >= 0;
    }

    // Takes every packet that is ready, either appending it to `keep` or, when that is null,
    // writing it to the output. Running out of packets counts as success.
    bool Receive(std::vector<std::uint8_t>* keep)
    {
        for (;;) {
            const int got = avcodec_receive_packet(codec.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0) {
                Error("MPEG video encoder: the codec failed.");
                return false;
            }
            bool ok = true;
            if (keep != nullptr)
                keep->insert(keep->end(), packet->data, packet->data + packet->size);
            else
                ok = Put(packet->data, packet->size);
            av_packet_unref(packet.get());
            if (!ok)
                return false;
        }
    }

    // Hands one picture to the codec and collects what comes out; a null picture starts the flush.
    // With B-pictures a call can succeed without producing output, because later pictures must
    // arrive first.
    bool Send(const AVFrame* picture, std::vector<std::uint8_t>* keep)
    {
        if (avcodec_send_frame(codec.get(), picture) < 0) {
            Error("MPEG video encoder: the codec refused a frame.");
            return false;
        }
        return Receive(keep);
    }

    // A still: the lowest quantiser whose I-picture fits the decoder buffer,
    // with room left for the headers around it.
    bool EncodeStill()
    {
        // The buffer size is in bits and the coded size in bytes: 1835008 / 8 - 4096 leaves 225280
        // bytes with the defaults.
        const std::size_t limit = static_cast<std::size_t>(settings.vbvBufferBits / 8) - 4096;
        for (int q = 2; q <= 31; ++q) {
            // The codec is already open at quantiser 2 from creation. Each later attempt needs a
            // new context, because the flush has ended the previous one and it accepts no more
            // pictures.
            if (q > 2 && !Open(q)) {
                Error("MPEG video encoder: the MPEG-2 codec could not be opened.");
                return false;
            }
            std::vector<std::uint8_t> coded;
            // Each attempt codes the same converted picture as the first of a new stream. Nothing
            // reaches the output until one result is chosen.
            frame->pts = 0;
            if (!Send(frame.get(), &coded) || !Send(nullptr, &coded))
                return false;
            // At 31, the coarsest step tried, the picture is written whatever its size.
            if (coded.size() <= limit || q == 31)
                return Put(coded.data(), static_cast<int>(coded.size()));
        }
        return false;
    }
};

MpegVideoEncoder* MpegVideoEncCreate(MpegLookupFunction lookup, const VideoEncoderSettings* settings,
                                     int /*reserved0*/, int /*reserved1*/, int /*reserved2*/, int /*frames*/)
{
    MpegServices services;
    if (settings == nullptr || !services.Load(lookup))
        return nullptr;
    const int height = settings->pal ? 576 : 480;
    if (settings->width != 720 || settings->height != height) {
        if (services.error != nullptr)
            services.error("MPEG video encoder: frame size %dx%d; only 720x%d is supported.", settings->width,
                           settings->height, height);
        return nullptr;
    }
    void* memory = services.allocate(sizeof(MpegVideoEncoder));
    if (memory == nullptr)
        return nullptr;
    auto* encoder = new (memory) MpegVideoEncoder;
    encoder->services = services;
    encoder->settings = *settings;
    encoder->frame.reset(av_frame_alloc());
    encoder->packet.reset(av_packet_alloc());
    // Quantiser 2 only takes effect for a still; for motion streams Open ignores the value.
    bool ok = encoder->frame && encoder->packet && encoder->Open(2);
    if (ok) {
        AVFrame* f = encoder->frame.get();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = settings->width;
        f->height = settings->height;
        ok = av_frame_get_buffer(f, 0) >= 0;
        // The conversion runs in bands on every core, as the codec's slices do:
        // on one thread each frame's coding waited for it.
        ok = ok && encoder->converter.Open(settings->width, settings->height, 0);
    }
    if (!ok) {
        encoder->Error("MPEG video encoder: the MPEG-2 codec could not be opened.");
        MpegVideoEncFree(encoder);
        return nullptr;
    }
    return encoder;
}

int MpegVideoEncAttach(MpegVideoEncoder* encoder, MpegOutputStream* stream, int /*reserved*/)
{
    if (encoder == nullptr || stream == nullptr)
        return MPEGVIDEOENC_ERROR;
    encoder->stream = stream;
    return MPEGVIDEOENC_OK;
}

int MpegVideoEncEncodeFrame(MpegVideoEncoder* encoder, const std::uint8_t* firstRow, int stride, int width,
                            int height, std::uint32_t fourcc, int /*reserved*/)
{
    if (encoder == nullptr || encoder->stream == nullptr || encoder->failed || firstRow == nullptr)
        return MPEGVIDEOENC_ERROR;
    // Rows must be at least width * 4 bytes apart in either direction: for 720 pixels, 2880 and
    // -2880 pass, while 2879 and 0 do not.
    if (fourcc != kFourccBgr4 || width != encoder->settings.width || height != encoder->settings.height ||
        (stride < width * 4 && stride > -width * 4)) {
        encoder->Error("MPEG video encoder: the frame does not match the settings (720 pixels of BGR4).");
        return MPEGVIDEOENC_ERROR;
    }
    if (encoder->settings.stillPicture && encoder->nextPts > 0) {
        encoder->Error("MPEG video encoder: a still takes one frame.");
        return MPEGVIDEOENC_ERROR;
    }
    AVFrame* f = encoder->frame.get();
    // The codec can keep references to earlier pictures while it reorders them. Without this step
    // the conversion would overwrite a picture that is still waiting to be coded.
    if (av_frame_make_writable(f) < 0)
        return MPEGVIDEOENC_ERROR;
    if (!encoder->converter.Convert(firstRow, stride, f)) {
        encoder->Error("MPEG video encoder: the colour conversion failed.");
        return MPEGVIDEOENC_ERROR;
    }
    // Counted only after the conversion has succeeded, so a failed conversion leaves no gap in the
    // times and does not use up the one picture of a still.
    f->pts = encoder->nextPts++;
    const bool ok = encoder->settings.stillPicture ? encoder->EncodeStill() : encoder->Send(f, nullptr);
    if (!ok) {
        encoder->failed = true;
        return MPEGVIDEOENC_ERROR;
    }
    return MPEGVIDEOENC_OK;
}

int MpegVideoEncFinish(MpegVideoEncoder* encoder, int stopped)
{
    if (encoder == nullptr || encoder->stream == nullptr)
        return MPEGVIDEOENC_ERROR;
    // A stopped stream is left as it is, with no flush and no end code, and reports success even
    // after an earlier failure.
    if (stopped || encoder->failed)
        return stopped ? MPEGVIDEOENC_OK : MPEGVIDEOENC_ERROR;
    // EncodeStill has already flushed its codec, so only motion streams are flushed here. The end
    // code is written after the flush, and only if at least one frame was taken and the tail does
    // not already hold one.
    bool ok = encoder->settings.stillPicture || encoder->Send(nullptr, nullptr);
    // The codec ends the stream without an end code; a decoder then waits for more.
    if (ok && encoder->settings.endCode && encoder->nextPts > 0 &&
        (encoder->tailLength < 4 || std::memcmp(encoder->tail, kSequenceEnd, 4) != 0))
        ok = encoder->Put(kSequenceEnd, 4);
    encoder->failed = true; // finished: takes nothing more
    return ok ? MPEGVIDEOENC_OK : MPEGVIDEOENC_ERROR;
}

void MpegVideoEncFree(MpegVideoEncoder* encoder)
{
    if (encoder == nullptr)
        return;
    // Copied first because the destructor ends the life of `services` along with the encoder.
    const MpegFreeFunction release = encoder->services.release;
    encoder->~MpegVideoEncoder();
    release(encoder);
}
