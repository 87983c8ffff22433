// Hand-made files for the variants no common writer produces: RLE4 with
// moves, top-down rows, empty alpha bytes, bottom-up Targa, PCX bit planes,
// and damaged headers.

#include "platform/imaging/PLAnyPicDecoder.h"
#include "platform/imaging/PLBmpDecoder.h"
#include "platform/imaging/PLTextException.h"

#include "tests/platform/imaging/ImagingTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace imagingtest;

// A bitmap file with a 40-byte info header; palette entries are 0x00RRGGBB.
Bytes BmpFile(int width, int height, int bitCount, int compression, const std::vector<std::uint32_t>& palette,
              const Bytes& pixels)
{
    Bytes b = {'B', 'M'};
    const std::uint32_t offBits = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
    PutLE32(b, offBits + static_cast<std::uint32_t>(pixels.size())); // file size
    PutLE32(b, 0);                                                    // reserved
    PutLE32(b, offBits);                                              // pixel offset
    PutLE32(b, 40);                                                   // header size
    PutLE32(b, static_cast<std::uint32_t>(width));
    PutLE32(b, static_cast<std::uint32_t>(height)); // negative: top-down
    PutLE16(b, 1);                                  // planes
    PutLE16(b, static_cast<unsigned>(bitCount));
    PutLE32(b, static_cast<std::uint32_t>(compression));
    PutLE32(b, static_cast<std::uint32_t>(pixels.size()));
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, static_cast<std::uint32_t>(palette.size())); // colours used
    PutLE32(b, 0);
    for (std::uint32_t c : palette)
        PutLE32(b, c);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

PLPixel32 Rgb(std::uint32_t v)
{
    return PLPixel32(PLBYTE(v >> 16), PLBYTE(v >> 8), PLBYTE(v), 255);
}

TEST(ReaderFixturesTest, BmpRle4WithMovesAndLiterals)
{
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Bottom line: a run of 5 alternating 1,2 then end of line. Middle line:
    // move right 2 (and up 0), a literal of three nibbles 3,1,2 (padded),
    // end of line. Top line: end of bitmap at once (keeps colour 0).
    const Bytes rle = {5, 0x12, 0, 0, 0, 2, 2, 0, 0, 3, 0x31, 0x20, 0, 0, 0, 1};
    Bytes file = BmpFile(6, 3, 4, 2, palette, rle);
    PLBmp bmp;
    ASSERT_EQ(DecodeCode(file, &bmp), PL_ERROK);
    const std::uint32_t expect[3][6] = {
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0x0000FF, 0xFF0000, 0x00FF00, 0},
        {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0},
    };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(bmp.GetPixel32(x, y), Rgb(expect[y][x])) << x << "," << y;
    }
    // Cut before the end-of-bitmap mark: the file is truncated.
    file.pop_back();
    EXPECT_EQ(DecodeCode(file), PL_ERREND_OF_FILE);
}

TEST(ReaderFixturesTest, BmpTopDownAndEmptyAlpha)
{
    // 2 x 2, 24 bits, top-down: the first stored row is the top line.
    const Bytes rows24 = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    PLBmp bmp;
    ASSERT_EQ(DecodeCode(BmpFile(2, -2, 24, 0, {}, rows24), &bmp), PL_ERROK);
    EXPECT_EQ(bmp.GetPixel32(0, 0), PLPixel32(255, 0, 0, 255));
    EXPECT_EQ(bmp.GetPixel32(1, 1), PLPixel32(255, 255, 255, 255));

    // 32 bits whose alpha bytes are all 0: an opaque picture.
    const Bytes rows32 = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_EQ(DecodeCode(BmpFile(2, 1, 32, 0, {}, rows32), &bmp), PL_ERROK);
    EXPECT_FALSE(bmp.HasAlpha());
    EXPECT_EQ(bmp.GetPixel32(1, 0), PLPixel32(6, 5, 4, 255));
}

TEST(ReaderFixturesTest, TargaBottomUpByDefault)
{
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLE16(tga, 2); // width
    PutLE16(tga, 2); // height
    tga.push_back(24);
    tga.push_back(0); // origin bottom-left
    // Stored bottom row first: blue, green; then the top row: red, white.
    for (std::uint8_t v : {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255})
        tga.push_back(v);
    PLBmp bmp;
    ASSERT_EQ(DecodeCode(tga, &bmp), PL_ERROK);
    EXPECT_EQ(bmp.GetPixel32(0, 0), PLPixel32(255, 0, 0, 255));
    EXPECT_EQ(bmp.GetPixel32(1, 0), PLPixel32(255, 255, 255, 255));
    EXPECT_EQ(bmp.GetPixel32(0, 1), PLPixel32(0, 0, 255, 255));
}

Bytes PcxHeader(int bits, int planes, int width, int height, int bytesPerLine)
{
    Bytes h = {0x0A, 5, 1, static_cast<std::uint8_t>(bits)};
    PutLE16(h, 0);
    PutLE16(h, 0);
    PutLE16(h, static_cast<unsigned>(width - 1));
    PutLE16(h, static_cast<unsigned>(height - 1));
    PutLE16(h, 72);
    PutLE16(h, 72);
    h.resize(16 + 48, 0); // empty 16-colour palette
    h.push_back(0);
    h.push_back(static_cast<std::uint8_t>(planes));
    PutLE16(h, static_cast<unsigned>(bytesPerLine));
    h.resize(128, 0);
    return h;
}

TEST(ReaderFixturesTest, PcxBitPlanes)
{
    // One plane of one bit: black and white, a run of two 0xF0 bytes.
    Bytes mono = PcxHeader(1, 1, 12, 1, 2);
    for (std::uint8_t v : {0xC2, 0xF0})
        mono.push_back(v);
    PLBmp bmp;
    ASSERT_EQ(DecodeCode(mono, &bmp), PL_ERROK);
    EXPECT_EQ(bmp.GetPixel32(0, 0), PLPixel32(255, 255, 255, 255));
    EXPECT_EQ(bmp.GetPixel32(4, 0), PLPixel32(0, 0, 0, 0xFF));
    EXPECT_EQ(bmp.GetPixel32(8, 0), PLPixel32(255, 255, 255, 255));

    // Four planes of one bit make a 16-colour index, plane 0 lowest; with an
    // empty header palette the standard colours apply. Pixel 0: planes
    // 0 and 2 set = 5 (magenta); pixel 1: all four = 15 (white).
    // Bytes of 0xC0 and above must be written as runs of one.
    Bytes ega = PcxHeader(1, 4, 2, 1, 2);
    for (std::uint8_t v : {0xC1, 0xC0, 0, 0xC1, 0x40, 0, 0xC1, 0xC0, 0, 0xC1, 0x40, 0})
        ega.push_back(v);
    ASSERT_EQ(DecodeCode(ega, &bmp), PL_ERROK);
    EXPECT_EQ(bmp.GetPixel32(0, 0), PLPixel32(170, 0, 170, 255));
    EXPECT_EQ(bmp.GetPixel32(1, 0), PLPixel32(255, 255, 255, 255));
}

TEST(ReaderFixturesTest, DamagedHeadersGiveTheirCodes)
{
    Bytes badHeader = BmpFile(2, 2, 24, 0, {}, Bytes(16, 0));
    badHeader[14] = 7; // info header size
    Bytes jpegInBmp = BmpFile(2, 2, 24, 4, {}, Bytes(16, 0));
    Bytes wideBmp = BmpFile(40000, 1, 24, 0, {}, Bytes(16, 0));
    Bytes shortBmp = BmpFile(4, 4, 24, 0, {}, Bytes(47, 0)); // one byte short
    Bytes badPcx = PcxHeader(8, 1, 4, 4, 4);
    badPcx[4] = 10; // xMin 10 > xMax 3
    auto text = [](const char* s) { return Bytes(s, s + std::strlen(s)); };
    struct Row {
        const char* name;
        Bytes bytes;
        int code;
    };
    const Row rows[] = {
        {"bmp header size", badHeader, PL_ERRFORMAT_UNKNOWN},
        {"bmp holding a jpeg", jpegInBmp, PL_ERRFORMAT_NOT_SUPPORTED},
        {"bmp too wide", wideBmp, PL_ERRDIB_TOO_LARGE},
        {"bmp one byte short", shortBmp, PL_ERREND_OF_FILE},
        {"pcx inverted window", badPcx, PL_ERRFORMAT_UNKNOWN},
        {"pgm maximum 0", text("P5 2 2 0\n...."), PL_ERRFORMAT_UNKNOWN},
        {"pgm huge width", text("P5 99999999999 2 255\n"), PL_ERRFORMAT_UNKNOWN},
        {"ppm sample above maximum", text("P3 1 1 15\n1 2 16\n"), PL_ERRFORMAT_UNKNOWN},
        {"pgm text cut", text("P2 2 2 255\n1 2 3"), PL_ERREND_OF_FILE},
        {"pgm too large", text("P5 30000 30000 255\n"), PL_ERRDIB_TOO_LARGE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeCode(row.bytes), row.code);
    }

    // A decoder may be held to a smaller picture than the kit's limit.
    PLBmpDecoder decoder;
    decoder.SetMaxPixels(3);
    PLBmp bmp;
    const Bytes small = BmpFile(2, 2, 24, 0, {}, Bytes(16, 0));
    try {
        decoder.MakeBmpFromMemory(small.data(), small.size(), &bmp);
        ADD_FAILURE() << "decoded";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRDIB_TOO_LARGE);
    }
}

} // namespace
