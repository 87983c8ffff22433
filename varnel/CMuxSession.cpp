/*
 * Collects stream paths for a multiplex and runs it in one call, and separately pushes PCM through
 * an encoder into a file. SetVideo, AddAudio and AddSubpicture only store their arguments; Run
 * turns them into library records, video first, then audio, then subpictures, so a file that
 * cannot be used shows up no earlier than Run. The encoder half keeps its own two pointers,
 * m_encoder and m_output, between calls, and each way of ending it goes through CloseAudio.
 */
#include "varnel/CMuxSession.h"

#include "varnel/BufferedFileSink.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"

#include <algorithm>

CMuxSession::CMuxSession()
{
    VarnelClearLastMessage();
}

void CMuxSession::SetVideo(const char* path, bool still)
{
    // A null path is stored as an empty string, which Run answers with
    // VARNEL_MUX_VIDEO_UNSPECIFIED.
    m_video = path != nullptr ? path : "";
    m_still = still;
}

bool CMuxSession::AddAudio(const char* path, int type, std::int64_t startTicks,
                           const std::vector<MpegMuxTimePoint>& breaks)
{
    // Only the five codings have stream ids; anything else would reuse the
    // ids of the stream before it and put two streams under one id.
    if (type < AUDIO_UNSPECIFIED || type > AUDIO_DTS || m_audioCount >= MAX_STREAMS)
        return false;
    // The audio arrays run in parallel: one index ties type, start, breaks and path together, and
    // Run builds the stream's id from that same index, so the order of the calls decides the ids.
    m_audioType[m_audioCount] = type;
    m_audioStart[m_audioCount] = startTicks;
    m_audioBreaks[m_audioCount] = breaks;
    m_audio[m_audioCount] = path != nullptr ? path : "";
    ++m_audioCount;
    return true;
}

bool CMuxSession::AddSubpicture(const char* path, bool timed)
{
    if (m_subpictureCount >= MAX_STREAMS)
        return false;
    m_timed[m_subpictureCount] = timed;
    m_subpictures[m_subpictureCount] = path != nullptr ? path : "";
    ++m_subpictureCount;
    return true;
}

namespace {

void PutKind(std::uint8_t* record, std::uint32_t kind)
{
    // Writes the lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        record[kMuxRecordKind + i] = static_cast<std::uint8_t>(kind >> (8 * i));
}

// Resets the thread's progress target however the run ends.
class ProgressScope {
public:
    // Keeps the target that was set before, so the destructor puts that one back rather than
    // clearing it. A copy would restore it a second time, hence the deleted copy operations.
    explicit ProgressScope(VarnelEncodeProgress* progress) : m_old(VarnelSetProgressTarget(progress)) {}
    ~ProgressScope() { VarnelSetProgressTarget(m_old); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    VarnelEncodeProgress* m_old;
};

} // namespace

int CMuxSession::Run(const char* output, VarnelEncodeProgress* progress)
{
    // Cleared ahead of the early returns, so a run that fails at once does not show the results of
    // the one before.
    m_early.clear();
    m_late = LateUnit{};
    if (m_video.empty())
        return VARNEL_MUX_VIDEO_UNSPECIFIED;
    if (output == nullptr)
        return VARNEL_NULL_PTR;
    // The multiplexer opens its output through the buffered file sink.
    MpegSetOutputStreamFactory(BufferedFileSink::Create);
    const VarnelMpegCalls& library = VarnelMpegLibrary();
    MuxSettings settings;
    library.muxDefaults(&settings, kMuxProfileDvd);
    settings.splitSize = 0;
    MpegMux* mux = library.muxCreate(VarnelGetCallback, &settings);
    if (mux == nullptr)
        return VARNEL_OUT_OF_MEMORY;
    // Lives until Run returns, so muxRun, muxEnd and muxFree all work with this progress target in
    // place.
    ProgressScope scope(progress);
    int rc = VARNEL_OK;
    bool stopped = false;
    const auto add = [&](const std::string& path, int id, int subId, std::uint32_t kind, std::int64_t start = 0,
                         const std::vector<MpegMuxTimePoint>& breaks = {}) {
        std::uint8_t record[kMuxStreamRecordSize] = {};
        record[kMuxRecordId] = static_cast<std::uint8_t>(id);
        record[kMuxRecordSubId] = static_cast<std::uint8_t>(subId);
        PutKind(record, kind);
        // The cast to unsigned keeps the two's complement bits of a negative start: -90000 is
        // stored as 70 A0 FE FF FF FF FF FF.
        for (int i = 0; i < 8; ++i) // the audio's start, little-endian
            record[kMuxRecordStart + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(start) >> (8 * i));
        const int added = breaks.empty() ? library.muxAddStream(mux, record, path.c_str(), 0)
                                         : library.muxAddTimedStream(mux, record, path.c_str(), breaks.data(),
                                                                     static_cast<int>(breaks.size()));
        return added == MPEGMUX_ERROR ? VARNEL_MUX_ERROR : VARNEL_OK;
    };
    if (library.muxSetOutput(mux, 0, output) == MPEGMUX_ERROR)
        rc = VARNEL_MUX_ERROR;
    if (rc == VARNEL_OK)
        rc = add(m_video, 0, 0, m_still ? MPEGMUX_KIND_STILL_VIDEO : MPEGMUX_KIND_VIDEO);
    // The test of rc stops at the first stream that is refused; control then still reaches muxEnd
    // and muxFree below.
    for (int n = 0; n < m_audioCount && rc == VARNEL_OK; ++n) {
        int id = 0, subId = 0;
        // The number added is the position among all audio streams, not among those of one coding:
        // AC3, MPEG, DTS in that order get 0x80, 0xC1 and 0x8A. With at most eight streams the
        // sub-stream ranges 0x80-0x87, 0x88-0x8F and 0xA0-0xA7 cannot meet.
        switch (m_audioType[n]) {
        case AUDIO_LPCM: id = 0xBD, subId = 0xA0 + n; break;
        case AUDIO_AC3: id = 0xBD, subId = 0x80 + n; break;
        case AUDIO_MPEG: id = 0xC0 + n; break;
        case AUDIO_DTS: id = 0xBD, subId = 0x88 + n; break;
        default: break;
        }
        rc = add(m_audio[n], id, subId, MPEGMUX_KIND_AUDIO, m_audioStart[n], m_audioBreaks[n]);
    }
    for (int n = 0; n < m_subpictureCount && rc == VARNEL_OK; ++n)
        rc = add(m_subpictures[n], 0xBD, 0x20 + n, m_timed[n] ? MPEGMUX_KIND_TIMED_SUBPICTURE : MPEGMUX_KIND_SUBPICTURE);
    if (rc == VARNEL_OK) {
        const int result = library.muxRun(mux);
        if (result == MPEGMUX_STOPPED) {
            rc = VARNEL_USER_INTERRUPT;
            stopped = true;
        } else if (result != MPEGMUX_OK) {
            rc = VARNEL_MUX_ERROR;
            // The reason is range-checked before it is cast to LateReason, so m_late keeps its
            // defaults for any other value. Times are 90 kHz ticks: 450000 becomes 5.0 seconds.
            MpegMuxLateUnit late;
            if (library.muxLateUnit != nullptr && library.muxLateUnit(mux, &late) == MPEGMUX_OK &&
                late.reason >= MPEGMUX_LATE_RATE && late.reason <= MPEGMUX_LATE_SUBTITLE_VOBU) {
                // Subpicture stream n is the n-th the job added (sub-stream 0x20 + n).
                m_late = {static_cast<LateReason>(late.reason), late.stream, static_cast<double>(late.time) / 90000.0};
            }
        }
    }
    if (rc == VARNEL_OK && library.muxEarlyUnits != nullptr) {
        // The first call, with no buffer, asks how many units there are; the second fetches them.
        // Negative answers count as zero, and the list is cut to the smaller number so no unfilled
        // entry is read: a total of 5 and a count of 3 keep 3.
        const int total = library.muxEarlyUnits(mux, nullptr, 0);
        std::vector<MpegMuxEarlyUnit> units(static_cast<std::size_t>(std::max(total, 0)));
        const int count = library.muxEarlyUnits(mux, units.data(), static_cast<int>(units.size()));
        units.resize(std::min(units.size(), static_cast<std::size_t>(std::max(count, 0))));
        for (const MpegMuxEarlyUnit& unit : units)
            m_early.push_back({unit.stream, static_cast<double>(unit.start) / 90000.0});
    }
    // Ending the run closes the file and fills its pointers; a failure there
    // leaves an incomplete file and must not read as success.
    if (library.muxEnd(mux, stopped ? 1 : 0) != MPEGMUX_OK && rc == VARNEL_OK)
        rc = VARNEL_WRITE_FILE_FAILURE;
    // Freed only after muxEnd, which still needs the object. An error found earlier stays in rc
    // even when ending fails too.
    library.muxFree(mux);
    return rc;
}

int CMuxSession::OpenAudioEncoder(const char* path, bool stereo, int /*unused*/)
{
    if (path == nullptr)
        return VARNEL_NULL_PTR;
    const VarnelMpegCalls& library = VarnelMpegLibrary();
    AudioEncoderSettings settings;
    library.audioDefaults(&settings, kAudioEncoderProfileDvd);
    if (!stereo)
        settings.mode = 3;
    m_encoder = library.audioCreate(VarnelGetCallback, &settings, 0, -1, 48000);
    if (m_encoder == nullptr) {
        CloseAudio(true);
        return VARNEL_OUT_OF_MEMORY;
    }
    // The stream is kept in the member before it is attached, so CloseAudio can release both
    // objects if attaching fails.
    m_output = BufferedFileSink::Create(path, 4096, nullptr);
    if (m_output == nullptr) {
        CloseAudio(true);
        return VARNEL_OUT_OF_MEMORY;
    }
    if (library.audioAttach(m_encoder, m_output) != 0) {
        CloseAudio(true);
        return VARNEL_MUX_ERROR;
    }
    return VARNEL_OK;
}

int CMuxSession::EncodeAudio(const void* data, int count)
{
    if (m_encoder == nullptr || m_output == nullptr)
        return VARNEL_ENC_AUDIO_NOINIT;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // `count` is in bytes, not samples: if kAudioEncoderMaxBlock is 4096, 10000 bytes go out as
    // 4096, 4096 and 1808.
    for (int done = 0; done < count;) {
        const int block = std::min(count - done, kAudioEncoderMaxBlock);
        if (VarnelMpegLibrary().audioEncode(m_encoder, bytes + done, block) != 0) {
            CloseAudio(true); // the file would lack the failed block
            return VARNEL_OUT_OF_MEMORY;
        }
        done += block;
    }
    return VARNEL_OK;
}

int CMuxSession::CloseAudioEncoder()
{
    return CloseAudio(false);
}

// The encoder is finished before the file is closed because its last frames still go to that file.
// Each pointer is null once released, so a second call, such as the destructor's after
// CloseAudioEncoder, does nothing and returns VARNEL_OK.
int CMuxSession::CloseAudio(bool discard)
{
    const VarnelMpegCalls& library = VarnelMpegLibrary();
    int status = VARNEL_OK;
    if (m_encoder != nullptr) {
        // With no file to write to there is nothing to finish.
        if (!discard && m_output != nullptr && library.audioFinish(m_encoder, 0) != 0)
            status = VARNEL_WRITE_FILE_FAILURE;
        library.audioFree(m_encoder);
        m_encoder = nullptr;
    }
    if (m_output != nullptr) {
        // A file whose last frames could not be coded is unfinished too.
        if (BufferedFileSink::Close(m_output, discard || status != VARNEL_OK ? 1 : 0) != VARNEL_OK)
            status = VARNEL_WRITE_FILE_FAILURE;
    }
    return status;
}
