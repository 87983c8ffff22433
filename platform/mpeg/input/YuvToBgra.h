#pragma once
// 4:2:0 pictures to 32-bit BGRA at the same size, our own converter for the
// pictures of DVD video (limited-range BT.601 colour). Its pixels are exactly
// those of FFmpeg's unscaled converter for that case (the same fixed-point
// steps), and it can write its rows past the caches: the pictures a video
// texture shows are read next by another thread, likely on another core.

#include <cstddef>
#include <cstdint>

namespace tq::mpeg {

/// The planes of a 4:2:0 picture: luma, then the two chroma planes of half
/// the width and half the height (rounded up), each with its row stride.
struct Yuv420Picture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
};

/// The ways the conversion runs: one pixel at a time, or 16 or 32 at once.
enum class YuvKernel { Scalar, Sse2, Avx2 };

/// True when the processor runs the kernel.
bool YuvKernelRuns(YuvKernel kernel);

/// True when a picture of this size converts here with the same pixels as
/// FFmpeg's converter: widths a multiple of 16 and even heights (what the
/// DVD sizes are). Others go through the library.
bool Yuv420ToBgraFits(int width, int height);

/// Converts the picture into rows of 4 x width bytes at dst, dstStride bytes
/// apart (negative for a bottom-up bitmap); alpha is 255. streamed writes
/// the rows past the caches, fenced before the return. The fastest kernel
/// the processor runs, or the one given.
void Yuv420ToBgra(const Yuv420Picture& picture, uint8_t* dst, std::ptrdiff_t dstStride, bool streamed);
void Yuv420ToBgra(YuvKernel kernel, const Yuv420Picture& picture, uint8_t* dst, std::ptrdiff_t dstStride,
                  bool streamed);

/// Copies rows of rowBytes bytes as Yuv420ToBgra writes them streamed.
void StreamRows(const uint8_t* src, std::ptrdiff_t srcStride, uint8_t* dst, std::ptrdiff_t dstStride,
                std::size_t rowBytes, int rows);

}  // namespace tq::mpeg
