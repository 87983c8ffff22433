/*
 * Runs picture files through the any-format decoder and checks the pixels, the detected type or
 * the exception that comes back. Fixtures are made on the spot by ImageMagick from one generated
 * 24 by 16 pattern, so the tests need its convert command. Good files are compared with
 * ImageMagick's own decoding or with pixel values worked out from the pattern. Unsupported,
 * unknown, missing, empty and shortened input must raise PLTextException.
 */
#include "platform/imaging/PLAnyPicDecoder.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLTextException.h"

#include "tests/platform/imaging/ImagingTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace imagingtest;

struct FormatRow {
    const char* name;
    // Must contain the text of file, because MakeFixture replaces its last occurrence with the
    // quoted full path in the temporary folder.
    const char* target;   // convert's output, format prefix and options included
    const char* file;     // the file that target writes
    int tolerance;        // largest byte difference to ImageMagick's own decoding
    // Also decides whether alpha takes part in the comparison; for opaque rows only the colours
    // are compared.
    bool alpha;           // the picture carries real transparency
};

// Every format is written by ImageMagick from the same picture and must
// decode as ImageMagick itself decodes that file.
TEST(PLAnyPicDecoderTest, FormatsDecodeLikeAnIndependentReader)
{
    // A tolerance of 0 asks for identical bytes. JPEG gets 2 because decoders may round their
    // arithmetic differently, and 565 gets 4 because channels of 5 or 6 bits can be widened to 8
    // in more than one way. The expression i/w makes alpha rise from 0 in the left column to 23/24
    // of full in the right one, so a lost or inverted alpha shows up.
    const FormatRow rows[] = {
        {"png", "t.png", "t.png", 0, false},
        {"png with alpha", "-alpha set -channel A -fx 'i/w' +channel ta.png", "ta.png", 0, true},
        {"jpeg", "-quality 92 t.jpg", "t.jpg", 2, false},
        {"gif", "+dither -colors 200 t.gif", "t.gif", 0, false},
        {"gif interlaced with a clear colour", "-alpha set -channel A -fx 'i<3?0:1' +channel +dither -colors 100 "
                                               "-interlace GIF ti.gif", "ti.gif", 0, true},
        {"tiff", "t.tif", "t.tif", 0, false},
        {"tiff lzw", "-compress lzw tl.tif", "tl.tif", 0, false},
        {"bmp 1 bit", "+dither -monochrome BMP3:m1.bmp", "m1.bmp", 0, false},
        {"bmp 4 bit", "+dither -colors 16 BMP3:p4.bmp", "p4.bmp", 0, false},
        {"bmp 8 bit", "+dither -colors 200 BMP3:p8.bmp", "p8.bmp", 0, false},
        {"bmp 8 bit rle", "+dither -colors 200 -compress RLE BMP3:r8.bmp", "r8.bmp", 0, false},
        {"bmp 16 bit 565", "-define bmp:subtype=RGB565 BMP:t16.bmp", "t16.bmp", 4, false},
        {"bmp 24 bit", "BMP3:t24.bmp", "t24.bmp", 0, false},
        {"bmp 32 bit alpha", "-alpha set -channel A -fx 'i/w' +channel BMP:t32.bmp", "t32.bmp", 0, true},
        // ImageMagick keeps the row order as it is and records it in the
        // header; top-left pictures are stored top row first.
        {"tga 24 bit", "-orient topleft t.tga", "t.tga", 0, false},
        {"tga rle", "-orient topleft -compress RLE r.tga", "r.tga", 0, false},
        {"tga colour map", "-orient topleft +dither -colors 200 p.tga", "p.tga", 0, false},
        {"tga grey", "-orient topleft -colorspace gray g.tga", "g.tga", 0, false},
        {"tga 32 bit rle alpha", "-orient topleft -alpha set -channel A -fx 'i/w' +channel -compress RLE a.tga",
         "a.tga", 0, true},
        {"pcx palette", "+dither -colors 200 p8.pcx", "p8.pcx", 0, false},
        {"pcx 24 bit", "t24.pcx", "t24.pcx", 0, false},
        {"pgm binary", "-colorspace gray g.pgm", "g.pgm", 0, false},
        {"pgm text", "-colorspace gray -compress none ga.pgm", "ga.pgm", 0, false},
        {"ppm text", "-compress none a.ppm", "a.ppm", 0, false},
        {"ppm 16 bit", "-depth 16 w.ppm", "w.ppm", 0, false},
        {"photoshop flat", "t.psd", "t.psd", 0, false},
    };
    TempDir dir;
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = MakeFixture(dir, row.target, row.file);
        // A failed conversion ends the whole test here, and the rows after it are not tried.
        ASSERT_FALSE(path.empty()) << row.target;
        PLBmp expected;
        // The size must match the pattern's default, since the raw file carries no header:
        // ReferenceDecode accepts only 24 * 16 * 4 = 1536 bytes.
        ASSERT_TRUE(ReferenceDecode(path, 24, 16, expected));

        PLAnyPicDecoder decoder;
        PLDIBSection bmp;
        decoder.MakeBmpFromFile(path.c_str(), &bmp, 32);
        EXPECT_EQ(decoder.GetWidth(), 24);
        EXPECT_EQ(decoder.GetHeight(), 16);
        EXPECT_EQ(bmp.GetBitsPerPixel(), 32);
        EXPECT_EQ(bmp.HasAlpha(), row.alpha);
        EXPECT_LE(MaxDifference(bmp, expected, row.alpha), row.tolerance);
        if (!row.alpha) {
            // MaxDifference skips alpha for these rows, so one pixel is checked here to show that
            // opaque pictures are filled with full alpha, not 0.
            EXPECT_EQ(bmp.GetPixel32(5, 7).a, 255);
        }
    }
}

TEST(PLAnyPicDecoderTest, ContentDecidesNotTheName)
{
    TempDir dir;
    // The PNG: prefix decides what convert writes, whatever the extension. MakeFixture replaces
    // only the name after it, so the prefix survives.
    const std::string path = MakeFixture(dir, "PNG:really-a-png.bmp", "really-a-png.bmp");
    ASSERT_FALSE(path.empty());
    PLAnyPicDecoder decoder;
    PLDIBSection bmp;
    decoder.MakeBmpFromFile(path.c_str(), &bmp);
    EXPECT_EQ(decoder.GetFileType(), PLPicType::Png);
    EXPECT_EQ(bmp.GetWidth(), 24);
    EXPECT_EQ(bmp.GetPixel32(0, 0), PLPixel32(0, 0, 0, 255));
    // Follows from the pattern's formulas at x = 1, y = 0: red 1 * 37, green 1 * 5, blue 1 * 1.
    // Three different values also reveal swapped channels.
    EXPECT_EQ(bmp.GetPixel32(1, 0), PLPixel32(37, 5, 1, 255));
}

TEST(PLAnyPicDecoderTest, KindsWithoutAReaderAreNamed)
{
    // The first 512 bytes are zero, so the kind can be recognised only by looking beyond them.
    Bytes pict(512, 0);
    for (std::uint8_t b : {0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, 0x11, 0x02, 0xFF})
        pict.push_back(b);
    pict.resize(600, 0);
    const Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string epsText = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
    const Bytes eps(epsText.begin(), epsText.end());
    const Bytes junk = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    struct Row {
        const char* name;
        Bytes bytes;
        int code;
        const char* text;
    };
    // A kind that is recognised but has no reader gets a different code from data that is not
    // recognised at all, and its message must name the kind so that a user can tell what the file
    // was.
    const Row rows[] = {
        {"pict", pict, PL_ERRFORMAT_NOT_SUPPORTED, "PICT"},
        {"metafile", wmf, PL_ERRFORMAT_NOT_SUPPORTED, "metafile"},
        {"eps", eps, PL_ERRFORMAT_NOT_SUPPORTED, "PostScript"},
        {"unknown", junk, PL_ERRUNKNOWN_FILE_TYPE, "Unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PLAnyPicDecoder decoder;
        PLDIBSection bmp;
        try {
            decoder.MakeBmpFromMemory(row.bytes.data(), row.bytes.size(), &bmp);
            // Reached only when nothing was thrown. An exception of another type isn't caught here
            // and fails the test as well.
            ADD_FAILURE() << "decoded";
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.GetCode(), row.code);
            EXPECT_NE(std::string(e.GetText()).find(row.text), std::string::npos) << e.GetText();
        }
    }
    TempDir dir;
    const std::string empty = dir.File("empty.png");
    WriteFile(empty, Bytes());
    // A file that can't be opened and one that opens but holds nothing must be told apart by their
    // codes.
    for (const auto& [path, code] : {std::pair<std::string, int>{"/nonexistent/picture.png", PL_ERRFILE_NOT_FOUND},
                                     {empty, PL_ERREND_OF_FILE}}) {
        SCOPED_TRACE(path);
        PLAnyPicDecoder decoder;
        PLDIBSection bmp;
        try {
            decoder.MakeBmpFromFile(path.c_str(), &bmp);
            ADD_FAILURE() << "decoded";
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.GetCode(), code);
        }
    }
}

// Files cut short anywhere raise the kit's exception and leave the caller's
// bitmap as it was.
TEST(PLAnyPicDecoderTest, TruncatedFilesRaise)
{
    const std::pair<const char*, const char*> fixtures[] = {
        {"t.png", "t.png"},
        {"-quality 90 t.jpg", "t.jpg"},
        {"+dither -colors 200 t.gif", "t.gif"},
        {"t.tif", "t.tif"},
        {"BMP3:t24.bmp", "t24.bmp"},
        {"+dither -colors 200 -compress RLE BMP3:r8.bmp", "r8.bmp"},
        {"-compress RLE r.tga", "r.tga"},
        {"t.tga", "t.tga"},
        {"+dither -colors 200 p8.pcx", "p8.pcx"},
        {"t24.pcx", "t24.pcx"},
        {"g.pgm", "g.pgm"},
        {"-compress none a.ppm", "a.ppm"},
        {"t.psd", "t.psd"},
    };
    TempDir dir;
    for (const auto& [target, file] : fixtures) {
        SCOPED_TRACE(target);
        const std::string path = MakeFixture(dir, target, file);
        ASSERT_FALSE(path.empty());
        const Bytes whole = ReadFile(path);
        // Keeps the fixed cuts of up to 30 bytes inside the file, so each part really is shorter
        // than the whole.
        ASSERT_GT(whole.size(), 60u);
        for (std::size_t cut : {std::size_t(0), std::size_t(2), std::size_t(9), std::size_t(30), whole.size() / 2}) {
            SCOPED_TRACE(cut);
            // The cuts fall before any data, within the first few bytes, a little further in and
            // halfway through the file. At 0 the vector is empty and its data pointer may be null,
            // so the decoder must go by the size.
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            PLAnyPicDecoder decoder;
            PLDIBSection bmp;
            // The size differs from the 24 by 16 fixture on purpose: a width still at 3 after the
            // exception shows that the decoder didn't replace the caller's bitmap with a partial
            // picture.
            bmp.Create(3, 3, 32, false);
            EXPECT_THROW(decoder.MakeBmpFromMemory(part.data(), part.size(), &bmp), PLTextException);
            EXPECT_EQ(bmp.GetWidth(), 3);
        }
    }
}

} // namespace
