#pragma once
// The source of motion-menu frames the video encoder pulls from. The
// off-screen renderer implements it; the encoder glue only reads frames.

#include <cstdint>

class CD3DFrameSource {
public:
    virtual ~CD3DFrameSource() = default;
    /// Frames the source will deliver.
    virtual int GetFrameCount() = 0;
    /// Renders the next frame into `buffer`: `width` x `height` pixels of 32
    /// bits, rows `stride` bytes apart (negative: writing upwards), taken from
    /// (x, y) of the frame. 0, -112 (END_OF_STREAM) after the last frame, -110
    /// (INTERNAL_ERROR) on failure.
    virtual int ReadFrame(std::uint8_t* buffer, int width, int height, int stride, int x, int y) = 0;
    /// Positions the source so the next ReadFrame renders `frame`; 0 or -110.
    virtual int Seek(int frame) = 0;
};
