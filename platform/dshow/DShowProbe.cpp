/*
 * Opens media files through FFmpeg and condenses what it learns into a ProbeInfo. ProbeFile opens
 * the file with OpenMediaFile, lets FFmpeg read ahead for the stream parameters, then maps
 * container name and codec id to the enums. If opening or reading ahead fails, the defaults come
 * back with opened still false.
 */
#include "platform/dshow/DShowProbe.h"

#include "platform/mpeg/FfmpegHandles.h"

#include <cstring>
#include <mutex>

namespace tq::dshow {

namespace {

Container ContainerOf(const char* name)
{
    if (name == nullptr)
        return Container::Unknown;
    if (std::strcmp(name, "wav") == 0)
        return Container::Wave;
    if (std::strcmp(name, "ac3") == 0)
        return Container::Ac3File;
    if (std::strcmp(name, "mpeg") == 0)
        return Container::ProgramStream;
    if (std::strcmp(name, "mp3") == 0) // FFmpeg reads every MPEG audio layer through this one
        return Container::MpegAudioFile;
    return Container::Unknown;
}

// Other means an audio stream whose coding is not listed here; None stays in ProbeInfo when there
// is no audio stream.
AudioCoding CodingOf(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: return AudioCoding::MpegAudio;
    case AV_CODEC_ID_AC3: return AudioCoding::Ac3;
    case AV_CODEC_ID_PCM_DVD: return AudioCoding::DvdLpcm;
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_F32LE: return AudioCoding::Pcm;
    default: return AudioCoding::Other;
    }
}

constexpr std::size_t kMaxAllocation = 256u << 20;

} // namespace

bool OpenMediaFile(const std::string& path, AVFormatContext** context)
{
    // Process-wide in FFmpeg; no stream this program reads needs more in one piece.
    static std::once_flag limited;
    std::call_once(limited, [] { av_max_alloc(kMaxAllocation); });
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "wav,ac3,mpeg,mp3", 0);
    *context = nullptr;
    const int result = avformat_open_input(context, path.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    return result >= 0;
}

ProbeInfo ProbeFile(const std::string& path)
{
    ProbeInfo info;
    AVFormatContext* raw = nullptr;
    if (!OpenMediaFile(path, &raw))
        return info;
    mpeg::FormatContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return info;
    info.opened = true;
    info.container = ContainerOf(format->iformat != nullptr ? format->iformat->name : nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO)
            info.hasVideo = true;
        // Goes on instead of breaking off, because a video stream may follow the first audio
        // stream.
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO || info.audioIndex >= 0)
            continue;
        info.audioIndex = static_cast<int>(i);
        info.coding = CodingOf(codec->codec_id);
        info.rate = codec->sample_rate;
        info.channels = codec->ch_layout.nb_channels;
        // The stream's own length comes first, then the container's, which is in microseconds:
        // 2500000 x 10 = 25000000 units, or 2.5 s. With neither known, duration stays 0.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            info.duration = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10000000});
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            info.duration = format->duration * (10000000 / AV_TIME_BASE);
    }
    return info;
}

} // namespace tq::dshow
