// Our 4:2:0 converter against FFmpeg's: every kernel the processor runs must
// give the library's bytes for every luma and chroma combination, written
// plainly or streamed, top-down or bottom-up.

#include "platform/mpeg/input/YuvToBgra.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using tq::mpeg::Yuv420Picture;
using tq::mpeg::Yuv420ToBgra;
using tq::mpeg::YuvKernel;

struct Planes {
    int width = 0, height = 0, lumaStride = 0, chromaStride = 0;
    std::vector<uint8_t> y, u, v;

    Planes(int w, int h, int padding)
        : width(w), height(h), lumaStride(w + padding), chromaStride(w / 2 + padding),
          y(static_cast<std::size_t>(lumaStride) * h), u(static_cast<std::size_t>(chromaStride) * h / 2),
          v(u.size())
    {
    }
    Yuv420Picture Picture() const
    {
        Yuv420Picture picture;
        picture.planes[0] = y.data();
        picture.planes[1] = u.data();
        picture.planes[2] = v.data();
        picture.strides[0] = lumaStride;
        picture.strides[1] = picture.strides[2] = chromaStride;
        picture.width = width;
        picture.height = height;
        return picture;
    }
};

// FFmpeg's conversion at the same size, as the decoder runs it, top-down.
std::vector<uint8_t> LibraryBgra(const Planes& planes)
{
    SwsContext* context = sws_getContext(planes.width, planes.height, AV_PIX_FMT_YUV420P, planes.width,
                                         planes.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out(static_cast<std::size_t>(planes.width) * planes.height * 4);
    const Yuv420Picture picture = planes.Picture();
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {planes.width * 4, 0, 0, 0};
    sws_scale(context, picture.planes, picture.strides, 0, planes.height, dst, dstStrides);
    sws_freeContext(context);
    return out;
}

// Converts with each kernel the processor runs, top-down plainly and
// bottom-up streamed (at an offset that leaves the rows unaligned when
// misaligned), and compares each row with the library's.
void ExpectLibraryBytes(const Planes& planes, bool misaligned)
{
    const std::vector<uint8_t> expected = LibraryBgra(planes);
    const std::size_t rowBytes = static_cast<std::size_t>(planes.width) * 4;
    const std::size_t offset = misaligned ? 4 : 0;
    for (const YuvKernel kernel : {YuvKernel::Scalar, YuvKernel::Sse2, YuvKernel::Avx2}) {
        if (!tq::mpeg::YuvKernelRuns(kernel))
            continue;
        for (const bool bottomUp : {false, true}) {
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)) + (bottomUp ? " bottom-up" : ""));
            std::vector<uint8_t> out(offset + rowBytes * planes.height, 0);
            uint8_t* first = out.data() + offset + (bottomUp ? rowBytes * (planes.height - 1) : 0);
            const std::ptrdiff_t stride = bottomUp ? -static_cast<std::ptrdiff_t>(rowBytes) : rowBytes;
            Yuv420ToBgra(kernel, planes.Picture(), first, stride, bottomUp);
            for (int row = 0; row < planes.height; ++row) {
                const uint8_t* got = first + row * stride;
                const uint8_t* want = expected.data() + row * rowBytes;
                ASSERT_TRUE(std::equal(got, got + rowBytes, want)) << "row " << row;
            }
        }
    }
}

TEST(YuvToBgraTest, EveryLumaAndChromaCombinationGivesTheLibrarysBytes)
{
    // Strips of 4096 x 256: each 2 x 2 block has one chroma pair and four of
    // the 256 luma values; a strip holds 4,096 chroma pairs, 16 strips all.
    constexpr int kWidth = 4096, kHeight = 256, kBlocksPerPair = 64;
    for (int strip = 0; strip < 16; ++strip) {
        Planes planes(kWidth, kHeight, 0);
        for (int by = 0; by < kHeight / 2; ++by) {
            for (int bx = 0; bx < kWidth / 2; ++bx) {
                const int block = by * (kWidth / 2) + bx;
                const int pair = strip * 4096 + block / kBlocksPerPair;
                planes.u[block] = static_cast<uint8_t>(pair & 255);
                planes.v[block] = static_cast<uint8_t>(pair >> 8);
                for (int j = 0; j < 4; ++j)
                    planes.y[(by * 2 + j / 2) * kWidth + bx * 2 + j % 2] =
                        static_cast<uint8_t>((block % kBlocksPerPair) * 4 + j);
            }
        }
        SCOPED_TRACE("strip " + std::to_string(strip));
        ExpectLibraryBytes(planes, false);
        if (HasFatalFailure())
            return;
    }
}

TEST(YuvToBgraTest, DvdSizesWithPaddedPlanesAndUnalignedRowsGiveTheLibrarysBytes)
{
    struct Case {
        int width, height, padding;
        bool misaligned;
    };
    // 720 and 704 end on 16 pixels the widest kernel leaves to the next one.
    for (const Case& c : {Case{720, 576, 0, false}, Case{704, 480, 32, true}, Case{352, 288, 8, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Planes planes(c.width, c.height, c.padding);
        std::mt19937 random(static_cast<unsigned>(c.width));
        for (auto* plane : {&planes.y, &planes.u, &planes.v})
            for (uint8_t& value : *plane)
                value = static_cast<uint8_t>(random());
        EXPECT_TRUE(tq::mpeg::Yuv420ToBgraFits(c.width, c.height));
        ExpectLibraryBytes(planes, c.misaligned);
    }
    EXPECT_FALSE(tq::mpeg::Yuv420ToBgraFits(360, 288));
    EXPECT_FALSE(tq::mpeg::Yuv420ToBgraFits(720, 575));
}

}  // namespace
