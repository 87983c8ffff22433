// The encoder's colour conversion cut into bands on several threads must give
// the bytes of the library's conversion on one thread over the whole picture,
// for both DVD heights, top-down and bottom-up rows, and thread counts that
// split the rows evenly, unevenly and by the machine's cores.

#include "platform/mpeg/encoder/BgraToYuv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using tq::mpeg::BgraToYuv420;
using tq::mpeg::FramePtr;

constexpr int kWidth = 720;

// Noise over gradients: every chroma block differs from its neighbours, so a
// band that filtered across its edge from the wrong rows shows.
std::vector<std::uint8_t> Picture(int height)
{
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * height * 4);
    std::mt19937 random(static_cast<unsigned>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<std::uint8_t>(x / 3 + random() % 32);
            p[1] = static_cast<std::uint8_t>(y / 3 + random() % 32);
            p[2] = static_cast<std::uint8_t>(random());
            p[3] = 255;
        }
    return bgra;
}

FramePtr YuvFrame(int height)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

std::vector<std::uint8_t> Planes(const AVFrame* frame)
{
    std::vector<std::uint8_t> bytes;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? frame->width : frame->width / 2;
        const int rows = plane == 0 ? frame->height : frame->height / 2;
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            bytes.insert(bytes.end(), row, row + width);
        }
    }
    return bytes;
}

// The conversion as the encoder made it on one thread: one context, one call
// over the whole picture.
std::vector<std::uint8_t> OneThread(const std::uint8_t* firstRow, int stride, int height)
{
    SwsContext* context = sws_getContext(kWidth, height, AV_PIX_FMT_BGRA, kWidth, height, AV_PIX_FMT_YUV420P,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
    sws_setColorspaceDetails(context, sws_getCoefficients(SWS_CS_ITU601), 1, sws_getCoefficients(SWS_CS_ITU601), 0,
                             0, 1 << 16, 1 << 16);
    FramePtr frame = YuvFrame(height);
    const std::uint8_t* source[4] = {firstRow, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(context, source, strides, 0, height, frame->data, frame->linesize);
    sws_freeContext(context);
    return Planes(frame.get());
}

TEST(BgraToYuv, BandsOnThreadsGiveTheOneThreadBytes)
{
    for (const int height : {576, 480}) {
        const std::vector<std::uint8_t> picture = Picture(height);
        const int stride = kWidth * 4;
        for (const bool bottomUp : {false, true}) {
            const std::uint8_t* firstRow =
                bottomUp ? picture.data() + static_cast<std::ptrdiff_t>(height - 1) * stride : picture.data();
            const int rowStep = bottomUp ? -stride : stride;
            const std::vector<std::uint8_t> expected = OneThread(firstRow, rowStep, height);
            for (const int threads : {1, 2, 7, 0}) {
                SCOPED_TRACE(testing::Message() << height << " rows, " << (bottomUp ? "bottom-up" : "top-down")
                                                << ", threads " << threads);
                BgraToYuv420 converter;
                ASSERT_TRUE(converter.Open(kWidth, height, threads));
                FramePtr frame = YuvFrame(height);
                // Twice into the same frame: the second picture converts as the first did.
                for (int turn = 0; turn < 2; ++turn) {
                    ASSERT_TRUE(converter.Convert(firstRow, rowStep, frame.get()));
                    EXPECT_TRUE(Planes(frame.get()) == expected) << "turn " << turn;
                }
            }
        }
    }
}

TEST(BgraToYuv, RefusesWhatItCannotConvert)
{
    BgraToYuv420 unopened;
    FramePtr frame = YuvFrame(576);
    const std::vector<std::uint8_t> picture = Picture(576);
    EXPECT_FALSE(unopened.Convert(picture.data(), kWidth * 4, frame.get()));
    BgraToYuv420 converter;
    EXPECT_FALSE(converter.Open(0, 576, 0));
    ASSERT_TRUE(converter.Open(kWidth, 576, 0));
    EXPECT_FALSE(converter.Convert(nullptr, kWidth * 4, frame.get()));
}

}  // namespace
