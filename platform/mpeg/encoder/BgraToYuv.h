#pragma once
// 32-bit BGRA pictures to BT.601 limited-range 4:2:0, the colours a DVD player
// expects, at the same size. The library's converter cuts the picture into
// bands of rows converted side by side on a small pool of threads; the bytes
// are the same whatever the number of threads.

#include "platform/mpeg/FfmpegHandles.h"

#include <cstdint>

namespace tq::mpeg {

class BgraToYuv420 {
public:
    /// A converter for width x height pictures on `threads` threads (0: one
    /// a processor core); false when the library refuses the sizes.
    bool Open(int width, int height, int threads);

    /// Converts height rows of width pixels, the first at firstRow, rows
    /// stride bytes apart (negative: the next row lies below in memory), into
    /// yuv, a 4:2:0 frame of the same size. False when the library fails.
    bool Convert(const std::uint8_t* firstRow, int stride, AVFrame* yuv);

private:
    SwsContextPtr m_scaler;
    FramePtr m_source;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace tq::mpeg
