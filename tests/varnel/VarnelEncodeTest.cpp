// The still and motion video encoders: the glue's calling contract against a
// stand-in library, and real streams read back by ffprobe, ffmpeg and a parse of
// our own of the sequence, extension and GOP headers.
#include "varnel/CD3DFrameSource.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelEstimate.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Frames of a moving pattern or of one flat colour; fails at `failAt` (1-based).
class TestSource : public CD3DFrameSource {
public:
    // The number of frames delivered and the number announced are separate, so a test can make the
    // source announce a wrong count.
    TestSource(int frames, int announced) : m_frames(frames), m_announced(announced) {}
    // Zero never matches, because the read counter is already 1 at the first comparison.
    int failAt = 0;
    // Zero selects the moving pattern, so plain black cannot be asked for.
    std::uint32_t flat = 0; // 0x00RRGGBB when non-zero
    int GetFrameCount() override { return m_announced; }
    // Fills 4 bytes per pixel in the order blue, green, red, alpha. The failure check comes before
    // the end check, and both leave the buffer untouched.
    int ReadFrame(std::uint8_t* buffer, int width, int height, int stride, int, int) override
    {
        ++m_read;
        if (m_read == failAt)
            return VARNEL_INTERNAL_ERROR;
        if (m_read > m_frames)
            return VARNEL_END_OF_STREAM;
        for (int y = 0; y < height; ++y) {
            // Rows are stepped by stride and not by width * 4, so padding between rows is left
            // alone.
            std::uint8_t* row = buffer + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = row + 4 * x;
                if (flat != 0) {
                    p[0] = flat & 0xFF;
                    p[1] = (flat >> 8) & 0xFF;
                    p[2] = (flat >> 16) & 0xFF;
                } else {
                    // The blue ramp shifts by 4 levels per frame and wraps at 256. Red is a
                    // chequerboard of 40-pixel squares that swaps every 5 frames: at x = 50, y =
                    // 0, frame 4 gives 1 + 0 + 0, odd, so 220, and frame 5 gives 2, even, so 30.
                    // The motion keeps the encoder from seeing identical pictures.
                    p[0] = static_cast<std::uint8_t>(x + 4 * m_read);
                    p[1] = static_cast<std::uint8_t>(y * 2);
                    p[2] = static_cast<std::uint8_t>(((x / 40 + y / 40 + m_read / 5) & 1) ? 220 : 30);
                }
                p[3] = 255;
            }
        }
        return 0;
    }
    // Accepts the call but does not rewind; the next read continues the count.
    int Seek(int) override { return 0; }

private:
    int m_frames;
    int m_announced;
    int m_read = 0;
};

// Records each position before answering, so the refused one is in the list as well. With stopAt 0
// the answer is never false, since the size is at least 1 by then.
struct Positions : VarnelEncodeProgress {
    std::vector<int> seen;
    int stopAt = 0;
    bool CanContinue(int position, const char*) override
    {
        seen.push_back(position);
        return static_cast<int>(seen.size()) != stopAt;
    }
};

// A stand-in video library recording frames and the end flag.
struct FakeVideo {
    // The replacements are plain static functions without an object, so their state lives in
    // function-local statics and has to be reset before each row.
    static int& Frames() { static int n; return n; }
    static int& EndFlag() { static int f; return f; }
    static int Encode(MpegVideoEncoder*, const std::uint8_t*, int, int, int, std::uint32_t, int)
    {
        ++Frames();
        return 0;
    }
    static int Finish(MpegVideoEncoder*, int stopped)
    {
        // Keeps the flag as passed: 0 after a normal end, 1 when encoding was cut short.
        EndFlag() = stopped;
        return 0;
    }
};

TEST(VarnelEncodeFrames, CallingContract)
{
    // Positions are percentages of the announced count, rounded down: 1, 2 and 3 of 3 give 33, 66
    // and 100. Progress is asked after a frame is read but before it is encoded, which is why
    // stopping at the second call leaves 66 in the list but only one frame encoded. An announced
    // count of 0 reports 0 and does not limit how many frames are taken.
    struct Row {
        const char* name;
        int frames, announced, failAt, stopAt;
        int result;
        std::vector<int> positions;
        int encoded, endFlag;
    } rows[] = {
        {"three frames", 3, 3, 0, 0, VARNEL_OK, {33, 66, 100}, 3, 0},
        {"empty source", 0, 0, 0, 0, VARNEL_OK, {}, 0, 0},
        {"source fails at frame 2", 3, 3, 2, 0, VARNEL_INTERNAL_ERROR, {33}, 1, 1},
        {"source fails at once", 3, 3, 1, 0, VARNEL_INTERNAL_ERROR, {}, 0, 1},
        {"stop before frame 2", 3, 3, 0, 2, VARNEL_USER_INTERRUPT, {33, 66}, 1, 1},
        {"announced none, delivers two", 2, 0, 0, 0, VARNEL_OK, {0, 0}, 2, 0},
    };
    // The call table is shared by the whole process, so it is copied here and put back after the
    // loop; the tests below need the real encoder. Only two entries are swapped. The loop uses
    // EXPECT and not ASSERT, because an early return would skip the restore.
    const VarnelMpegCalls saved = VarnelMpegLibrary();
    VarnelMpegLibrary().videoEncode = FakeVideo::Encode;
    VarnelMpegLibrary().videoFinish = FakeVideo::Finish;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        FakeVideo::Frames() = 0;
        // -1 is a value no row expects, so a missing Finish call shows up.
        FakeVideo::EndFlag() = -1;
        TestSource source(row.frames, row.announced);
        source.failAt = row.failAt;
        Positions progress;
        progress.stopAt = row.stopAt;
        EXPECT_EQ(VarnelEncodeFrames(&source, true, false, (dir / "m.m2v").c_str(), &progress), row.result);
        EXPECT_EQ(progress.seen, row.positions);
        EXPECT_EQ(FakeVideo::Frames(), row.encoded);
        EXPECT_EQ(FakeVideo::EndFlag(), row.endFlag);
        EXPECT_EQ(std::filesystem::exists(dir / "m.m2v"), row.result == VARNEL_OK); // no half file
    }
    VarnelMpegLibrary() = saved;

    TestSource source(1, 1);
    EXPECT_EQ(VarnelEncodeFrames(&source, true, false, nullptr, nullptr), VARNEL_NULL_PTR);
    // A file that cannot be created is reported with the out-of-memory status.
    EXPECT_EQ(VarnelEncodeFrames(&source, true, false, "/nonexistent-folder/m.m2v", nullptr), VARNEL_OUT_OF_MEMORY);
    EXPECT_EQ(VarnelEstimateMuxSize(0), 0u);
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What our parse of the elementary stream finds.
struct Headers {
    // Counts start at 0 and field values at -1, which marks a header that was not found. If a
    // header repeats, the last one's values remain.
    int sequenceHeaders = 0;
    int bitRateValue = -1;
    int vbvSize = -1;
    int videoFormat = -1;
    int gops = 0;
    bool allClosed = true;
    int longestGop = 0;
    bool endCode = false;
    int pictures = 0;
};

// Scans for the start code prefix 00 00 01 and picks fields out of the header that follows. Other
// codes, slices among them, are passed over.
Headers Parse(const std::vector<std::uint8_t>& es)
{
    Headers h;
    int inGop = 0;
    for (std::size_t i = 0; i + 3 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1)
            continue;
        const std::uint8_t code = es[i + 3];
        const std::uint8_t* p = &es[i + 4];
        if (code == 0xB3 && i + 12 <= es.size()) {
            ++h.sequenceHeaders;
            // The bit rate is 18 bits spread over three bytes, in units of 400 bit/s. 9,800,000 /
            // 400 = 24500 is stored as 23, 237 and two zero bits: 23 * 1024 + 237 * 4.
            h.bitRateValue = (p[4] << 10) | (p[5] << 2) | (p[6] >> 6);
            // Ten bits in units of 16384: the low five of one byte and the high five of the next,
            // so 112 is 3 * 32 + 16.
            h.vbvSize = ((p[6] & 0x1F) << 5) | (p[7] >> 3);
        } else if (code == 0xB5 && (p[0] >> 4) == 2) {
            // Extension id 2 is the sequence display extension; the three bits after the id give
            // the video format, 1 for PAL and 2 for NTSC.
            h.videoFormat = (p[0] >> 1) & 7;
        } else if (code == 0xB8 && i + 8 <= es.size()) {
            ++h.gops;
            // The closed-GOP bit follows the 25-bit time code. One open GOP is enough to clear the
            // result for good.
            h.allClosed = h.allClosed && (p[3] & 0x40) != 0;
            inGop = 0;
        } else if (code == 0x00) {
            ++h.pictures;
            h.longestGop = std::max(h.longestGop, ++inGop);
        }
    }
    // The sequence end code has to be the last four bytes; anything written after it counts as
    // missing.
    h.endCode = es.size() >= 4 && es[es.size() - 4] == 0 && es[es.size() - 3] == 0 && es[es.size() - 2] == 1 &&
                es.back() == 0xB7;
    return h;
}

TEST(VarnelEncode, DvdCompliantStreams)
{
    if (!HasTool("ffprobe") || !HasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg tools missing";
    struct Row {
        const char* name;
        bool pal, wide, still;
        const char* probe;
        int gop;
    } rows[] = {
        {"PAL 4:3 still", true, false, true, "mpeg2video,720,576,4:3,25/1", 15},
        {"NTSC 16:9 still", false, true, true, "mpeg2video,720,480,16:9,30000/1001", 18},
        {"PAL 4:3 motion", true, false, false, "mpeg2video,720,576,4:3,25/1", 15},
        {"NTSC 16:9 motion", false, true, false, "mpeg2video,720,480,16:9,30000/1001", 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir / "v.m2v";
        const int height = row.pal ? 576 : 480;
        // 100 frames need several GOPs at either limit, at least 7 of 15 frames or 6 of 18, so the
        // length check sees GOPs in the middle of a stream too.
        TestSource source(100, 100);
        if (row.still) {
            std::vector<std::uint8_t> image(static_cast<std::size_t>(720 * 4 * height));
            source.ReadFrame(image.data(), 720, height, 720 * 4, 0, 0);
            ASSERT_EQ(VarnelEncodeStill(image.data(), row.pal, row.wide, path.c_str()), VARNEL_OK);
        } else {
            ASSERT_EQ(VarnelEncodeFrames(&source, row.pal, row.wide, path.c_str(), nullptr), VARNEL_OK);
        }
        // The stream's line first (the coded-buffer side data may follow it).
        const std::string probe = RunTool("ffprobe -v error -show_entries stream=codec_name,width,height,"
                                          "display_aspect_ratio,r_frame_rate -of csv=p=0 " + path);
        // The search for a comma or line end starts at the expected length, so the commas inside
        // the expected text are skipped and extra fields are cut off, while a longer last value
        // still fails.
        EXPECT_EQ(probe.substr(0, probe.find_first_of(",\n", std::string(row.probe).size())), row.probe);
        EXPECT_EQ(RunTool("ffmpeg -v error -i " + path + " -f null -"), "");
        const Headers h = Parse(ReadAll(path));
        EXPECT_EQ(h.pictures, row.still ? 1 : 100);
        // Equal counts stand for a sequence header with each GOP, which lets a player start at any
        // of them.
        EXPECT_EQ(h.sequenceHeaders, h.gops);
        EXPECT_TRUE(h.allClosed);
        EXPECT_LE(h.longestGop, row.gop);
        EXPECT_EQ(h.bitRateValue * 400, 9800000);
        EXPECT_EQ(h.vbvSize, 112);
        EXPECT_EQ(h.videoFormat, row.pal ? 1 : 2);
        EXPECT_TRUE(h.endCode);
        if (row.still) {
            // 112 * 16384 = 1,835,008 bits is the decoder buffer announced in the header. A still
            // has to fit into it whole, which is 229,376 bytes.
            EXPECT_LE(std::filesystem::file_size(path), 1835008u / 8);
        }
    }
}

TEST(VarnelEncode, FlatColourDecodesWithinFourLevels)
{
    if (!HasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    TestSource source(20, 20);
    source.flat = 0xC87828; // red 200, green 120, blue 40
    ASSERT_EQ(VarnelEncodeFrames(&source, true, false, (dir / "f.m2v").c_str(), nullptr), VARNEL_OK);
    RunTool("ffmpeg -v error -i " + (dir / "f.m2v") + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + (dir / "f.rgb"));
    const auto rgb = ReadAll(dir / "f.rgb");
    // One frame at three bytes per pixel. This also stops the test if ffmpeg wrote nothing, as the
    // loop below would then compare no bytes and pass.
    ASSERT_EQ(rgb.size(), 720u * 576 * 3);
    const int expected[3] = {200, 120, 40};
    // 997 leaves remainder 1 when divided by 3, so successive samples move through red, green and
    // blue while spreading over the picture. The tolerance of 4 leaves room for rounding in the
    // colour conversion and for lossy coding.
    for (std::size_t i = 0; i < rgb.size(); i += 997)
        ASSERT_LE(std::abs(rgb[i] - expected[i % 3]), 4) << i;
}

} // namespace
