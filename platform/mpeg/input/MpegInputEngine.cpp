#include "platform/mpeg/input/MpegInputEngine.h"

#include "platform/mpeg/input/MpegPsScan.h"
#include "platform/mpeg/input/MpegVideoHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <thread>

namespace tq::mpeg {
namespace {

constexpr int kPrefixSize = 64 * 1024;     // bytes searched for the first pack header
constexpr int kQuickPictures = 300;        // pictures a quick open reads
constexpr int kProgressPictures = 100;     // progress report every this many pictures
constexpr int kProgressPackets = 1024;     // ... and every this many packets of any stream

// Pack header layout version of the first pack in the prefix: 2 MPEG-2,
// 1 MPEG-1, 0 none found.
int PackVersion(const uint8_t* data, int size) {
    for (int i = 0; i + 4 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xBA) {
            if ((data[i + 4] & 0xC0) == 0x40) return 2;
            if ((data[i + 4] & 0xF0) == 0x20) return 1;
        }
    }
    return 0;
}

// Threads that decode one picture's slices. A picture of DVD size or less
// decodes in about 0.2 ms on one core, less than handing its slices to other
// threads and waiting for them costs where a wake-up is dear (a virtual
// machine): on 8 cores one thread decoded and converted a 720 x 576 MPEG-2
// picture in 0.31 ms, a thread per core in 0.50 ms. Larger pictures share
// their slices, but leave a core for the thread that uses the pictures (a
// video texture's renderer, an encoder).
int SliceThreadsFor(int width, int height) {
    constexpr long long kOneThreadArea = 720LL * 576;
    if (static_cast<long long>(width) * height <= kOneThreadArea) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? static_cast<int>(cores) - 1 : 1;
}

bool IsMpegVideoCodec(AVCodecID id) {
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

// Aspect ratio code of a display aspect for codecs without a sequence header.
int AspectCodeOf(const AVCodecParameters& par) {
    if (par.width <= 0 || par.height <= 0) return 0;
    double sar = 1.0;
    if (par.sample_aspect_ratio.num > 0 && par.sample_aspect_ratio.den > 0)
        sar = av_q2d(par.sample_aspect_ratio);
    const double dar = par.width * sar / par.height;
    if (std::fabs(dar - 1.0) < 0.05 && sar == 1.0) return 1;
    if (std::fabs(dar - 16.0 / 9.0) < 0.1) return 3;
    if (std::fabs(dar - 2.21) < 0.1) return 4;
    return 2;
}

// Keeps the caller's callback from throwing through us; a throw stops.
bool ReportProgress(const MpegStreamRecord& record, unsigned pictures) {
    if (record.progress == nullptr) return true;
    char text[64];
    std::snprintf(text, sizeof text, "%u frames found", pictures);
    int stop = 0;
    try {
        record.progress(text, &stop);
    } catch (...) {
        return false;
    }
    return stop == 0;
}

// What the scan gathers besides the pictures.
struct ScanState {
    bool sawSequence = false;
    MpegSequenceHeader sequence;
    bool sawGop = false;
    int gopRun = 0, longestGopByHeader = 0;
    int keyRun = 0, longestGopByKey = 0;
    int64_t fields = 0;
    PacketPositions positions;
    int64_t lastPosition = INT64_MIN;
    int samePosition = 0;
    bool awaitingSecondField = false;
    std::vector<int64_t> presentation;  // per picture, for codecs ordered by time stamp (not MPEG video)
    int64_t videoBytes = 0;             // of every video packet taken, for a rate the header does not give
    int changeAt = -1;                  // decode index of the first picture after a sequence header of another format
    MpegSequenceHeader changed;         // that header
    // The figures of the pictures before that change, the part of the file that is used: its
    // groups of pictures and fields are what the file is judged and timed by.
    int usedLongestGopByHeader = 0, usedLongestGopByKey = 0;
    bool usedSawGop = false;
    int64_t usedFields = 0;
};

// Whether a sequence header gives the pictures after it another format than the first one:
// another size, aspect or frame rate, which one stream of a disc cannot change.
bool FormatChanges(const MpegSequenceHeader& first, const MpegSequenceHeader& next) {
    return next.width != first.width || next.height != first.height || next.aspectCode != first.aspectCode ||
           next.FrameRate() != first.FrameRate();
}

// Keeps the position of a picture packet and how many picture packets
// before it (second fields included) share that position.
void CountSamePosition(ScanState& scan, int64_t packetPosition) {
    const int64_t position = scan.positions.Of(packetPosition);
    if (position == scan.lastPosition) {
        ++scan.samePosition;
    } else {
        scan.lastPosition = position;
        scan.samePosition = 0;
    }
}

// Bits per second of the first sequence header; 0 where it gives no usable figure (none
// seen, or 0). A variable-rate MPEG-1 stream marks its header 0x3FFFF (104 Mbit/s read as a
// figure): its rate is the one its pictures run at, their bytes over their playing time.
double SequenceBitRate(const ScanState& scan) {
    const MpegSequenceHeader& s = scan.sequence;
    if (!scan.sawSequence || s.bitRateValue <= 0) return 0.0;
    if (s.bitRateValue == 0x3FFFF && !s.hasExtension) {
        const double seconds = s.FrameRate() > 0.0 ? static_cast<double>(scan.fields) / (2.0 * s.FrameRate()) : 0.0;
        return seconds > 0.0 ? static_cast<double>(scan.videoBytes) * 8.0 / seconds : 0.0;
    }
    return static_cast<double>(s.bitRateValue) * 400.0;
}

// A packet of the video stream, from the demuxer or from our own program-stream reader.
struct ScanPacket {
    const uint8_t* data = nullptr;
    int size = 0;
    int64_t position = -1;
    int64_t dts = AV_NOPTS_VALUE;
    int64_t pts = AV_NOPTS_VALUE;
    bool key = false;
    bool timed = true;  ///< false: the time stamp is not known (our reader gives way)
};

constexpr int kPacketQuickEnd = -1000;  // a quick open has its pictures
constexpr int kPacketUntimed = -1001;   // our reader cannot tell this picture's time stamp

// Adds what one video packet holds to the index: MPEGIN_OK, kPacketQuickEnd,
// kPacketUntimed, or the open's result (stopped, too many pictures).
int TakePacket(MpegInputEngine& engine, const MpegStreamRecord& record, ScanState& scan, const ScanPacket& packet) {
    SpillTable<MpegIndexPicture>& pictures = engine.pictures;
    MpegIndexPicture picture;
    MpegPacketHeaders headers;
    scan.videoBytes += packet.size;
    if (engine.mpegVideo) {
        headers = ParseMpegPacketHeaders(packet.data, static_cast<std::size_t>(packet.size));
        if (headers.hasSequence && !scan.sawSequence) {
            scan.sawSequence = true;
            scan.sequence = headers.sequence;
        } else if (headers.hasSequence && scan.changeAt < 0 && FormatChanges(scan.sequence, headers.sequence)) {
            scan.changeAt = static_cast<int>(pictures.size());
            scan.changed = headers.sequence;
            // The run under way when the new format begins is the first format's last.
            scan.usedLongestGopByHeader = std::max(scan.longestGopByHeader, scan.gopRun);
            scan.usedLongestGopByKey = std::max(scan.longestGopByKey, scan.keyRun);
            scan.usedSawGop = scan.sawGop;
            scan.usedFields = scan.fields;
        }
        if (!headers.hasPicture) return MPEGIN_OK;  // the tail of a picture cut off at the start
        CountSamePosition(scan, packet.position);
        if (headers.pictureStructure != 3 && scan.awaitingSecondField) {
            // The second field of the picture before: one picture, two packets.
            scan.awaitingSecondField = false;
            pictures.Edit(pictures.size() - 1).packets = 2;
            return MPEGIN_OK;
        }
        scan.awaitingSecondField = headers.pictureStructure != 3 && headers.pictureCount < 2;
        picture.type = static_cast<uint8_t>(headers.pictureType);
        picture.key = headers.pictureType == PICTURE_I ? 1 : 0;
        const bool progressive = scan.sawSequence && scan.sequence.progressive;
        if (headers.pictureStructure != 3)
            picture.fields = 2;
        else if (progressive && headers.repeatFirstField)
            picture.fields = headers.topFieldFirst ? 6 : 4;  // repeated frames, in fields
        else
            picture.fields = headers.repeatFirstField ? 3 : 2;
    } else {
        picture.key = packet.key ? 1 : 0;
        CountSamePosition(scan, packet.position);
    }
    if (pictures.size() >= static_cast<std::size_t>(kMaxIndexPictures)) return MPEGIN_OPEN_ERROR;
    if (!packet.timed) return kPacketUntimed;

    picture.position = scan.lastPosition;
    picture.sub = static_cast<uint16_t>(std::min(scan.samePosition, 0xFFFF));
    picture.packetSize = packet.size;
    picture.timestamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (headers.hasGop) {
        scan.sawGop = true;
        scan.longestGopByHeader = std::max(scan.longestGopByHeader, scan.gopRun);
        scan.gopRun = 0;
    }
    if (picture.key) {
        scan.longestGopByKey = std::max(scan.longestGopByKey, scan.keyRun);
        scan.keyRun = 0;
    }
    ++scan.gopRun;
    ++scan.keyRun;
    scan.fields += picture.fields;
    if (!engine.mpegVideo) scan.presentation.push_back(packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts);
    pictures.push_back(picture);
    if (pictures.size() % kProgressPictures == 0 &&
        !ReportProgress(record, static_cast<unsigned>(pictures.size())))
        return MPEGIN_STOPPED;
    if (record.quickOpen != 0 && pictures.size() >= static_cast<std::size_t>(kQuickPictures)) return kPacketQuickEnd;
    return MPEGIN_OK;
}

// Hands our program-stream reader's packets to the index.
class PacketTaker final : public PsVideoSink {
public:
    PacketTaker(MpegInputEngine& engine, const MpegStreamRecord& record, ScanState& scan)
        : m_engine(engine), m_record(record), m_scan(scan) {}
    int Packet(const PsVideoPacket& packet) override {
        if (packet.size > static_cast<std::size_t>(INT32_MAX)) return PS_SCAN_DECLINED;
        if (++m_packets % kProgressPackets == 0 &&
            !ReportProgress(m_record, static_cast<unsigned>(m_engine.pictures.size())))
            return MPEGIN_STOPPED;
        ScanPacket view;
        view.data = packet.data;
        view.size = static_cast<int>(packet.size);
        view.position = packet.position;
        view.dts = view.pts = packet.timestamp;
        view.timed = packet.timed;
        const int taken = TakePacket(m_engine, m_record, m_scan, view);
        return taken == kPacketUntimed ? PS_SCAN_DECLINED : taken;
    }

private:
    MpegInputEngine& m_engine;
    const MpegStreamRecord& m_record;
    ScanState& m_scan;
    unsigned m_packets = 0;
};

}  // namespace

void MpegInputEngine::CloseSession() {
    m_session.reset();
    m_decoding = false;
    m_drained = false;
}

int MpegInputEngine::OpenSession(const MpegStreamRecord& record, bool withDecoder) {
    if (!m_session) {
        auto session = std::make_unique<Session>();
        session->source = MpegByteSource::Open(record);
        if (!session->source) return MPEGIN_OPEN_ERROR;
        session->io = session->source->MakeIoContext();
        session->packet.reset(av_packet_alloc());
        session->frame.reset(av_frame_alloc());
        AVFormatContext* format = avformat_alloc_context();
        if (!session->io || !session->packet || !session->frame || format == nullptr) {
            avformat_free_context(format);
            return MPEGIN_OPEN_ERROR;
        }
        format->pb = session->io.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The path goes along only so the demuxer may weigh the extension.
        if (avformat_open_input(&format, record.fileName.c_str(), nullptr, nullptr) < 0)
            return MPEGIN_OPEN_ERROR;  // the library freed the context
        session->format.reset(format);
        if (avformat_find_stream_info(format, nullptr) < 0) return MPEGIN_OPEN_ERROR;
        session->videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        m_session = std::move(session);
    }
    if (!withDecoder || m_session->codec) return MPEGIN_OK;
    if (m_session->videoStream < 0) return MPEGIN_NO_VIDEO;
    AVFormatContext* format = m_session->format.get();
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != m_session->videoStream) format->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* par = format->streams[m_session->videoStream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (decoder == nullptr) return MPEGIN_OPEN_ERROR;
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) return MPEGIN_OPEN_ERROR;
    codec->thread_count = SliceThreadsFor(par->width, par->height);
    codec->thread_type = FF_THREAD_SLICE;  // frame threads would delay every picture
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return MPEGIN_OPEN_ERROR;
    m_session->codec = std::move(codec);
    return MPEGIN_OK;
}

int MpegInputEngine::ReadVideoPacket() {
    for (;;) {
        av_packet_unref(m_session->packet.get());
        const int result = av_read_frame(m_session->format.get(), m_session->packet.get());
        if (result < 0) return result == AVERROR_EOF ? AVERROR_EOF : result;
        if (m_session->packet->stream_index == m_session->videoStream) return 0;
    }
}

void MpegInputEngine::EndObserver(const MpegStreamRecord& record, bool whole) {
    if (record.byteObserver != nullptr && !m_observerEnded) {
        m_observerEnded = true;
        record.byteObserver->End(whole);
    }
}

int MpegInputEngine::Open(MpegStreamRecord& record) {
    m_observerEnded = false;
    // The observer hears the end however the open ends, a throw (no memory) included: a
    // caller may be waiting on another thread for it.
    struct EndGuard {
        MpegInputEngine& engine;
        const MpegStreamRecord& record;
        ~EndGuard() {
            try {
                engine.EndObserver(record, false);
            } catch (...) {
            }
        }
    } guard{*this, record};
    return OpenAndScan(record);
}

int MpegInputEngine::OpenAndScan(MpegStreamRecord& record) {
    CloseSession();
    pictures.clear();
    displayToDecode.clear();
    indexed = false;
    static_cast<MpegStreamInfo&>(record) = MpegStreamInfo{};
    record.mpeg2 = 0;

    // The pack header tells an MPEG-1 system stream from an MPEG-2 program
    // stream; the demuxer treats both alike.
    {
        auto probe = MpegByteSource::Open(record);
        if (!probe) return MPEGIN_OPEN_ERROR;
        std::vector<uint8_t> prefix(kPrefixSize);
        const int got = probe->Read(prefix.data(), kPrefixSize);
        m_packVersion = PackVersion(prefix.data(), std::max(got, 0));
    }
    const int opened = OpenSession(record, false);
    if (opened != MPEGIN_OK) return opened;
    return Scan(record);
}

int MpegInputEngine::Scan(MpegStreamRecord& record) {
    AVFormatContext* format = m_session->format.get();
    const char* name = format->iformat->name;
    const bool elementary = std::strcmp(name, "mpegvideo") == 0;
    const bool programStream = std::strcmp(name, "mpeg") == 0 || std::strcmp(name, "vob") == 0;

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        record.hasAudio = 1;
        switch (par->codec_id) {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3: ++record.mpegAudioStreams; break;
        case AV_CODEC_ID_AC3: ++record.ac3AudioStreams; break;
        case AV_CODEC_ID_PCM_DVD:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S24LE: ++record.pcmAudioStreams; break;
        default: break;
        }
    }
    const int video = m_session->videoStream;
    record.streamType = elementary ? 0 : (programStream && m_packVersion == 2 ? 2 : 1);
    if (video < 0) {
        record.streamKind = 5;
        return MPEGIN_OK;
    }
    // Later reads come back to this stream only.
    AVStream* stream = format->streams[video];
    const AVCodecParameters* par = stream->codecpar;
    mpegVideo = IsMpegVideoCodec(par->codec_id);
    seekMode = (mpegVideo && (elementary || programStream)) ? SEEK_BY_BYTE : SEEK_BY_TIME;
    record.streamKind = mpegVideo ? ((elementary || programStream) ? 0 : 2) : 3;
    record.width = par->width;
    record.height = par->height;
    record.mpeg2 = par->codec_id == AV_CODEC_ID_MPEG2VIDEO ? 1 : 0;
    record.aspectCode = AspectCodeOf(*par);
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    record.frameRate = (rate.num > 0 && rate.den > 0) ? av_q2d(rate) : 0.0;

    // The index needs the picture packets only: the demuxer skips the payloads of the
    // other streams instead of parsing them (their counts were taken above, and decoding
    // discards them too).
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != video) format->streams[i]->discard = AVDISCARD_ALL;

    const bool quick = record.quickOpen != 0;
    ScanState scan;
    bool reachedEnd = false;
    bool scanned = false;
    fastIndexed = false;
    // A whole MPEG program stream from a file goes through our own reader, which gives
    // the demuxer's packets in one quick pass; where it gives way, the demuxer reads.
    if (!quick && mpegVideo && programStream && std::strcmp(name, "mpeg") == 0 && record.useFileCallbacks == 0 &&
        stream->id >= 0x1E0 && stream->id <= 0x1EF && GetPsIndexMode() == PsIndexMode::Auto) {
        PacketTaker taker(*this, record, scan);
        const int result = ScanProgramStreamVideo(record.fileName, stream->id, taker, record.byteObserver);
        EndObserver(record, result == 0);
        if (result == MPEGIN_STOPPED || result == MPEGIN_OPEN_ERROR) return result;
        // Without a bit rate in the first sequence header the record takes the demuxer's
        // figure, which its parser revises while it reads: only its own pass gives that.
        if (result == 0 && SequenceBitRate(scan) > 0.0) {
            scanned = true;
            reachedEnd = true;
            fastIndexed = true;
        } else {
            pictures.clear();
            scan = ScanState{};
        }
    }
    AVPacket* packet = m_session->packet.get();
    for (unsigned packetsRead = 0; !scanned;) {
        av_packet_unref(packet);
        const int result = av_read_frame(format, packet);
        if (result < 0) {
            // A damaged or cut-off tail ends the scan like the end of the file.
            reachedEnd = true;
            break;
        }
        if (++packetsRead % kProgressPackets == 0 &&
            !ReportProgress(record, static_cast<unsigned>(pictures.size())))
            return MPEGIN_STOPPED;
        if (packet->stream_index != video) continue;
        ScanPacket view;
        view.data = packet->data;
        view.size = packet->size;
        view.position = packet->pos;
        view.dts = packet->dts;
        view.pts = packet->pts;
        view.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int taken = TakePacket(*this, record, scan, view);
        if (taken == kPacketQuickEnd) break;
        if (taken != MPEGIN_OK) return taken;
    }
    av_packet_unref(packet);
    if (!ReportProgress(record, static_cast<unsigned>(pictures.size()))) return MPEGIN_STOPPED;

    const int count = static_cast<int>(pictures.size());
    record.hasVideo = count > 0 ? 1 : 0;
    // Where the picture's format changes part way, only the pictures before the change are
    // used (two videos joined end to end): groups of pictures legal in the second video's
    // system, or repeated fields of its pulldown, say nothing about the video the disc gets.
    // A quick open that meets the change judges the same part the whole index does.
    const bool changes = scan.changeAt > 0 && scan.changeAt < count;
    if (changes)
        record.longestGop = scan.usedSawGop ? scan.usedLongestGopByHeader : scan.usedLongestGopByKey;
    else
        record.longestGop = scan.sawGop ? std::max(scan.longestGopByHeader, scan.gopRun)
                                        : std::max(scan.longestGopByKey, scan.keyRun);
    record.hasGopHeader = (changes ? scan.usedSawGop : scan.sawGop) ? 1 : 0;
    if (scan.sawSequence) {
        const MpegSequenceHeader& s = scan.sequence;
        record.bitRate = SequenceBitRate(scan);
        record.hasSequenceHeader = 1;
        record.width = s.width;
        record.height = s.height;
        record.aspectCode = s.aspectCode;
        record.vbvSize = s.vbvSize;
        record.mpeg2 = s.hasExtension ? 1 : 0;
        if (s.FrameRate() > 0.0) record.frameRate = s.FrameRate();
    }
    if (record.bitRate <= 0.0)
        record.bitRate = static_cast<double>(par->bit_rate > 0 ? par->bit_rate : format->bit_rate);
    record.playbackFrameRate = record.frameRate;
    if (mpegVideo && changes && scan.usedFields > 0)
        record.playbackFrameRate = record.frameRate * 2.0 * scan.changeAt / static_cast<double>(scan.usedFields);
    else if (mpegVideo && scan.fields > 0 && count > 0)
        record.playbackFrameRate = record.frameRate * 2.0 * count / static_cast<double>(scan.fields);

    // Display order. MPEG B pictures show at once; every other picture shows
    // when the next non-B picture arrives. Other codecs go by time stamp.
    if (mpegVideo) {
        int next = 0;
        int pending = -1;
        for (int i = 0; i < count; ++i) {
            if (pictures[i].type == PICTURE_B) {
                pictures.Edit(i).displayIndex = next++;
            } else {
                if (pending >= 0) pictures.Edit(pending).displayIndex = next++;
                pending = i;
            }
        }
        if (pending >= 0) pictures.Edit(pending).displayIndex = next++;
    } else {
        std::vector<int32_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        const bool timed = std::all_of(scan.presentation.begin(), scan.presentation.end(),
                                       [](int64_t t) { return t != AV_NOPTS_VALUE; });
        if (timed)
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
                return scan.presentation[a] < scan.presentation[b];
            });
        // Through a plain list first: the index is written in order, not at random.
        std::vector<int32_t> display(count);
        for (int i = 0; i < count; ++i) display[order[i]] = i;
        for (int i = 0; i < count; ++i) pictures.Edit(i).displayIndex = display[i];
    }

    if (!quick || reachedEnd) {
        indexed = BuildDisplayMap();
        record.pictureCount = count;
        record.indexableCount = indexed ? count : 0;
        record.damagedPictures = indexed ? DamagedTail(record) : 0;
        if (indexed && scan.changeAt > 0 && scan.changeAt < count) {
            record.formatChangeAt = FirstShownFrom(scan.changeAt);
            record.changedWidth = scan.changed.width;
            record.changedHeight = scan.changed.height;
            record.changedAspectCode = scan.changed.aspectCode;
            record.changedFrameRate = scan.changed.FrameRate();
            record.changedPictures = UnusedFromChange(record, scan.changeAt);
        }
        return MPEGIN_OK;
    }
    // A quick open estimates the count from the container.
    pictures.clear();
    displayToDecode.clear();
    int64_t estimate = stream->nb_frames;
    if (estimate <= 0) {
        double seconds = 0.0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        estimate = std::llround(seconds * record.playbackFrameRate);
    }
    record.pictureCount = static_cast<int32_t>(std::clamp<int64_t>(estimate, count, kMaxIndexPictures));
    return MPEGIN_OK;
}

bool MpegInputEngine::BuildDisplayMap() {
    const int count = static_cast<int>(pictures.size());
    displayToDecode.clear();
    for (int i = 0; i < count; ++i) displayToDecode.push_back(-1);
    for (int i = 0; i < count; ++i) {
        const int display = pictures[i].displayIndex;
        if (display < 0 || display >= count || displayToDecode[display] >= 0) {
            displayToDecode.clear();
            return false;
        }
        displayToDecode.Set(display, i);
    }
    if (pictures.Failed() || displayToDecode.Failed()) {
        displayToDecode.clear();
        return false;
    }
    return true;
}

}  // namespace tq::mpeg
