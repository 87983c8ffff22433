#pragma once
// The elementary streams a multiplex takes, read into lists of access units
// with their positions, sizes and time stamps. Internal to the multiplexer.
//
// Times are in 27 MHz ticks from the first video picture's presentation. A
// stream's bytes are read in order through ReadNext; the video stream may carry
// copies of its sequence header in front of GOPs that lack one.

#include "platform/mpeg/SpillTable.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tq::mpeg::mux {

inline constexpr std::int64_t kTicksPerSecond = 27000000;

enum class InputKind { Video, MpegAudio, Ac3, Dts, Lpcm, Subpicture };

struct AccessUnit {
    std::int64_t pos = 0;   ///< first byte in the stream's own byte order
    std::int64_t size = 0;
    std::int64_t stamp = 0; ///< the position of the byte that carries the time stamp (video: the picture start code)
    std::int64_t pts = 0;
    std::int64_t dts = 0;
    std::int64_t duration = 0;
    std::uint8_t type = 0;  ///< video: 1 I, 2 P, 3 B
};

/// One GOP of the video: a VOBU of the multiplex.
struct VideoGop {
    std::int64_t start = 0; ///< byte range in the video's byte order
    std::int64_t end = 0;
    std::size_t firstUnit = 0;
    std::size_t unitCount = 0;
    std::int64_t startPts = 0; ///< first picture shown
    std::int64_t endPts = 0;   ///< end of the last picture shown
    bool sequenceEnd = false;
    int referenceCount = 0;
    std::int64_t referenceEnds[3] = {0, 0, 0}; ///< ends of the first three I/P pictures
};

/// A stretch of the stream's bytes: from the file, or a copied sequence header.
struct Segment {
    std::int64_t start = 0; ///< in the stream's byte order
    std::int64_t fileOffset = -1; ///< -1: the bytes of header `header`
    std::int64_t length = 0;
    int header = -1;
};

class InputStream {
public:
    InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    ~InputStream();

    /// Opens the file and reads what the stream holds. False with a message in `error`.
    bool Load(const std::string& path, InputKind kind, bool timed, std::string& error);
    /// Finds the coding of an audio file from its first bytes; false when unknown.
    static bool ProbeAudio(const std::string& path, InputKind& kind);

    /// Sets the first video picture's presentation time (all times shift with it).
    void Shift(std::int64_t ticks);

    /// Copies n bytes from `pos` of the stream's byte order; false on a read
    /// failure. Reading in order costs no seeks.
    bool Read(std::int64_t pos, std::uint8_t* out, std::int64_t n);

    InputKind kind = InputKind::Video;
    bool timed = false;
    /// Audio, set before Load: where the stream's first sample is shown
    /// against the first picture. Frames that would start before it are
    /// left out (their bytes too); the rest keep their time exactly.
    std::int64_t start = 0;
    /// Audio, set before Load: where the sound plays after each break of its
    /// source's clock, by offset in the file's sound. No frame overlaps the
    /// one before: one that would start before it ends is left out.
    struct Break {
        std::int64_t offset = 0; ///< the first frame starting here or after
        std::int64_t time = 0;   ///< plays here (27 MHz from the first picture)
    };
    std::vector<Break> breaks;
    std::string path;
    /// True when the unit tables lost a block (their temporary file failed).
    bool TablesFailed() const { return units.Failed() || gops.Failed(); }

    SpillTable<AccessUnit> units;
    SpillTable<VideoGop> gops;
    std::int64_t totalBytes = 0;
    std::int64_t fieldTicks = 0; ///< video: one field
    int frameRateCode = 0;
    bool mpeg2 = false;
    // LPCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int groupBytes = 0; ///< output bytes of one sample group; packets carry whole groups
    int samplesPerGroup = 1;
    int inGroupBytes = 0;
    std::int64_t dataOffset = 0;

private:
    bool LoadVideo(std::string& error);
    bool LoadFramed(std::string& error);
    bool LoadWave(std::string& error);
    bool LoadSubpictures(std::string& error);
    bool ReadFile(std::int64_t offset, std::uint8_t* out, std::int64_t n);
    // Converts `groups` LPCM groups from the file's group `fileGroup` on.
    bool ReadGroups(std::int64_t fileGroup, std::int64_t groups, std::uint8_t* out);

    std::vector<char> m_ioBuffer; // outlives the file: the file is closed first
    std::FILE* m_file = nullptr;
    const std::uint8_t* m_map = nullptr; // the whole file, when it could be mapped
    std::size_t m_mapReleased = 0;       // mapped bytes before this were given back
    std::int64_t m_fileSize = 0;
    // Adds a stretch of file bytes, joining it to the stretch before when they meet.
    void AddFileSegment(std::int64_t start, std::int64_t fileOffset, std::int64_t length);

    std::vector<Segment> m_segments;
    std::vector<std::vector<std::uint8_t>> m_headers; // the distinct copied sequence headers
    std::size_t m_segment = 0;
    std::int64_t m_filePos = -1;
    std::vector<std::uint8_t> m_convert;
    // LPCM: runs of the groups kept, as (first group in the stream's byte
    // order, the same group in the file), by the first.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_lpcmRuns;
};

} // namespace tq::mpeg::mux
