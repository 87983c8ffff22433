#pragma once
// What the file source finds out about a file before anything is connected:
// the container (by FFmpeg's reading of its content, not its name), whether it
// holds video, and the coding, rate and length of its first audio stream.

#include "platform/mfc/WinTypes.h"

#include <string>

struct AVFormatContext;

namespace tq::dshow {

enum class Container { Unknown, Wave, Ac3File, ProgramStream, MpegAudioFile };

enum class AudioCoding { None, MpegAudio, Ac3, DvdLpcm, Pcm, Other };

struct ProbeInfo {
    bool opened = false;
    Container container = Container::Unknown;
    bool hasVideo = false;
    int audioIndex = -1;      // FFmpeg's index of the first audio stream
    AudioCoding coding = AudioCoding::None;
    int rate = 0;             // Hz
    int channels = 0;
    LONGLONG duration = 0;    // 100-ns units; 0 when unknown
};

/// Opens a file for reading with FFmpeg, as the probe and the playback do:
/// only the four containers the filters take are tried, and no single
/// allocation FFmpeg makes may exceed 256 MiB (a damaged WAVE file's tag
/// sizes otherwise ask for gigabytes). True with `*context` set on success.
bool OpenMediaFile(const std::string& path, AVFormatContext** context);

/// Reads the file's header (and, for program streams, enough packets to find
/// their streams). A file that cannot be read gives opened = false.
ProbeInfo ProbeFile(const std::string& path);

} // namespace tq::dshow
