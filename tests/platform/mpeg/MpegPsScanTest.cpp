// The index's own program-stream reader against the demuxer: every stream below is
// indexed both ways and the index file and record image must match byte for byte. Where
// our reader gives way, the demuxer's index comes out, which the same comparison checks.

#include "platform/mpeg/input/MpegInput.h"
#include "platform/mpeg/input/MpegInputEngine.h"
#include "platform/mpeg/input/MpegPsScan.h"

#include "MpegMediaFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using mpegtest::MakeMedia;
using mpegtest::MediaFolder;
using mpegtest::ReadBytes;
using mpegtest::WriteBytes;
using tq::mpeg::PsIndexMode;

struct Indexed {
    int result = -1;
    bool fast = false;
    int pictures = 0;
    std::vector<uint8_t> index;  // the .vnf bytes
    std::vector<uint8_t> image;  // the .inf bytes
};

struct ModeGuard {
    explicit ModeGuard(PsIndexMode mode) { tq::mpeg::SetPsIndexMode(mode); }
    ~ModeGuard() { tq::mpeg::SetPsIndexMode(PsIndexMode::Auto); }
};

Indexed IndexWith(const std::string& path, PsIndexMode mode) {
    ModeGuard guard(mode);
    Indexed out;
    MpegStreamRecord* record = MpegInCreate(0, 0);
    record->mpeg2 = 1;
    out.result = MpegInOpen(record, path.c_str());
    out.fast = record->engine->fastIndexed;
    out.pictures = record->pictureCount;
    const std::string vnf = path + (mode == PsIndexMode::Auto ? ".fast.vnf" : ".demux.vnf");
    if (out.result == MPEGIN_OK && MpegInSaveIndex(record, 0, vnf.c_str()) == MPEGIN_OK) out.index = ReadBytes(vnf);
    out.image.resize(MPEG_STREAM_RECORD_SIZE);
    MpegInWriteRecordImage(*record, out.image.data());
    MpegInFree(record);
    return out;
}

// Walks the packs of a program stream and calls `edit` with each video PES header.
template <typename Edit>
void ForEachVideoPes(std::vector<uint8_t>& bytes, Edit edit) {
    std::size_t at = 0;
    int n = 0;
    while (at + 6 <= bytes.size()) {
        if (!(bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1)) {
            ++at;
            continue;
        }
        const uint8_t code = bytes[at + 3];
        if (code == 0xBA) {
            at += (bytes[at + 4] & 0xC0) == 0x40 ? 14 + (bytes[at + 13] & 7) : 12;
            continue;
        }
        if (code < 0xBB) {
            ++at;
            continue;
        }
        const std::size_t length = (bytes[at + 4] << 8) | bytes[at + 5];
        if (code >= 0xE0 && code <= 0xEF) edit(bytes.data() + at, n++);
        at += 6 + length;
    }
}

struct Case {
    const char* name;
    const char* ffmpeg;   // ffmpeg arguments before the output file
    bool expectFast;      // our reader is expected to index it without giving way
};

const Case kCases[] = {
    {"pal_ac3_mp2.vob", "-f lavfi -i testsrc=s=720x576:r=25:d=3 -f lavfi -i sine=r=48000:d=3 -f lavfi -i sine=r=48000:d=3 "
                        "-map 0:v -map 1:a -map 2:a -c:v mpeg2video -g 12 -bf 2 -b:v 6M -c:a:0 ac3 -c:a:1 mp2 -f dvd", true},
    {"ntsc_lpcm.vob", "-f lavfi -i testsrc=s=720x480:r=30000/1001:d=3 -f lavfi -i sine=r=48000:d=3 "
                      "-c:v mpeg2video -g 15 -bf 2 -b:v 5M -c:a pcm_s16be -f dvd", true},
    {"closed_gop.vob", "-f lavfi -i testsrc=s=720x576:r=25:d=3 -f lavfi -i sine=r=48000:d=3 "
                       "-c:v mpeg2video -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -b:v 6M -c:a mp2 -f dvd", true},
    {"audio_first.vob", "-f lavfi -i sine=r=48000:d=3 -f lavfi -i testsrc=s=720x576:r=25:d=3 -map 0:a -map 1:v "
                        "-c:v mpeg2video -g 12 -bf 2 -b:v 6M -c:a mp2 -f dvd", true},
    {"three_b.vob", "-f lavfi -i testsrc=s=352x288:r=25:d=3 -c:v mpeg2video -g 18 -bf 3 -b:v 2M -f vob", true},
    {"interlaced.vob", "-f lavfi -i testsrc=s=720x576:r=25:d=3 -f lavfi -i sine=r=48000:d=3 "
                       "-c:v mpeg2video -flags +ildct+ilme -top 1 -g 12 -bf 2 -b:v 6M -c:a ac3 -f dvd", true},
    {"mpeg1_system.mpg", "-f lavfi -i testsrc=s=352x288:r=25:d=3 -f lavfi -i sine=r=44100:d=3 "
                         "-c:v mpeg1video -g 12 -bf 2 -b:v 1.1M -maxrate 1.1M -minrate 1.1M -bufsize 320k "
                         "-c:a mp2 -f mpeg", true},
    // No bit rate in the sequence header (variable rate): the record takes the demuxer's.
    {"mpeg1_variable.mpg", "-f lavfi -i testsrc=s=352x288:r=25:d=3 -c:v mpeg1video -g 12 -bf 2 -f mpeg", false},
    {"mpeg1_ip_only.mpg", "-f lavfi -i testsrc=s=352x288:r=25:d=3 -c:v mpeg1video -g 12 -bf 0 -f mpeg", false},
    {"mpeg2_ip_only.vob", "-f lavfi -i testsrc=s=720x576:r=25:d=3 -c:v mpeg2video -g 12 -bf 0 -f vob", false},
    {"intra_only.vob", "-f lavfi -i testsrc=s=352x288:r=25:d=2 -c:v mpeg2video -g 1 -f vob", false},
    {"near_wrap.vob", "-f lavfi -i testsrc=s=352x288:r=25:d=4 -c:v mpeg2video -g 12 -bf 2 "
                      "-output_ts_offset 95441 -f vob", false},
    {"elementary.m2v", "-f lavfi -i testsrc=s=352x288:r=25:d=2 -c:v mpeg2video -g 12 -bf 2 -f mpeg2video", false},
};

void ExpectSame(const std::string& path, bool expectFast) {
    SCOPED_TRACE(path);
    const Indexed fast = IndexWith(path, PsIndexMode::Auto);
    const Indexed demux = IndexWith(path, PsIndexMode::DemuxerOnly);
    std::printf("%s: %s, %d pictures\n", path.c_str(), fast.fast ? "our reader" : "demuxer", demux.pictures);
    EXPECT_FALSE(demux.fast);
    EXPECT_EQ(fast.result, demux.result);
    EXPECT_EQ(fast.pictures, demux.pictures);
    EXPECT_GT(demux.pictures, 0);
    EXPECT_TRUE(fast.index == demux.index) << "index files differ (" << fast.index.size() << " / "
                                           << demux.index.size() << " bytes)";
    EXPECT_TRUE(fast.image == demux.image) << "record images differ";
    if (expectFast) {
        EXPECT_TRUE(fast.fast) << "our reader gave way";
    }
}

TEST(MpegPsScanTest, GeneratedStreamsIndexAlikeBothWays) {
    for (const Case& c : kCases) {
        const std::string path = MakeMedia(c.name, c.ffmpeg);
        ASSERT_FALSE(path.empty()) << c.name;
        ExpectSame(path, c.expectFast);
    }
}

TEST(MpegPsScanTest, CutAndShiftedStreamsIndexAlikeBothWays) {
    const std::string source = MakeMedia(kCases[0].name, kCases[0].ffmpeg);
    ASSERT_FALSE(source.empty());
    const std::vector<uint8_t> bytes = ReadBytes(source);
    // Cut inside a video packet, inside a pack header, at a pack boundary; started inside
    // a pack and inside a video packet.
    const std::size_t cuts[] = {bytes.size() / 2 + 777, bytes.size() / 3 * 2 / 2048 * 2048 + 5,
                                bytes.size() / 4 / 2048 * 2048};
    int n = 0;
    for (const std::size_t cut : cuts) {
        const std::string path = (MediaFolder() / ("cut" + std::to_string(n++) + ".vob")).string();
        WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        ExpectSame(path, false);
    }
    for (const std::size_t skip : {std::size_t{7}, std::size_t{2048 * 5 + 100}, std::size_t{2048 * 40 + 1500}}) {
        const std::string path = (MediaFolder() / ("start" + std::to_string(skip) + ".vob")).string();
        WriteBytes(path, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end()));
        ExpectSame(path, false);
    }
}

TEST(MpegPsScanTest, PicturesWithoutTimeStampsIndexAlikeBothWays) {
    const std::string source = MakeMedia(kCases[0].name, kCases[0].ffmpeg);
    ASSERT_FALSE(source.empty());
    for (const int every : {3, 7}) {
        std::vector<uint8_t> bytes = ReadBytes(source);
        // The time stamps of every n-th video packet become header padding.
        ForEachVideoPes(bytes, [&](uint8_t* pes, int n) {
            if ((pes[6] & 0xC0) == 0x80 && n % every == 1) {
                const int length = pes[8];
                pes[7] = 0;
                for (int i = 0; i < length; ++i) pes[9 + i] = 0xFF;
            }
        });
        const std::string path = (MediaFolder() / ("untimed" + std::to_string(every) + ".vob")).string();
        WriteBytes(path, bytes);
        ExpectSame(path, false);
    }
}

}  // namespace
