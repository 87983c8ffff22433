#pragma once
// One job for the MPEG libraries. As a multiplex job it collects a video
// elementary stream, up to eight audio and up to eight subpicture stream files
// and multiplexes them into one DVD program stream file, giving each stream its
// DVD stream id. As an audio encoder it feeds 16-bit PCM to the MPEG audio
// encoder, which writes an MPEG-1 Layer II file.
//
// Paths are UTF-8. An audio encoder still open when the job goes was never
// finished (its owner closes a whole one with CloseAudioEncoder): the job
// ends it as stopped and its file goes, never left under its name.

#include "platform/mpeg/MpegOutputStream.h"
#include "platform/mpeg/mux/MpegMux.h"

#include <cstdint>
#include <string>
#include <vector>

class VarnelEncodeProgress;
struct MpegAudioEncoder;

class CMuxSession {
public:
    static constexpr int MAX_STREAMS = 8;

    /// A subtitle the multiplex could not keep with the part of the video
    /// that shows it (the rate had no room there): it went out earlier, so a
    /// player starting at its chapter does not show it.
    struct EarlySubtitle {
        int stream = 0;       ///< 0-based, in the order AddSubpicture took the streams
        double start = 0;     ///< seconds from the first picture
    };

    /// What held up a unit that came too late for its decoder, failing the
    /// run.
    enum LateReason { LATE_NONE = 0, LATE_RATE, LATE_SUBTITLE_BUFFER, LATE_SUBTITLE_VOBU };
    struct LateUnit {
        LateReason reason = LATE_NONE;
        int stream = -1; ///< the subtitle reasons: 0-based, in the order AddSubpicture took the streams
        double time = 0; ///< seconds from the first picture: the subtitle's start, else when the unit was due
    };

    /// Audio codings.
    enum AudioType { AUDIO_UNSPECIFIED = 0, AUDIO_LPCM = 1, AUDIO_AC3 = 2, AUDIO_MPEG = 3, AUDIO_DTS = 4 };

    /// An empty job; also empties this thread's library message buffer.
    CMuxSession();
    ~CMuxSession() { CloseAudio(true); }
    CMuxSession(const CMuxSession&) = delete;
    CMuxSession& operator=(const CMuxSession&) = delete;

    /// The video stream (null: none) and whether it is a still menu.
    void SetVideo(const char* path, bool still);
    /// False for a type outside 0..4 or a ninth stream; nothing changes then.
    /// `startTicks`: where the stream starts against the first picture, in 90
    /// kHz ticks; the sound before the picture (a negative start) is left out
    /// a frame at a time, and every frame kept plays at its own time.
    /// `breaks`: where the sound plays after each break of its source's clock
    /// (MpegMuxAddTimedStream's points).
    bool AddAudio(const char* path, int type, std::int64_t startTicks = 0,
                  const std::vector<MpegMuxTimePoint>& breaks = {});
    /// False for a ninth stream. `timed`: units carry their start time (subtitles).
    bool AddSubpicture(const char* path, bool timed);

    /// Multiplexes the streams into one DVD program stream file at `output`
    /// (its VOBU pointers filled when it is closed); `progress` may stop it.
    /// 0, VARNEL_MUX_VIDEO_UNSPECIFIED, VARNEL_NULL_PTR, VARNEL_MUX_ERROR (the
    /// multiplexer's reason in VarnelGetLastMessage), VARNEL_USER_INTERRUPT,
    /// VARNEL_WRITE_FILE_FAILURE when the finished file could not be completed.
    int Run(const char* output, VarnelEncodeProgress* progress);
    /// The subtitles the last successful Run sent early, by start time.
    const std::vector<EarlySubtitle>& GetEarlySubtitles() const { return m_early; }
    /// Why the last Run failed with VARNEL_MUX_ERROR, where a late unit was the cause.
    const LateUnit& GetLateUnit() const { return m_late; }

    /// Opens the audio encoder on a new file at `path`: stereo 224 kbit/s, or
    /// single channel 128 kbit/s when `stereo` is false; 48 kHz input. 0,
    /// VARNEL_NULL_PTR, VARNEL_OUT_OF_MEMORY when the encoder or the file
    /// cannot be made, VARNEL_MUX_ERROR when attaching fails.
    int OpenAudioEncoder(const char* path, bool stereo, int unused = 0);
    /// Feeds little-endian 16-bit PCM in blocks of at most 4096 bytes. 0,
    /// VARNEL_ENC_AUDIO_NOINIT when nothing is open, VARNEL_OUT_OF_MEMORY when
    /// the encoder fails (it is closed then). A count of 0 or less does nothing.
    int EncodeAudio(const void* data, int count);
    /// Finishes and frees the encoder, then closes the file. 0, or
    /// VARNEL_WRITE_FILE_FAILURE when the last frames or the file could not be
    /// written. Nothing open: 0.
    int CloseAudioEncoder();

    const std::string& GetVideo() const { return m_video; }
    int GetAudioCount() const { return m_audioCount; }
    int GetSubpictureCount() const { return m_subpictureCount; }

private:
    /// Frees the encoder and closes the file; `discard` drops an unfinished file.
    int CloseAudio(bool discard);

    std::string m_video;
    std::string m_audio[MAX_STREAMS];
    std::string m_subpictures[MAX_STREAMS];
    bool m_still = false;
    bool m_timed[MAX_STREAMS] = {};
    int m_audioType[MAX_STREAMS] = {};
    std::int64_t m_audioStart[MAX_STREAMS] = {};
    std::vector<MpegMuxTimePoint> m_audioBreaks[MAX_STREAMS];
    int m_audioCount = 0;
    int m_subpictureCount = 0;
    std::vector<EarlySubtitle> m_early;
    LateUnit m_late;
    MpegAudioEncoder* m_encoder = nullptr;
    MpegOutputStream* m_output = nullptr;
};
