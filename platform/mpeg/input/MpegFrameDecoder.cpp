// Picture decoding of the input library: frame-accurate through the index
// (seek to the key picture, decode forward), else decoding from the start.

#include "platform/mpeg/input/MpegInputEngine.h"
#include "platform/mpeg/input/MpegVideoHeaders.h"
#include "platform/mpeg/input/YuvToBgra.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tq::mpeg {
namespace {

constexpr int kMaxTargetSide = 16384;
constexpr int kMaxPacketsToStart = 20000;  // packets read after a seek to find the start picture
constexpr int kMaxPicturesPastTarget = 64; // pictures sent past the target before giving up

bool IsPicturePacket(bool mpegVideo, const AVPacket& packet) {
    return !mpegVideo ||
           ParseMpegPacketHeaders(packet.data, static_cast<std::size_t>(packet.size)).hasPicture;
}

// A byte seek lands inside the picture before the one sought. The demuxer's
// parser hands that picture's end on as a packet of its own only when a slice
// begins in it; a longer last slice (a detailed bottom row, one slice larger
// than a pack) comes joined to the front of the picture sought, which is then
// longer than the index found it. Those leading bytes are left out when the
// rest is the picture as indexed, from its start code on.
bool DropLeadIn(AVPacket& packet, int indexedSize) {
    if (indexedSize < 4 || packet.size <= indexedSize) return false;
    const int lead = packet.size - indexedSize;
    const uint8_t* rest = packet.data + lead;
    if (rest[0] != 0 || rest[1] != 0 || rest[2] != 1 ||
        !ParseMpegPacketHeaders(rest, static_cast<std::size_t>(indexedSize)).hasPicture)
        return false;
    packet.data += lead;
    packet.size = indexedSize;
    return true;
}

}  // namespace

// The demuxer gives a picture the position of the packet in which its
// parser met the start code's last byte. Where the bytes before it (one to
// three of its 00 00 01) ended the packet before, a byte seek to that
// position starts past them, and the picture comes shorter than the index
// found it by just those bytes. They can only be the start of 00 00 01, and
// what they start must open the picture indexed: a sequence, GOP or picture
// header, leading to a picture of the indexed type. With all three bytes
// missing nothing of the start code is left to compare, so those checks alone
// tell the picture from another packet of that size.
bool RestoreSplitStartCode(AVPacket& packet, int indexedSize, int indexedType) {
    static constexpr uint8_t kPrefix[3] = {0, 0, 1};
    const int missing = indexedSize - packet.size;
    if (missing < 1 || missing > 3) return false;
    const int prefixShown = 3 - missing;  // bytes of 00 00 01 the packet still starts with
    if (packet.size < prefixShown + 1 || std::memcmp(packet.data, kPrefix + missing, prefixShown) != 0)
        return false;
    const uint8_t code = packet.data[prefixShown];
    if (code != kMpegSequenceHeaderCode && code != kMpegGopHeaderCode && code != kMpegPictureStartCode) return false;
    PacketPtr whole(av_packet_alloc());
    if (!whole || av_new_packet(whole.get(), indexedSize) < 0 || av_packet_copy_props(whole.get(), &packet) < 0)
        return false;
    std::memcpy(whole->data, kPrefix, static_cast<std::size_t>(missing));
    std::memcpy(whole->data + missing, packet.data, static_cast<std::size_t>(packet.size));
    const MpegPacketHeaders headers = ParseMpegPacketHeaders(whole->data, static_cast<std::size_t>(indexedSize));
    if (!headers.hasPicture || (indexedType != PICTURE_NONE && headers.pictureType != indexedType)) return false;
    av_packet_unref(&packet);
    av_packet_move_ref(&packet, whole.get());
    return true;
}

int MpegInputEngine::Decode(MpegStreamRecord& record, int picture) {
    if (picture < 0 || record.frameTarget == nullptr) return MPEGIN_READ_ERROR;
    if (record.hasVideo == 0) return MPEGIN_READ_ERROR;
    if (indexed && picture >= static_cast<int>(pictures.size())) return MPEGIN_END_OF_FILE;
    if (OpenSession(record, true) != MPEGIN_OK) return MPEGIN_READ_ERROR;
    return indexed ? DecodeIndexed(record, picture) : DecodeSequential(record, picture);
}

int MpegInputEngine::StartPictureFor(int decodeIndex) const {
    int key = decodeIndex;
    while (key > 0 && pictures[key].key == 0) --key;
    // A picture shown before its key picture (a leading B picture of an open
    // GOP) needs the GOP before.
    if (pictures[decodeIndex].displayIndex < pictures[key].displayIndex) {
        int earlier = key - 1;
        while (earlier > 0 && pictures[earlier].key == 0) --earlier;
        if (earlier >= 0) key = earlier;
    }
    return key;
}

int MpegInputEngine::DecodeIndexed(MpegStreamRecord& record, int picture) {
    Session& s = *m_session;
    const int target = displayToDecode[picture];
    const int start = StartPictureFor(target);
    const bool goOn = m_decoding && !m_drained && picture > m_lastOutput && start >= m_startPicture &&
                      start <= m_nextFeed;
    bool havePacket = false;
    if (!goOn) {
        m_decoding = false;
        avcodec_flush_buffers(s.codec.get());
        const MpegIndexPicture& first = pictures[start];
        int sought = -1;
        if (seekMode == SEEK_BY_BYTE || first.timestamp == AV_NOPTS_VALUE)
            sought = av_seek_frame(s.format.get(), -1, std::max<int64_t>(first.position, 0),
                                   AVSEEK_FLAG_BYTE);
        else
            sought = av_seek_frame(s.format.get(), s.videoStream, first.timestamp, AVSEEK_FLAG_BACKWARD);
        if (sought < 0) return MPEGIN_READ_ERROR;
        // Find the start picture's packet again. After a byte seek the
        // demuxer gives the same picture packets as the scan did from that
        // position on, but not always their positions: count them. Other
        // containers give every packet its position.
        m_positions = PacketPositions{};
        for (int read = 0, seen = 0;; ++read) {
            if (read >= kMaxPacketsToStart || ReadVideoPacket() < 0) return MPEGIN_READ_ERROR;
            const AVPacket& packet = *s.packet;
            if (!IsPicturePacket(mpegVideo, packet)) continue;
            m_positions.Of(packet);
            if (seekMode == SEEK_BY_BYTE) {
                if (seen++ < first.sub) continue;
                // Only the first picture packet after the seek can carry a lead-in
                // or lack the start of its start code.
                if (packet.size != first.packetSize &&
                    !(seen == 1 && mpegVideo &&
                      (DropLeadIn(*s.packet, first.packetSize) || RestoreSplitStartCode(*s.packet, first.packetSize, first.type))))
                    return MPEGIN_READ_ERROR;
                break;
            }
            if (packet.pos == first.position && packet.size == first.packetSize) break;
            if (first.position >= 0 && packet.pos > first.position) return MPEGIN_READ_ERROR;
        }
        m_decoding = true;
        m_drained = false;
        m_startPicture = start;
        m_nextFeed = start;
        m_packetOfPicture = 0;
        m_lastOutput = -1;
        havePacket = true;
    }

    AVCodecContext* codec = s.codec.get();
    AVFrame* frame = s.frame.get();
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) {
            const int64_t shown = frame->pts;
            if (shown == AV_NOPTS_VALUE || shown < picture) {
                if (shown != AV_NOPTS_VALUE) m_lastOutput = shown;
                av_frame_unref(frame);
                continue;
            }
            m_lastOutput = shown;
            // The decoder dropped the target (a leading picture with nothing
            // before it in the file): the first picture after it is the
            // nearest there is. Anywhere else that is a damaged stream.
            if (shown > picture && start != 0) {
                av_frame_unref(frame);
                m_decoding = false;
                return MPEGIN_READ_ERROR;
            }
            m_outputDamaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
            if (m_probing) {
                av_frame_unref(frame);
                return MPEGIN_OK;
            }
            const int written = WriteFrame(record, *frame);
            av_frame_unref(frame);
            return written == MPEGIN_OK ? MPEGIN_OK : MPEGIN_READ_ERROR;
        }
        if (received == AVERROR_EOF) {
            m_decoding = false;
            return MPEGIN_END_OF_FILE;
        }
        if (received != AVERROR(EAGAIN)) {
            m_decoding = false;
            return MPEGIN_READ_ERROR;
        }
        if (m_drained) {
            m_decoding = false;
            return MPEGIN_END_OF_FILE;
        }
        if (!havePacket) {
            if (ReadVideoPacket() < 0 || m_nextFeed >= static_cast<int>(pictures.size()) ||
                (m_feedEnd >= 0 && m_nextFeed >= m_feedEnd)) {
                avcodec_send_packet(codec, nullptr);
                m_drained = true;
                continue;
            }
            if (!IsPicturePacket(mpegVideo, *s.packet)) continue;
        }
        havePacket = false;
        if (m_nextFeed > target + kMaxPicturesPastTarget) {
            m_decoding = false;
            return MPEGIN_READ_ERROR;
        }
        AVPacket* packet = s.packet.get();
        const MpegIndexPicture& next = pictures[m_nextFeed];
        const int64_t position = m_positions.Of(*packet);
        const bool samePosition = seekMode == SEEK_BY_BYTE || position == next.position;
        if (m_packetOfPicture == 0 && (!samePosition || packet->size != next.packetSize)) {
            m_decoding = false;  // the file does not match its index
            return MPEGIN_READ_ERROR;
        }
        packet->pts = next.displayIndex;
        packet->dts = AV_NOPTS_VALUE;
        // A damaged packet is dropped; the decoder goes on with the next.
        avcodec_send_packet(codec, packet);
        if (++m_packetOfPicture >= next.packets) {
            m_packetOfPicture = 0;
            ++m_nextFeed;
        }
    }
}

int MpegInputEngine::FirstDamaged(MpegStreamRecord& record, int lastDecoded, int end) {
    if (OpenSession(record, true) != MPEGIN_OK) return end;
    int first = end;
    for (int i = StartPictureFor(lastDecoded); i <= lastDecoded; ++i)
        first = std::min(first, static_cast<int>(pictures[i].displayIndex));
    m_probing = true;
    // The decoder sees the stream end after `lastDecoded`, as a stream cut there does: a
    // picture of another format after it would make the decoder start anew and drop the
    // anchor it holds back.
    m_feedEnd = lastDecoded + 1;
    int damagedFrom = end;
    for (int picture = first; picture < end; ++picture) {
        if (DecodeIndexed(record, picture) != MPEGIN_OK || m_outputDamaged) {
            damagedFrom = picture;
            break;
        }
    }
    m_feedEnd = -1;
    m_probing = false;
    m_decoding = false;
    return damagedFrom;
}

int MpegInputEngine::CutRun(int limit) const {
    // With B pictures the anchor after a left-out one shows later but is coded before it.
    int shownFrom = static_cast<int>(pictures.size());  // the first shown of the pictures coded from i on
    for (int i = shownFrom - 1; i >= 0; --i) {
        shownFrom = std::min(shownFrom, static_cast<int>(pictures[i].displayIndex));
        if (i <= limit && shownFrom >= i) return i;
    }
    return 0;
}

int MpegInputEngine::FirstShownFrom(int decodeIndex) const {
    int shown = static_cast<int>(pictures.size());
    for (int i = shown - 1; i >= decodeIndex; --i) shown = std::min(shown, static_cast<int>(pictures[i].displayIndex));
    return shown;
}

int MpegInputEngine::DamagedTail(MpegStreamRecord& record) {
    const int count = static_cast<int>(pictures.size());
    if (!indexed || count == 0) return 0;
    const int damagedFrom = FirstDamaged(record, count - 1, count);
    return damagedFrom < count ? count - CutRun(damagedFrom) : 0;
}

int MpegInputEngine::UnusedFromChange(MpegStreamRecord& record, int changeAt) {
    const int count = static_cast<int>(pictures.size());
    if (!indexed || changeAt <= 0 || changeAt >= count) return 0;
    // The pictures before the change end where the first video ended: one cut off inside a
    // picture and joined to another leaves that picture damaged.
    const int damagedFrom = FirstDamaged(record, changeAt - 1, FirstShownFrom(changeAt));
    return count - CutRun(std::min(changeAt, damagedFrom));
}

int MpegInputEngine::SeekToStart() {
    Session& s = *m_session;
    avcodec_flush_buffers(s.codec.get());
    int sought = -1;
    if (seekMode == SEEK_BY_BYTE) {
        sought = av_seek_frame(s.format.get(), -1, 0, AVSEEK_FLAG_BYTE);
    } else {
        const AVStream* stream = s.format->streams[s.videoStream];
        const int64_t begin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        sought = av_seek_frame(s.format.get(), s.videoStream, begin, AVSEEK_FLAG_BACKWARD);
    }
    return sought < 0 ? MPEGIN_READ_ERROR : MPEGIN_OK;
}

int MpegInputEngine::DecodeSequential(MpegStreamRecord& record, int picture) {
    Session& s = *m_session;
    if (!(m_decoding && picture > m_lastOutput)) {
        m_decoding = false;
        if (SeekToStart() != MPEGIN_OK) return MPEGIN_READ_ERROR;
        m_decoding = true;
        m_drained = false;
        m_lastOutput = -1;
    }
    AVCodecContext* codec = s.codec.get();
    for (;;) {
        const int received = avcodec_receive_frame(codec, s.frame.get());
        if (received == 0) {
            if (++m_lastOutput == picture) {
                const int written = WriteFrame(record, *s.frame);
                av_frame_unref(s.frame.get());
                return written == MPEGIN_OK ? MPEGIN_OK : MPEGIN_READ_ERROR;
            }
            av_frame_unref(s.frame.get());
            continue;
        }
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && m_drained)) {
            m_decoding = false;
            return MPEGIN_END_OF_FILE;
        }
        if (received != AVERROR(EAGAIN)) {
            m_decoding = false;
            return MPEGIN_READ_ERROR;
        }
        if (ReadVideoPacket() < 0) {
            avcodec_send_packet(codec, nullptr);
            m_drained = true;
            continue;
        }
        avcodec_send_packet(codec, s.packet.get());
    }
}

int MpegInputEngine::WriteFrame(const MpegStreamRecord& record, const AVFrame& frame) {
    MpegFrameTarget* target = record.frameTarget;
    if (target == nullptr || target->destination == nullptr || target->width <= 0 ||
        target->height <= 0 || target->width > kMaxTargetSide || target->height > kMaxTargetSide ||
        std::abs(static_cast<int64_t>(target->stride)) < int64_t{4} * target->width)
        return MPEGIN_BAD_ARGUMENT;
    if (frame.width <= 0 || frame.height <= 0) return MPEGIN_READ_ERROR;
    // Damaged streams leave numbers outside the enumerations in these fields: read them as ints.
    int colorspace = 0;
    int colorRange = 0;
    std::memcpy(&colorspace, &frame.colorspace, sizeof colorspace);
    std::memcpy(&colorRange, &frame.color_range, sizeof colorRange);
    const bool hd = colorspace == AVCOL_SPC_BT709;
    const bool fullRange = colorRange == AVCOL_RANGE_JPEG;
    const bool streamed = target->streamed != 0;
    if (frame.format == AV_PIX_FMT_YUV420P && !hd && !fullRange && frame.width == target->width &&
        frame.height == target->height && Yuv420ToBgraFits(frame.width, frame.height)) {
        Yuv420Picture picture;
        for (int i = 0; i < 3; ++i) {
            picture.planes[i] = frame.data[i];
            picture.strides[i] = frame.linesize[i];
        }
        picture.width = frame.width;
        picture.height = frame.height;
        Yuv420ToBgra(picture, target->destination, target->stride, streamed);
        return MPEGIN_OK;
    }
    SwsContext* scaler = sws_getCachedContext(
        m_session->scaler.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        target->width, target->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    m_session->scaler.reset(scaler);
    if (scaler == nullptr) return MPEGIN_READ_ERROR;
    // High-definition pictures use other colour equations, and some codecs
    // mark full-range pictures only in the frame: tell the converter.
    if (hd || fullRange) {
        sws_setColorspaceDetails(scaler, sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_DEFAULT),
                                 fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                 1 << 16);
    }
    // FFmpeg's converter for pictures of the target's size writes rows in
    // groups of 16 pixels: a row of another width runs on up to 15 pixels
    // past its end, over the start of the row above in a bottom-up bitmap and
    // past the buffer at its top. Such rows are converted into a buffer of our
    // own with that room, and so are the rows of a streamed target (there in
    // this core's cache), then copied.
    const std::size_t rowBytes = std::size_t{4} * static_cast<std::size_t>(target->width);
    const std::size_t stagedStride = std::size_t{4} * ((static_cast<std::size_t>(target->width) + 15) / 16 * 16);
    const bool staged = streamed || stagedStride != rowBytes;
    if (staged) m_session->staged.resize(stagedStride * static_cast<std::size_t>(target->height));
    uint8_t* planes[4] = {staged ? m_session->staged.data() : target->destination, nullptr, nullptr, nullptr};
    int strides[4] = {staged ? static_cast<int>(stagedStride) : target->stride, 0, 0, 0};
    const int rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    if (rows != target->height) return MPEGIN_READ_ERROR;
    if (streamed) {
        StreamRows(planes[0], strides[0], target->destination, target->stride, rowBytes, rows);
    } else if (staged) {
        for (int row = 0; row < rows; ++row)
            std::memcpy(target->destination + static_cast<std::ptrdiff_t>(row) * target->stride,
                        planes[0] + static_cast<std::ptrdiff_t>(row) * strides[0], rowBytes);
    }
    return MPEGIN_OK;
}

}  // namespace tq::mpeg
