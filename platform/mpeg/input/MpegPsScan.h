#pragma once
// The index's own reader of MPEG-1 system and MPEG-2 program streams: one pass through
// the file in large blocks, start codes found with memchr, only pack and PES headers and
// the video headers that cut pictures read. It hands out the picture packets of one video
// stream exactly as the FFmpeg demuxer and its MPEG video parser give them to the index
// (same bytes, same positions, same decode time stamps), so an index made either way has
// the same bytes. Where a stream leaves the ground on which that is certain (damaged
// packet headers, pictures without time stamps, stream maps, time stamps near a wrap...),
// the scan declines and the caller takes the demuxer's way. Folder-private.

#include "platform/mpeg/input/MpegInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tq::mpeg {

/// One picture packet as the demuxer's parser cuts it.
struct PsVideoPacket {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    int64_t position = -1;     ///< position the demuxer gives the packet (-1: none)
    int64_t timestamp = 0;     ///< the demuxer's decode time stamp, when `timed`
    bool timed = false;        ///< false: the demuxer would make the time stamp up itself
};

class PsVideoSink {
public:
    virtual ~PsVideoSink() = default;
    /// 0 goes on; any other value ends the scan, which returns it.
    virtual int Packet(const PsVideoPacket& packet) = 0;
};

/// The scan gave way: the caller must read the stream through the demuxer.
inline constexpr int PS_SCAN_DECLINED = -1;

/// Reads the program stream at `path` and hands the packets of the video stream with PES
/// stream id `streamId` (0xE0-0xEF) to `sink`. 0 at the end of the file, PS_SCAN_DECLINED,
/// or the sink's value. A sink that saw packets of a declined scan must forget them.
/// `observer` (may be null) is shown every byte read, once and in order from the start;
/// after a result of 0 it has seen the whole file.
int ScanProgramStreamVideo(const std::string& path, int streamId, PsVideoSink& sink,
                           MpegByteObserver* observer = nullptr);

/// Which way the index reads program streams (tests compare the two).
enum class PsIndexMode { Auto, DemuxerOnly };
void SetPsIndexMode(PsIndexMode mode);
PsIndexMode GetPsIndexMode();

}  // namespace tq::mpeg
