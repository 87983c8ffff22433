#include "platform/mpeg/input/MpegInput.h"
#include "platform/mpeg/input/MpegInputEngine.h"
#include "platform/mpeg/input/MpegVideoHeaders.h"

#include "MpegMediaFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using mpegtest::MediaFolder;
using mpegtest::PalProgramStream;
using mpegtest::ReadBytes;
using mpegtest::WriteBytes;
namespace mpeg = tq::mpeg;

struct RecordDeleter {
    void operator()(MpegStreamRecord* record) const { MpegInFree(record); }
};
using RecordPtr = std::unique_ptr<MpegStreamRecord, RecordDeleter>;

RecordPtr NewRecord(int quickOpen = 0) {
    RecordPtr record(MpegInCreate(0, 0));
    record->quickOpen = quickOpen;
    record->accessMode = 3;
    record->decodeEnabled = 1;
    record->mpeg2 = 1;
    return record;
}

// A bottom-up 32-bit bitmap attached to a record as its frame target.
struct Picture {
    explicit Picture(MpegStreamRecord& record)
        : width(record.width), height(record.height), pixels(static_cast<std::size_t>(width) * height * 4) {
        target.width = width;
        target.height = height;
        target.format = record.targetFormat;
        target.stride = -4 * width;
        target.destination = pixels.data() + static_cast<std::size_t>(height - 1) * 4 * width;
        record.frameTarget = &target;
    }
    // Pixel (x, y) counted from the top row.
    const uint8_t* At(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
    }
    int width, height;
    std::vector<uint8_t> pixels;
    MpegFrameTarget target;
};

// Grey level of fixture picture n after the limited-to-full range expansion.
int ExpectedGrey(int n) { return static_cast<int>(std::lround((4.0 * n) * 255.0 / 219.0)); }

void ExpectPictureColour(const Picture& picture, int n) {
    const int w = picture.width, h = picture.height;
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, std::pair{10, 10}, std::pair{w - 20, h - 16}}) {
        const uint8_t* p = picture.At(x, y);
        SCOPED_TRACE("picture " + std::to_string(n) + " at " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_NEAR(p[0], ExpectedGrey(n), 4);
        EXPECT_NEAR(p[1], ExpectedGrey(n), 4);
        EXPECT_NEAR(p[2], ExpectedGrey(n), 4);
        EXPECT_EQ(p[3], 255);
    }
}

std::string TempPath(const std::string& name) { return (MediaFolder() / name).string(); }

TEST(MpegInputTest, IndexedProgramStreamRecordFields) {
    const std::string path = PalProgramStream();
    ASSERT_FALSE(path.empty());
    RecordPtr record = NewRecord();
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    EXPECT_EQ(record->streamType, 2);
    EXPECT_EQ(record->hasVideo, 1);
    EXPECT_EQ(record->pictureCount, 50);
    EXPECT_EQ(record->indexableCount, 50);
    EXPECT_EQ(record->width, 720);
    EXPECT_EQ(record->height, 576);
    EXPECT_NE(record->mpeg2, 0);
    EXPECT_DOUBLE_EQ(record->frameRate, 25.0);
    EXPECT_DOUBLE_EQ(record->playbackFrameRate, 25.0);
    EXPECT_DOUBLE_EQ(record->bitRate, 9800000.0);
    EXPECT_EQ(record->hasSequenceHeader, 1);
    EXPECT_EQ(record->hasGopHeader, 1);
    EXPECT_EQ(record->longestGop, 12);
    EXPECT_EQ(record->aspectCode, 2);
    EXPECT_EQ(record->vbvSize, 112);
    EXPECT_EQ(record->streamKind, 0);
    EXPECT_EQ(record->mpegAudioStreams, 1);
    EXPECT_EQ(record->ac3AudioStreams, 1);
    EXPECT_EQ(record->pcmAudioStreams, 0);
    EXPECT_EQ(record->hasAudio, 1);
}

TEST(MpegInputTest, QuickOpenAnswersCountAndRatesWithoutIndex) {
    const std::string path = PalProgramStream();
    RecordPtr record = NewRecord(1);
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    EXPECT_NEAR(record->pictureCount, 50, 1);
    EXPECT_DOUBLE_EQ(record->frameRate, 25.0);
    EXPECT_DOUBLE_EQ(record->playbackFrameRate, 25.0);
    EXPECT_EQ(record->width, 720);
    EXPECT_EQ(record->longestGop, 12);
    RecordPtr unopened = NewRecord();
    EXPECT_EQ(MpegInSaveIndex(unopened.get(), 0, TempPath("quick.vnf").c_str()), MPEGIN_NO_INDEX);
    Picture picture(*record);
    ASSERT_EQ(MpegInDecodeFrame(record.get(), 3), MPEGIN_OK);
    ExpectPictureColour(picture, 3);
}

TEST(MpegInputTest, QuickOpenOfALongFileEstimatesAndDecodesFromTheStart) {
    // 400 pictures whose grey repeats every 50.
    const std::string path = mpegtest::MakeMedia(
        "long.mpg",
        "-f lavfi -i \"color=c=black:s=352x288:r=25,format=yuv420p,geq=lum='16+4*mod(N\\,50)':cb=128:cr=128\" "
        "-frames:v 400 -c:v mpeg2video -g 15 -bf 2 -sc_threshold 1000000000 -b:v 2M -f vob");
    ASSERT_FALSE(path.empty());
    RecordPtr record = NewRecord(1);
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    EXPECT_NEAR(record->pictureCount, 400, 2);
    EXPECT_EQ(record->indexableCount, 0);
    EXPECT_EQ(record->longestGop, 15);
    EXPECT_EQ(MpegInSaveIndex(record.get(), 0, TempPath("long.vnf").c_str()), MPEGIN_NO_INDEX);
    Picture picture(*record);
    for (int n : {337, 338, 20}) {
        ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n;
        ExpectPictureColour(picture, n % 50);
    }
    EXPECT_EQ(MpegInDecodeFrame(record.get(), 400), MPEGIN_END_OF_FILE);
}

// Every picture of a file decoded by FFmpeg alone and converted by its
// converter at the same size (as the input library converted them all before
// it had a converter of its own), top-down BGRA.
std::vector<std::vector<uint8_t>> LibraryPictures(const std::string& path) {
    std::vector<std::vector<uint8_t>> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return pictures;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                          AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            // Rows with room for the converter's groups of 16 pixels, then cut to the width.
            const std::size_t rowBytes = static_cast<std::size_t>(frame->width) * 4;
            const int padded = (frame->width + 15) / 16 * 16 * 4;
            std::vector<uint8_t> rows(static_cast<std::size_t>(padded) * frame->height);
            uint8_t* planes[4] = {rows.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {padded, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            pictures.emplace_back();
            for (int y = 0; y < frame->height; ++y)
                pictures.back().insert(pictures.back().end(), rows.data() + y * padded, rows.data() + y * padded + rowBytes);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    drain();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return pictures;
}

// A DVD-size 4:2:0 picture goes through our own converter, others through
// FFmpeg's; either way, written plainly or streamed past the caches, the
// pixels are the library's. FFmpeg's converter writes whole groups of 16
// pixels: a 360-pixel row must not run over the row above or the buffer.
TEST(MpegInputTest, DecodedPicturesAreTheLibrarysConversion) {
    struct Row {
        const char* name;
        const char* input;
    };
    const Row rows[] = {
        {"dvd420.mpg", "testsrc=s=720x576:r=25"},
        {"dvd422.mpg", "testsrc=s=720x576:r=25,format=yuv422p"},
        {"narrow420.mpg", "testsrc=s=360x288:r=25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = mpegtest::MakeMedia(
            row.name, std::string("-f lavfi -i ") + row.input + " -frames:v 12 -c:v mpeg2video -g 6 -bf 2 -b:v 8M -f vob");
        ASSERT_FALSE(path.empty());
        const std::vector<std::vector<uint8_t>> expected = LibraryPictures(path);
        ASSERT_EQ(expected.size(), 12u);
        RecordPtr record = NewRecord();
        ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
        Picture picture(*record);
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
        for (int n : {0, 5, 11}) {
            for (int streamed : {0, 1}) {
                picture.target.streamed = streamed;
                std::fill(picture.pixels.begin(), picture.pixels.end(), 0);
                ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n;
                for (int y = 0; y < picture.height; ++y)
                    ASSERT_EQ(0, std::memcmp(picture.At(0, y), expected[n].data() + y * rowBytes, rowBytes))
                        << "picture " << n << (streamed ? " streamed" : "") << ", row " << y;
            }
        }
    }
}

TEST(MpegInputTest, IndexFileMarksKeyPicturesInDisplayOrder) {
    const std::string path = PalProgramStream();
    RecordPtr record = NewRecord();
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    const std::string index = TempPath("keys.vnf");
    ASSERT_EQ(MpegInSaveIndex(record.get(), 0, index.c_str()), MPEGIN_OK);
    const std::vector<uint8_t> bytes = ReadBytes(index);
    ASSERT_EQ(bytes.size(), 254u + 50u * 32u);
    std::vector<int> keys;
    for (int n = 0; n < 50; ++n)
        if (bytes[254 + n * 32 + 9] == 1) keys.push_back(n);
    EXPECT_EQ(keys, (std::vector<int>{0, 12, 24, 36, 48}));
}

TEST(MpegInputTest, LoadedIndexAndImageDecodeFrameAccurately) {
    const std::string path = PalProgramStream();
    const std::string index = TempPath("roundtrip.vnf");
    std::vector<uint8_t> image(MPEG_STREAM_RECORD_SIZE);
    MpegStreamInfo indexedInfo;
    {
        RecordPtr record = NewRecord();
        ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
        ASSERT_EQ(MpegInSaveIndex(record.get(), 0, index.c_str()), MPEGIN_OK);
        MpegInWriteRecordImage(*record, image.data());
        indexedInfo = *record;
    }
    RecordPtr record = NewRecord(1);
    record->fileName = path;
    ASSERT_EQ(MpegInLoadIndex(record.get(), 0, index.c_str(), 1), MPEGIN_OK);
    ASSERT_TRUE(MpegInApplyRecordImage(record.get(), image.data(), image.size()));
    EXPECT_EQ(record->pictureCount, indexedInfo.pictureCount);
    EXPECT_EQ(record->longestGop, indexedInfo.longestGop);
    EXPECT_EQ(record->vbvSize, indexedInfo.vbvSize);
    EXPECT_DOUBLE_EQ(record->bitRate, indexedInfo.bitRate);

    Picture picture(*record);
    // In an order that goes forward, back, across GOPs and to both ends.
    for (int n : {37, 38, 40, 5, 0, 13, 11, 49, 24, 23, 36, 37}) {
        ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n;
        ExpectPictureColour(picture, n);
    }
    EXPECT_EQ(MpegInDecodeFrame(record.get(), 50), MPEGIN_END_OF_FILE);
    EXPECT_EQ(MpegInDecodeFrame(record.get(), -1), MPEGIN_READ_ERROR);
    MpegInClose(record.get());
    ASSERT_EQ(MpegInDecodeFrame(record.get(), 37), MPEGIN_OK);  // reopens after a close
    ExpectPictureColour(picture, 37);
}

TEST(MpegInputTest, DamagedIndexFilesAreRefused) {
    const std::string path = PalProgramStream();
    const std::string index = TempPath("damaged.vnf");
    {
        RecordPtr record = NewRecord();
        ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
        ASSERT_EQ(MpegInSaveIndex(record.get(), 0, index.c_str()), MPEGIN_OK);
    }
    const std::vector<uint8_t> good = ReadBytes(index);
    struct Row {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Row rows[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(254); }},
        {"one picture short", [](std::vector<uint8_t>& b) { b.erase(b.end() - 32, b.end()); }},
        {"huge count", [](std::vector<uint8_t>& b) { b[20] = b[21] = b[22] = 0xFF; b[23] = 0x7F; }},
        {"bad magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"decode order repeated", [](std::vector<uint8_t>& b) { std::memcpy(&b[254 + 32 + 12], &b[254 + 12], 4); }},
        {"other media size", [](std::vector<uint8_t>& b) { b[24] ^= 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> bytes = good;
        row.damage(bytes);
        WriteBytes(index, bytes);
        RecordPtr record = NewRecord();
        record->fileName = path;
        EXPECT_EQ(MpegInLoadIndex(record.get(), 0, index.c_str(), 1), MPEGIN_BAD_INDEX);
    }
}

// ffmpeg's MPEG-1 without a maximum rate marks its sequence header "variable
// rate" (0x3FFFF, 104 Mbit/s read as a figure): the index gives the rate the
// pictures run at, so such a file is not refused as too fast for a disc. A side
// file that kept the marker's figure is read again.
TEST(MpegInputTest, AVariableRateMpeg1StreamIsJudgedByTheRateItRunsAt) {
    const std::string path = mpegtest::MakeMedia(
        "vbr1.mpg", "-f lavfi -i testsrc=s=352x288:r=25 -f lavfi -i sine=r=48000 -frames:v 100 -c:v mpeg1video "
                    "-b:v 1150k -c:a mp2 -t 4 -f mpeg");
    const std::string video = mpegtest::MakeMedia("vbr1.m1v", "-i '" + path + "' -map 0:v -c copy -f mpeg1video");
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(video.empty());
    const std::vector<uint8_t> bytes = ReadBytes(video);
    ASSERT_GT(bytes.size(), 8u);
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 1, 0xB3}));
    ASSERT_EQ((bytes[8] << 10) | (bytes[9] << 2) | (bytes[10] >> 6), 0x3FFFF) << "no variable-rate marker";
    const double runs = static_cast<double>(bytes.size()) * 8.0 / (100 / 25.0);

    const std::string index = TempPath("vbr1.vnf");
    {
        RecordPtr record = NewRecord();
        record->mpeg2 = 0;
        ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
        EXPECT_EQ(record->mpeg2, 0);
        EXPECT_NEAR(record->bitRate, runs, runs * 0.01);
        EXPECT_LT(record->bitRate, 9800000.0);
        ASSERT_EQ(MpegInSaveIndex(record.get(), 0, index.c_str()), MPEGIN_OK);
    }
    std::vector<uint8_t> stale = ReadBytes(index);
    const double marker = 0x3FFFF * 400.0;
    std::memcpy(&stale[56], &marker, sizeof marker);
    WriteBytes(index, stale);
    RecordPtr record = NewRecord();
    record->fileName = path;
    EXPECT_EQ(MpegInLoadIndex(record.get(), 0, index.c_str(), 1), MPEGIN_BAD_INDEX);
}

TEST(MpegInputTest, RecordImageRoundTripAndBounds) {
    MpegStreamInfo info;
    info.streamType = 2;
    info.hasVideo = 1;
    info.pictureCount = 1234;
    info.width = 720;
    info.height = 480;
    info.frameRate = 30000.0 / 1001;
    info.playbackFrameRate = 24000.0 / 1001;
    info.bitRate = 8e6;
    info.longestGop = 18;
    info.ac3AudioStreams = 2;
    std::vector<uint8_t> image(MPEG_STREAM_RECORD_SIZE);
    MpegInWriteRecordImage(info, image.data());
    MpegStreamInfo read;
    ASSERT_TRUE(MpegInReadRecordImage(image.data(), image.size(), &read));
    EXPECT_EQ(std::memcmp(&read, &info, sizeof info), 0);
    // Fields at the offsets the image documents.
    EXPECT_EQ(image[40] | image[41] << 8, 1234);
    EXPECT_EQ(image[364], 18);

    struct Row {
        const char* name;
        std::size_t at;
        uint8_t value;
    };
    const Row rows[] = {{"trailing length", 77364, 1}, {"negative width", 47, 0x80},
                        {"stream type", 32, 9}, {"magic", 20, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> bad = image;
        bad[row.at] = row.value;
        EXPECT_FALSE(MpegInReadRecordImage(bad.data(), bad.size(), &read));
    }
    EXPECT_FALSE(MpegInReadRecordImage(image.data(), image.size() - 1, &read));

    // Applying keeps the live inputs.
    RecordPtr record = NewRecord();
    record->fileName = "kept.mpg";
    MpegFrameTarget target;
    record->frameTarget = &target;
    ASSERT_TRUE(MpegInApplyRecordImage(record.get(), image.data(), image.size()));
    EXPECT_EQ(record->fileName, "kept.mpg");
    EXPECT_EQ(record->frameTarget, &target);
    EXPECT_EQ(record->pictureCount, 1234);
}

std::vector<std::string>& ProgressTexts() {
    static std::vector<std::string> texts;
    return texts;
}

TEST(MpegInputTest, ProgressReportsFramesFoundAndCanStop) {
    const std::string path = PalProgramStream();
    RecordPtr record = NewRecord();
    ProgressTexts().clear();
    record->progress = [](const char* text, int*) { ProgressTexts().emplace_back(text); };
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    ASSERT_FALSE(ProgressTexts().empty());
    EXPECT_EQ(ProgressTexts().back(), "50 frames found");

    record->progress = [](const char*, int* stop) { *stop = 1; };
    EXPECT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_STOPPED);
}

TEST(MpegInputTest, TruncatedAndForeignFiles) {
    const std::vector<uint8_t> whole = ReadBytes(PalProgramStream());
    const std::string half = TempPath("half.mpg");
    WriteBytes(half, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    RecordPtr record = NewRecord();
    ASSERT_EQ(MpegInOpen(record.get(), half.c_str()), MPEGIN_OK);
    EXPECT_GT(record->pictureCount, 10);
    EXPECT_LT(record->pictureCount, 50);
    Picture picture(*record);
    EXPECT_EQ(MpegInDecodeFrame(record.get(), 5), MPEGIN_OK);
    ExpectPictureColour(picture, 5);
    EXPECT_EQ(MpegInDecodeFrame(record.get(), record->pictureCount), MPEGIN_END_OF_FILE);
    const int last = MpegInDecodeFrame(record.get(), record->pictureCount - 1);
    EXPECT_TRUE(last == MPEGIN_OK || last == MPEGIN_READ_ERROR || last == MPEGIN_END_OF_FILE);

    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {"empty", {}},
        {"first 100 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 100)},
        {"text", std::vector<uint8_t>(4000, 'a')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = TempPath("foreign.mpg");
        WriteBytes(path, row.bytes);
        RecordPtr foreign = NewRecord();
        const int opened = MpegInOpen(foreign.get(), path.c_str());
        if (opened == MPEGIN_OK) {
            EXPECT_EQ(foreign->hasVideo, 0);
        }
        MpegFrameTarget target;
        std::vector<uint8_t> pixels(16);
        target.width = target.height = 2;
        target.stride = -8;
        target.destination = pixels.data() + 8;
        foreign->frameTarget = &target;
        EXPECT_NE(MpegInDecodeFrame(foreign.get(), 0), MPEGIN_OK);
    }
    RecordPtr missing = NewRecord();
    EXPECT_EQ(MpegInOpen(missing.get(), TempPath("missing.mpg").c_str()), MPEGIN_OPEN_ERROR);
}

// A file cut off inside a picture indexes the pictures it holds; those at its
// end that do not decode whole are counted, also through the side files.
TEST(MpegInputTest, PicturesCutOffAtTheEndAreCounted) {
    const std::vector<uint8_t> whole = ReadBytes(PalProgramStream());
    struct Row {
        const char* name;
        std::size_t size;
        int least, most;  // damaged pictures; -1: all of them
    } rows[] = {
        {"whole", whole.size(), 0, 0},
        {"cut inside a pack in the middle", whole.size() / 2 + 1000, 1, 3},
        {"cut inside the first picture", 4096, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = TempPath("cut.mpg");
        WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(row.size)));
        for (const int quick : {0, 1}) {
            RecordPtr record = NewRecord(quick);
            ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
            ASSERT_GT(record->pictureCount, 0);
            if (row.least < 0) {
                EXPECT_EQ(record->damagedPictures, record->pictureCount);
                continue;
            }
            EXPECT_GE(record->damagedPictures, row.least);
            EXPECT_LE(record->damagedPictures, row.most);
            if (quick) continue;
            // The index and the record image keep the count.
            const std::string vnf = TempPath("cut.vnf");
            ASSERT_EQ(MpegInSaveIndex(record.get(), 0, vnf.c_str()), MPEGIN_OK);
            RecordPtr loaded = NewRecord();
            loaded->fileName = path;
            ASSERT_EQ(MpegInLoadIndex(loaded.get(), 0, vnf.c_str(), 1), MPEGIN_OK);
            EXPECT_EQ(loaded->damagedPictures, record->damagedPictures);
            std::vector<uint8_t> image(MPEG_STREAM_RECORD_SIZE);
            MpegInWriteRecordImage(*record, image.data());
            MpegStreamInfo read;
            ASSERT_TRUE(MpegInReadRecordImage(image.data(), image.size(), &read));
            EXPECT_EQ(read.damagedPictures, record->damagedPictures);
        }
    }
}

// Two videos made alike for a PAL DVD joined end to end, the second of another
// aspect, size or frame rate: the index finds the first picture of the new
// format and what it is, and counts the pictures from there on as left out
// (the first cut inside a picture too); the side files keep it, and those of the version before, which
// did not look, are read again.
TEST(MpegInputTest, AChangeOfThePicturesFormatIsFoundWhereItBegins) {
    const std::string first = PalProgramStream();  // 50 pictures, 720x576 at 25, 4:3
    const auto pal = [](const std::string& name, const std::string& size, const std::string& rate,
                        const std::string& aspect) {
        return mpegtest::MakeMedia(name, "-f lavfi -i \"smptebars=s=" + size + ":r=" + rate +
                                             "\" -f lavfi -i sine=f=440:r=48000 -frames:v 30 -map 0:v -map 1:a "
                                             "-c:v mpeg2video -g 12 -bf 2 -b:v 5M -maxrate 9.8M -bufsize 1835008 "
                                             "-aspect " + aspect + " -c:a mp2 -t 2 -f dvd");
    };
    const std::string wide = pal("change-wide.mpg", "720x576", "25", "16:9");
    const std::string half = pal("change-half.mpg", "352x576", "25", "4:3");
    const std::string ntsc = pal("change-ntsc.mpg", "720x480", "30000/1001", "4:3");
    // Groups of 18 pictures, legal for NTSC only.
    const std::string longGroups = mpegtest::MakeMedia(
        "change-ntsc-18.mpg", "-f lavfi -i \"smptebars=s=720x480:r=30000/1001\" -frames:v 60 -c:v mpeg2video -g 18 "
                              "-bf 2 -b:v 5M -maxrate 9.8M -bufsize 1835008 -aspect 4:3 -f dvd");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(wide.empty() || half.empty() || ntsc.empty() || longGroups.empty());
    const std::vector<uint8_t> whole = ReadBytes(first);
    const std::vector<uint8_t> cutFirst(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 6 / 10));
    struct Row {
        const char* name;
        std::vector<uint8_t> before;
        std::string after;
        int width, height, aspect;
        double rate;
        int changeAt;  // display index of the first picture of the new format; -1: below 50
    } rows[] = {
        {"4:3 then 16:9", whole, wide, 720, 576, 3, 25.0, 50},
        {"720x576 then 352x576", whole, half, 352, 576, 2, 25.0, 50},
        {"PAL then NTSC", whole, ntsc, 720, 480, 2, 30000.0 / 1001, 50},
        {"PAL then NTSC of 18-picture groups", whole, longGroups, 720, 480, 2, 30000.0 / 1001, 50},
        {"cut inside a picture, then 16:9", cutFirst, wide, 720, 576, 3, 25.0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> joined = row.before;
        const std::vector<uint8_t> second = ReadBytes(row.after);
        joined.insert(joined.end(), second.begin(), second.end());
        const std::string path = TempPath("joined.mpg");
        WriteBytes(path, joined);
        RecordPtr record = NewRecord();
        ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
        EXPECT_EQ(record->width, 720);
        EXPECT_EQ(record->height, 576);
        EXPECT_EQ(record->aspectCode, 2);
        EXPECT_EQ(record->frameRate, 25.0);
        if (row.changeAt > 0) {
            EXPECT_EQ(record->formatChangeAt, row.changeAt);
            EXPECT_EQ(record->changedPictures, record->pictureCount - row.changeAt) << record->pictureCount;
        } else {
            EXPECT_GT(record->formatChangeAt, 12);
            EXPECT_LT(record->formatChangeAt, 50);
            EXPECT_GE(record->changedPictures, record->pictureCount - record->formatChangeAt);
        }
        EXPECT_LT(record->changedPictures, record->pictureCount);
        EXPECT_EQ(record->changedWidth, row.width);
        EXPECT_EQ(record->changedHeight, row.height);
        EXPECT_EQ(record->changedAspectCode, row.aspect);
        EXPECT_NEAR(record->changedFrameRate, row.rate, 1e-9);
        // Judged by the part used: the first video's groups of 12 pictures, at its rate.
        EXPECT_EQ(record->longestGop, 12);
        EXPECT_EQ(record->playbackFrameRate, 25.0);

        // The index and the record image keep it.
        const std::string vnf = TempPath("joined.vnf");
        ASSERT_EQ(MpegInSaveIndex(record.get(), 0, vnf.c_str()), MPEGIN_OK);
        RecordPtr loaded = NewRecord();
        loaded->fileName = path;
        ASSERT_EQ(MpegInLoadIndex(loaded.get(), 0, vnf.c_str(), 1), MPEGIN_OK);
        std::vector<uint8_t> image(MPEG_STREAM_RECORD_SIZE);
        MpegInWriteRecordImage(*record, image.data());
        MpegStreamInfo read;
        ASSERT_TRUE(MpegInReadRecordImage(image.data(), image.size(), &read));
        for (const MpegStreamInfo* kept : {static_cast<const MpegStreamInfo*>(loaded.get()),
                                           static_cast<const MpegStreamInfo*>(&read)})
            EXPECT_EQ(std::memcmp(kept, static_cast<const MpegStreamInfo*>(record.get()), sizeof read), 0);

        // Side files of the versions before could hold no change (3), or judged
        // the whole file (4): neither is taken, so the file is indexed again.
        const std::vector<uint8_t> current = ReadBytes(vnf);
        for (const uint8_t version : {3, 4}) {
            SCOPED_TRACE("side files of version " + std::to_string(version));
            std::vector<uint8_t> older = current;
            older[8] = version;
            WriteBytes(vnf, older);
            RecordPtr stale = NewRecord();
            stale->fileName = path;
            EXPECT_EQ(MpegInLoadIndex(stale.get(), 0, vnf.c_str(), 1), MPEGIN_BAD_INDEX);
            std::vector<uint8_t> olderImage = image;
            olderImage[28] = version;
            EXPECT_FALSE(MpegInReadRecordImage(olderImage.data(), olderImage.size(), &read));
        }
    }
    // One video alone changes nothing.
    RecordPtr alone = NewRecord();
    ASSERT_EQ(MpegInOpen(alone.get(), wide.c_str()), MPEGIN_OK);
    EXPECT_EQ(alone->formatChangeAt, 0);
    EXPECT_EQ(alone->changedPictures, 0);
    EXPECT_EQ(alone->aspectCode, 3);
}

// A byte seek to a picture lands in the end of the picture before; where no
// slice starts in that end (pictures ending in a slice larger than a pack),
// the demuxer hands it on joined to the front of the picture sought. Such a
// file is whole: nothing is counted damaged, and its pictures decode after a
// seek as they do in order. Cut inside a picture, it still counts the
// pictures it lost.
TEST(MpegInputTest, PicturesEndingInALargeSliceDecodeAfterASeek) {
    const std::string path = mpegtest::DetailedBottomRowStream();
    ASSERT_FALSE(path.empty());
    RecordPtr record = NewRecord();
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    ASSERT_EQ(record->pictureCount, 600);
    EXPECT_EQ(record->damagedPictures, 0);

    Picture picture(*record);
    std::vector<std::vector<uint8_t>> inOrder;
    for (int n = 574; n < 600; ++n) {
        ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n << " in order";
        inOrder.push_back(picture.pixels);
    }
    // Backwards, each picture after a seek of its own to its key picture.
    for (int n : {599, 588, 587, 576, 575}) {
        ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n << " after a seek";
        EXPECT_TRUE(picture.pixels == inOrder[static_cast<std::size_t>(n - 574)]) << "picture " << n;
    }
    for (int n : {300, 13, 1})
        EXPECT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n << " after a seek";

    // Side files of the versions before (1 to 3 at byte 8 of the index, 28 of
    // the record image) did not look for a change of the picture's format: those
    // of an MPEG video (a sequence header, at 84 and 192) are not taken. Versions
    // 1 and 2 that count damaged pictures (at 132 and 3340) counted seeks they
    // could not match as damage: they are not taken either, so the file is
    // indexed again.
    const std::string vnf = TempPath("bottom-row.vnf");
    ASSERT_EQ(MpegInSaveIndex(record.get(), 0, vnf.c_str()), MPEGIN_OK);
    const std::vector<uint8_t> index = ReadBytes(vnf);
    std::vector<uint8_t> image(MPEG_STREAM_RECORD_SIZE);
    MpegInWriteRecordImage(*record, image.data());
    MpegStreamInfo read;
    for (const uint8_t version : {1, 2, 3}) {
        for (const uint8_t damaged : {0, 12}) {
            for (const uint8_t sequence : {0, 1}) {
                SCOPED_TRACE("version " + std::to_string(version) + " side files counting " +
                             std::to_string(damaged) + " damaged pictures, sequence header " +
                             std::to_string(sequence));
                const bool taken = sequence == 0 && (version == 3 || damaged == 0);
                std::vector<uint8_t> old = index;
                old[8] = version;
                old[84] = sequence;
                old[132] = damaged;
                WriteBytes(vnf, old);
                RecordPtr loaded = NewRecord();
                loaded->fileName = path;
                EXPECT_EQ(MpegInLoadIndex(loaded.get(), 0, vnf.c_str(), 1), taken ? MPEGIN_OK : MPEGIN_BAD_INDEX);
                std::vector<uint8_t> oldImage = image;
                oldImage[28] = version;
                oldImage[192] = sequence;
                oldImage[3340] = damaged;
                EXPECT_EQ(MpegInReadRecordImage(oldImage.data(), oldImage.size(), &read), taken);
            }
        }
    }

    // Cut some way into the last key picture's run: the pictures from the one cut on are lost.
    const std::vector<uint8_t> whole = ReadBytes(path);
    const std::string cut = TempPath("bottom-row-cut.mpg");
    WriteBytes(cut, std::vector<uint8_t>(whole.begin(), whole.end() - 100000));
    RecordPtr shortened = NewRecord();
    ASSERT_EQ(MpegInOpen(shortened.get(), cut.c_str()), MPEGIN_OK);
    EXPECT_GE(shortened->damagedPictures, 1);
    EXPECT_LE(shortened->damagedPictures, 12);
}

// An MPEG-2 program stream of one video packet per pack, packets ending every
// 2000 bytes of the elementary stream and where `splits` puts an end (offsets
// in the elementary stream). No time stamps: byte seeks need none.
std::vector<uint8_t> PackVideo(const std::vector<uint8_t>& es, std::vector<std::size_t> splits) {
    for (std::size_t at = 2000; at < es.size(); at += 2000) splits.push_back(at);
    splits.push_back(es.size());
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    std::vector<uint8_t> out;
    std::size_t from = 0;
    for (const std::size_t to : splits) {
        if (to <= from) continue;
        // Pack header: the clock at 10.08 Mbit/s from the pack's place, no stuffing.
        const uint64_t scr = out.size() * 8 * 27000000ull / 10080000ull / 300;
        const uint8_t pack[14] = {0x00, 0x00, 0x01, 0xBA,
                                  static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)),
                                  static_cast<uint8_t>(scr >> 20),
                                  static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)),
                                  static_cast<uint8_t>(scr >> 5),
                                  static_cast<uint8_t>(((scr << 3) & 0xF8) | 0x04),
                                  0x01, 0x01, 0x89, 0xC3, 0xF8};
        out.insert(out.end(), pack, pack + sizeof pack);
        // Video packet: MPEG-2 header without time stamps, then the payload.
        const std::size_t length = 3 + (to - from);
        const uint8_t pes[9] = {0x00, 0x00, 0x01, 0xE0, static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length), 0x81, 0x00, 0x00};
        out.insert(out.end(), pes, pes + sizeof pes);
        out.insert(out.end(), es.begin() + static_cast<long>(from), es.begin() + static_cast<long>(to));
        from = to;
    }
    const uint8_t end[4] = {0x00, 0x00, 0x01, 0xB9};
    out.insert(out.end(), end, end + sizeof end);
    return out;
}

// Offsets of the first header of every picture of an elementary stream (its
// sequence, GOP or picture header, whichever comes first).
std::vector<std::size_t> PictureStarts(const std::vector<uint8_t>& es) {
    std::vector<std::size_t> starts;
    bool inHeaders = false;
    for (std::size_t i = 0; i + 3 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1) continue;
        const uint8_t code = es[i + 3];
        if (code == 0xB3 || code == 0xB8 || code == 0x00) {
            if (!inHeaders) starts.push_back(i);
            inHeaders = code != 0x00;
        }
    }
    return starts;
}

// An MPEG-2 elementary stream of 72 pictures, a key picture every 12 with B
// pictures between; empty when it cannot be made.
std::vector<uint8_t> SeventyTwoPictures() {
    const std::string elementary =
        mpegtest::MakeMedia("split.m2v", "-f lavfi -i testsrc=size=352x288:rate=25 -frames:v 72 -c:v mpeg2video "
                                         "-g 12 -bf 2 -b:v 2M -aspect 4:3 -f mpeg2video");
    return elementary.empty() ? std::vector<uint8_t>{} : ReadBytes(elementary);
}

// The demuxer gives a picture the position of the packet where its first
// start code ends. When the start code began in the packet before, a byte seek
// there reads the picture without those one to three bytes: every picture must
// still decode after a seek as it does in order, wherever its start code is
// split (a sequence header at a key picture above all).
TEST(MpegInputTest, PicturesWhoseStartCodeIsSplitAcrossPacketsDecodeAfterASeek) {
    const std::vector<uint8_t> es = SeventyTwoPictures();
    ASSERT_FALSE(es.empty());
    const std::vector<std::size_t> starts = PictureStarts(es);
    ASSERT_EQ(starts.size(), 72u);
    // Split each picture's first start code after one, two or three bytes, in
    // turn, so the key pictures (every 12th) meet each of the three.
    std::vector<std::size_t> splits;
    for (std::size_t n = 1; n < starts.size(); ++n) splits.push_back(starts[n] + 1 + (n / 12 + n) % 3);
    const std::string path = TempPath("split.mpg");
    WriteBytes(path, PackVideo(es, splits));

    RecordPtr record = NewRecord();
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    ASSERT_EQ(record->pictureCount, 72);
    EXPECT_EQ(record->damagedPictures, 0);
    Picture picture(*record);
    std::vector<std::vector<uint8_t>> inOrder;
    for (int n = 0; n < 72; ++n) {
        ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n << " in order";
        inOrder.push_back(picture.pixels);
    }
    // Backwards: each picture after a seek of its own.
    for (int n = 71; n >= 0; --n) {
        ASSERT_EQ(MpegInDecodeFrame(record.get(), n), MPEGIN_OK) << "picture " << n << " after a seek";
        EXPECT_TRUE(picture.pixels == inOrder[static_cast<std::size_t>(n)]) << "picture " << n;
    }
}

// After a seek, the first picture packet may lack one to three bytes of its
// start code. With three missing no byte of 00 00 01 is left to compare, so
// what the bytes put back start must be the indexed picture's own headers:
// another picture's packet or a stretch of slices three bytes short is not
// taken for it.
TEST(MpegInputTest, OnlyTheIndexedPictureIsMadeWholeAfterASeekLeftOffItsStartCode) {
    const std::vector<uint8_t> es = SeventyTwoPictures();
    ASSERT_FALSE(es.empty());
    const std::vector<std::size_t> starts = PictureStarts(es);
    ASSERT_EQ(starts.size(), 72u);
    // The second key picture (the second to open with a sequence header) and the picture after it
    // in the stream.
    std::size_t n = 1;
    while (n + 2 < starts.size() && es[starts[n] + 3] != mpeg::kMpegSequenceHeaderCode) ++n;
    ASSERT_LT(n + 2, starts.size());
    const std::size_t key = starts[n];
    const int keySize = static_cast<int>(starts[n + 1] - key);
    const std::size_t next = starts[n + 1];
    // A stretch of the key picture's slices whose first byte cannot open a picture.
    std::size_t slices = key + 200;
    while (es[slices] == mpeg::kMpegPictureStartCode || es[slices] == mpeg::kMpegSequenceHeaderCode ||
           es[slices] == mpeg::kMpegGopHeaderCode)
        ++slices;
    ASSERT_LT(slices + static_cast<std::size_t>(keySize), es.size());

    struct Case {
        const char* what;
        std::size_t from;  // where the packet's bytes start in the stream
        int size;
        int type;          // the type the index gives the picture
        bool restored;
    };
    const Case cases[] = {
        {"the key picture less one byte", key + 1, keySize - 1, mpeg::PICTURE_I, true},
        {"the key picture less two bytes", key + 2, keySize - 2, mpeg::PICTURE_I, true},
        {"the key picture less three bytes", key + 3, keySize - 3, mpeg::PICTURE_I, true},
        {"the key picture less three bytes, indexed as a B picture", key + 3, keySize - 3, mpeg::PICTURE_B, false},
        {"the next picture's packet, three bytes short of the key picture", next, keySize - 3, mpeg::PICTURE_I, false},
        {"slices and the next picture's headers, three bytes short", slices, keySize - 3, mpeg::PICTURE_I, false},
        {"the key picture less four bytes", key + 4, keySize - 4, mpeg::PICTURE_I, false},
    };
    for (const Case& c : cases) {
        mpeg::PacketPtr packet(av_packet_alloc());
        ASSERT_EQ(av_new_packet(packet.get(), c.size), 0);
        std::memcpy(packet->data, es.data() + c.from, static_cast<std::size_t>(c.size));
        EXPECT_EQ(mpeg::RestoreSplitStartCode(*packet, keySize, c.type), c.restored) << c.what;
        if (c.restored) {
            ASSERT_EQ(packet->size, keySize) << c.what;
            EXPECT_EQ(std::memcmp(packet->data, es.data() + key, static_cast<std::size_t>(keySize)), 0) << c.what;
        } else {
            EXPECT_EQ(packet->size, c.size) << c.what;
        }
    }
}

TEST(MpegInputTest, DamagedStreamIndexesAndDecodesWithoutFault) {
    std::vector<uint8_t> bytes = ReadBytes(PalProgramStream());
    uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[4096 + (seed >> 8) % (bytes.size() - 8192)] ^= static_cast<uint8_t>(seed >> 3) | 1;
    }
    const std::string path = TempPath("damaged.mpg");
    WriteBytes(path, bytes);
    RecordPtr record = NewRecord();
    if (MpegInOpen(record.get(), path.c_str()) != MPEGIN_OK) return;  // refusing is fine too
    if (record->hasVideo == 0) return;
    Picture picture(*record);
    for (int n = record->pictureCount; n >= 0; n -= 3) {
        const int result = MpegInDecodeFrame(record.get(), n);
        EXPECT_TRUE(result == MPEGIN_OK || result == MPEGIN_READ_ERROR || result == MPEGIN_END_OF_FILE);
    }
}

// The file callbacks: a plain descriptor stands in for the caller's file object.
intptr_t OpenCallback(const char16_t*, const char* path) {
    const int fd = open(path, O_RDONLY);
    return fd < 0 ? -1 : fd + 1;
}
int SeekCallback(void*, intptr_t handle, uint32_t low, uint32_t high) {
    const off_t at = static_cast<off_t>((uint64_t{high} << 32) | low);
    return lseek(static_cast<int>(handle - 1), at, SEEK_SET) == at ? 0 : 1;
}
uint32_t ReadCallback(void*, intptr_t handle, void* buffer, uint32_t count) {
    const ssize_t got = read(static_cast<int>(handle - 1), buffer, count);
    return got < 0 ? 0 : static_cast<uint32_t>(got);
}
int& CloseCount() {
    static int count = 0;
    return count;
}
void CloseCallback(void*, intptr_t handle) {
    close(static_cast<int>(handle - 1));
    ++CloseCount();
}

TEST(MpegInputTest, ReadsThroughFileCallbacks) {
    const std::string path = PalProgramStream();
    RecordPtr record = NewRecord();
    record->useFileCallbacks = 1;
    record->fileSize = static_cast<int64_t>(ReadBytes(path).size());
    record->openFile = OpenCallback;
    record->seekFile = SeekCallback;
    record->readFile = ReadCallback;
    record->closeFile = CloseCallback;
    CloseCount() = 0;
    ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
    EXPECT_EQ(record->pictureCount, 50);
    Picture picture(*record);
    ASSERT_EQ(MpegInDecodeFrame(record.get(), 30), MPEGIN_OK);
    ExpectPictureColour(picture, 30);
    MpegInClose(record.get());
    EXPECT_GE(CloseCount(), 2);  // the probe and the open file
}

TEST(MpegInputTest, StreamTypesOfOtherContainers) {
    struct Row {
        const char* name;
        const char* arguments;
        int streamType;
        int streamKind;
        int mpeg2;
    };
    // Grey with a white top half, so that a picture upside down shows.
    const char* source =
        "-f lavfi -i \"color=c=gray:s=352x288:r=25,drawbox=x=0:y=0:w=352:h=144:color=white:t=fill\" "
        "-frames:v 30 -g 10 ";
    const Row rows[] = {
        {"es1.m2v", "-c:v mpeg2video -f mpeg2video", 0, 0, 1},
        {"system1.mpg", "-c:v mpeg1video -f mpeg", 1, 0, 0},
        {"clip1.avi", "-c:v mpeg4 -f avi", 1, 3, 0},
        {"clip1.mp4", "-c:v mpeg4 -f mp4", 1, 3, 0},
        {"avc1.mp4", "-c:v libx264 -bf 3 -pix_fmt yuv420p -f mp4", 1, 3, 0},
        {"avc1.mov", "-c:v libx264 -bf 2 -pix_fmt yuv420p -f mov", 1, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = mpegtest::MakeMedia(row.name, std::string(source) + row.arguments);
        ASSERT_FALSE(path.empty());
        RecordPtr record = NewRecord();
        ASSERT_EQ(MpegInOpen(record.get(), path.c_str()), MPEGIN_OK);
        EXPECT_EQ(record->streamType, row.streamType);
        EXPECT_EQ(record->streamKind, row.streamKind);
        EXPECT_EQ(record->mpeg2, row.mpeg2);
        EXPECT_EQ(record->pictureCount, 30);
        EXPECT_EQ(record->longestGop, 10);
        EXPECT_DOUBLE_EQ(record->playbackFrameRate, 25.0);
        Picture picture(*record);
        EXPECT_EQ(MpegInDecodeFrame(record.get(), 17), MPEGIN_OK);
        EXPECT_GT(picture.At(100, 40)[1], 230);
        EXPECT_NEAR(picture.At(100, 240)[1], 128, 6);
        EXPECT_EQ(MpegInDecodeFrame(record.get(), 30), MPEGIN_END_OF_FILE);
    }
}

}  // namespace
