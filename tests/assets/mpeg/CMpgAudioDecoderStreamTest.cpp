#include "assets/mpeg/CMpgAudioDecoder.h"
#include "core/files/CStreamSink.h"
#include "tests/assets/mpeg/MpegTestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mpegtest;

namespace {

class PcmSink : public CStreamSink {
public:
    bool Open() override { return true; }
    bool Write(const void* data, int count) override
    {
        largest = std::max(largest, count);
        if (refuse)
            return false;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    bool Close() override { return true; }

    Bytes bytes;
    int largest = 0;
    bool refuse = false;
};

} // namespace

TEST(CMpgAudioDecoderStream, StereoLayerTwoKeepsEverySample)
{
    TempDir dir;
    const std::string mp2 = dir.File("tone.mp2");
    const std::string reference = dir.File("tone.pcm");
    ASSERT_TRUE(mpegtest::Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=f=300:r=48000:d=1.5 -ac 2 "
                              "-c:a mp2 -b:a 192k '" + mp2 + "'"));
    ASSERT_TRUE(mpegtest::Run("ffmpeg -hide_banner -loglevel error -y -i '" + mp2 + "' -f s16le '" + reference + "'"));
    const Bytes input = ReadBytes(mp2);
    CMpgAudioDecoder counter;
    const std::int64_t samples = counter.GetFileSampleCount(Wide(mp2));
    ASSERT_GT(samples, 0);

    // A decoded stereo frame (4608 bytes) is larger than the output block.
    for (int chunk : {static_cast<int>(input.size()), 4096, 577, 100}) {
        SCOPED_TRACE(chunk);
        CMpgAudioDecoder decoder;
        ASSERT_TRUE(decoder.Open());
        PcmSink sink;
        for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(chunk)) {
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), input.size() - at));
            ASSERT_EQ(n, decoder.Decode(input.data() + at, n, &sink));
        }
        decoder.Close();
        EXPECT_EQ(static_cast<std::size_t>(samples) * 4, sink.bytes.size());
        EXPECT_EQ(ReadBytes(reference), sink.bytes);
        EXPECT_LE(sink.largest, CMpgAudioDecoder::kOutputSize);
    }
}

TEST(CMpgAudioDecoderStream, FailuresAndLookup)
{
    EXPECT_NE(nullptr, CMpgAudioDecoder::MpegAllocatorLookup("malloc"));
    EXPECT_NE(nullptr, CMpgAudioDecoder::MpegAllocatorLookup("free"));
    EXPECT_EQ(nullptr, CMpgAudioDecoder::MpegAllocatorLookup("Malloc"));
    EXPECT_EQ(nullptr, CMpgAudioDecoder::MpegAllocatorLookup("realloc"));

    Bytes frames;
    for (int i = 0; i < 8; ++i) {
        Bytes frame = {0xFF, 0xFD, 0xA4, 0x00};
        frame.resize(576, 0);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    PcmSink sink;
    CMpgAudioDecoder closed;
    EXPECT_EQ(-1, closed.Decode(frames.data(), static_cast<int>(frames.size()), &sink));

    CMpgAudioDecoder decoder;
    ASSERT_TRUE(decoder.Open());
    EXPECT_EQ(0, decoder.Decode(frames.data(), 0, &sink));
    sink.refuse = true;
    EXPECT_EQ(-1, decoder.Decode(frames.data(), static_cast<int>(frames.size()), &sink));
    // Open again starts a fresh stream.
    ASSERT_TRUE(decoder.Open());
    sink.refuse = false;
    EXPECT_EQ(static_cast<int>(frames.size()), decoder.Decode(frames.data(), static_cast<int>(frames.size()), &sink));
}
