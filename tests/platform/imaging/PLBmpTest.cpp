/*
 * Checks the bitmap classes from raw memory layout up to files on disk. The first tests pin down
 * row order, channel order, copying, buffer hand-over and size limits. The later ones build on
 * that and compare whole pictures after resizing or after an encode and decode round trip.
 * Gradient supplies the pictures for the copy and encoder tests, while CreateCode turns the
 * exception from a refused size into a code that a table can list.
 */
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLAnyPicDecoder.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLFilterResize.h"
#include "platform/imaging/PLPicEncoder.h"
#include "platform/imaging/PLTextException.h"

#include "tests/platform/imaging/ImagingTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace imagingtest;

// Returns the code carried by the exception, or PL_ERROK when Create returns normally. Exceptions
// of other types pass through and fail the calling test.
int CreateCode(int width, int height, int bpp)
{
    PLBmp bmp;
    try {
        bmp.Create(width, height, bpp, false);
    } catch (const PLTextException& e) {
        return e.GetCode();
    }
    return PL_ERROK;
}

// A smooth picture, kind to JPEG.
PLDIBSection Gradient(int width, int height, bool alpha)
{
    // Integer division keeps colours below 255: width 4 gives red 0, 63, 127, 191. Alpha grows by
    // 10 per column, so it wraps past column 25; the widths used with alpha here, 4 and 13, stay
    // below that.
    PLDIBSection bmp;
    bmp.Create(width, height, 32, alpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.SetPixel32(x, y, PLPixel32(PLBYTE(x * 255 / width), PLBYTE(y * 255 / height), 128,
                                           alpha ? PLBYTE(x * 10) : 255));
    }
    return bmp;
}

TEST(PLBmpTest, RowsAreStoredBottomUp)
{
    PLDIBSection bmp;
    bmp.Create(3, 2, 32, false);
    EXPECT_EQ(bmp.GetBytesPerLine(), 12);
    EXPECT_EQ(bmp.GetBitsPerPixel(), 32);
    // The first memory row is the bottom line; the row table lists top first.
    EXPECT_EQ(bmp.GetLineArray()[1], bmp.GetBits());
    EXPECT_EQ(bmp.GetLineArray()[0], bmp.GetBits() + 12);
    EXPECT_EQ(bmp.GetPixel32(2, 1), PLPixel32(0, 0, 0, 0)); // created cleared
    bmp.SetPixel32(0, 0, PLPixel32(1, 2, 3, 4));            // top-left
    const PLBYTE expected[4] = {3, 2, 1, 4};                // blue, green, red, alpha
    EXPECT_EQ(std::memcmp(bmp.GetBits() + 12, expected, 4), 0);
    // Alpha sits in the top byte, then red, green and blue. Stored little-endian, this value gives
    // the byte order 3, 2, 1, 4 compared above.
    EXPECT_EQ(PLPixel32(1, 2, 3, 4).GetValue(), 0x04010203u);

    // Pixels from outside memory, given top-down or bottom-up.
    const PLBYTE rows[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    PLBmp a;
    // The fifth argument says whether the source is bottom-up. With false, the first four bytes
    // are the top row; with true, the last four are. Source bytes are in blue, green, red, alpha
    // order, so 10, 11, 12, 13 reads back as red 12, green 11, blue 10.
    a.CreateFromPixels(1, 2, rows, 4, false, true);
    EXPECT_EQ(a.GetPixel32(0, 0), PLPixel32(12, 11, 10, 13));
    a.CreateFromPixels(1, 2, rows, 4, true, true);
    EXPECT_EQ(a.GetPixel32(0, 0), PLPixel32(22, 21, 20, 23));
    // Two 32-bit pixels need 8 bytes per row, but the stride given is 4.
    EXPECT_THROW(a.CreateFromPixels(2, 2, rows, 4, true, true), PLTextException); // stride too short
}

TEST(PLBmpTest, CopiesAreDeepAndDetachingEmpties)
{
    PLDIBSection bmp = Gradient(4, 3, true);
    PLDIBSection copy;
    copy.CreateCopy(bmp);
    EXPECT_TRUE(copy.HasAlpha());
    EXPECT_TRUE(copy.AlmostEqual(bmp, 0));
    EXPECT_NE(copy.GetBits(), bmp.GetBits());
    // If the two shared one buffer, this write would change both and they would still compare
    // equal.
    copy.SetPixel32(0, 0, PLPixel32(9, 9, 9, 9));
    EXPECT_FALSE(copy.AlmostEqual(bmp, 0));
    PLBmp assigned;
    assigned = bmp;
    EXPECT_TRUE(assigned.AlmostEqual(bmp, 0));

    // The address has to be taken before detaching, because bmp gives it up. Finding the same
    // address in the block shows that the buffer was handed over, not copied.
    const PLBYTE* bits = bmp.GetBits();
    PLDIBBlock block = bmp.DetachBits();
    EXPECT_EQ(block.bits.get(), bits);
    EXPECT_EQ(block.width, 4);
    EXPECT_EQ(block.height, 3);
    EXPECT_EQ(block.bytesPerLine, 16);
    EXPECT_TRUE(block.hasAlpha);
    EXPECT_TRUE(bmp.IsEmpty());
    EXPECT_EQ(bmp.GetBits(), nullptr);
    EXPECT_EQ(bmp.GetLineArray(), nullptr);
    EXPECT_EQ(bmp.GetBitsPerPixel(), 0);
}

TEST(PLBmpTest, SizesAreBounded)
{
    struct Row {
        const char* name;
        int width;
        int height;
        int bpp;
        int code;
    };
    // In the "too many pixels" row both sides are shorter than the refused 32769, so it is the
    // product that fails: 16384 x 16385 is one row of 16384 pixels above 2^28. A zero width is
    // accepted and raises nothing.
    const Row rows[] = {
        {"ordinary", 640, 480, 32, PL_ERROK},
        {"depth left to the kit", 8, 8, 0, PL_ERROK},
        {"empty", 0, 5, 32, PL_ERROK},
        {"side too long", 32769, 1, 32, PL_ERRDIB_TOO_LARGE},
        {"too many pixels", 16384, 16385, 32, PL_ERRDIB_TOO_LARGE},
        {"negative", -1, 4, 32, PL_ERRFORMAT_UNKNOWN},
        {"24 bits", 4, 4, 24, PL_ERRFORMAT_NOT_SUPPORTED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CreateCode(row.width, row.height, row.bpp), row.code);
    }
}

TEST(PLBmpTest, BilinearResize)
{
    PLDIBSection src;
    src.Create(2, 1, 32, false);
    src.SetPixel32(0, 0, PLPixel32(0, 0, 0, 255));
    src.SetPixel32(1, 0, PLPixel32(255, 255, 255, 255));
    PLDIBSection dst;
    dst.CreateFilteredCopy(src, PLFilterResizeBilinear(4, 3));
    ASSERT_EQ(dst.GetWidth(), 4);
    ASSERT_EQ(dst.GetHeight(), 3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(dst.GetPixel32(0, y), PLPixel32(0, 0, 0, 255));
        // Pixel centres are mapped: column 1 of 4 lands at (1 + 0.5) * 2 / 4 - 0.5 = 0.25 between
        // the two source pixels, and 0.25 * 255 = 63.75 rounds to 64. Columns 0 and 3 map outside
        // the source centres and take the edge colours.
        EXPECT_EQ(dst.GetPixel32(1, y), PLPixel32(64, 64, 64, 255));
        EXPECT_EQ(dst.GetPixel32(3, y), PLPixel32(255, 255, 255, 255));
    }
    // In place, and downwards: a uniform picture stays uniform.
    PLDIBSection uniform;
    uniform.Create(40, 30, 32, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            uniform.SetPixel32(x, y, PLPixel32(10, 20, 30, 255));
    // Interpolation weights must add up to one, or the flat colour would drift; the last pixel
    // also covers the far edge.
    uniform.ApplyFilter(PLFilterResizeBilinear(7, 5));
    ASSERT_EQ(uniform.GetWidth(), 7);
    EXPECT_EQ(uniform.GetPixel32(6, 4), PLPixel32(10, 20, 30, 255));

    // No picture or no size: the kit's exception, the destination untouched.
    PLDIBSection empty;
    EXPECT_THROW(dst.CreateFilteredCopy(empty, PLFilterResizeBilinear(4, 4)), PLTextException);
    EXPECT_THROW(dst.CreateFilteredCopy(src, PLFilterResizeBilinear(0, 4)), PLTextException);
    EXPECT_EQ(dst.GetWidth(), 4);
}

TEST(PLBmpTest, EncodersWriteFilesOthersRead)
{
    TempDir dir;
    struct Row {
        const char* name;
        bool alpha;
    };
    for (const Row& row : {Row{"24 bits", false}, Row{"32 bits with alpha", true}}) {
        SCOPED_TRACE(row.name);
        PLDIBSection picture = Gradient(13, 7, row.alpha);
        const std::string path = dir.File("out.bmp");
        PLBmpEncoder encoder;
        encoder.MakeFileFromBmp(path.c_str(), &picture);
        const Bytes bytes = ReadFile(path);
        // Rows are padded to a multiple of 4 bytes: 39 bytes become 40 at 24 bits, while 52 at 32
        // bits needs no padding. With 54 bytes of headers the files are 334 and 418 bytes long.
        const std::size_t rowBytes = row.alpha ? 13 * 4 : (13 * 3 + 3) / 4 * 4;
        EXPECT_EQ(bytes.size(), 54 + rowBytes * 7);

        PLAnyPicDecoder decoder;
        PLDIBSection back;
        decoder.MakeBmpFromFile(path.c_str(), &back);
        EXPECT_EQ(MaxDifference(back, picture, row.alpha), 0);
        PLBmp reference;
        // A second reader catches mistakes that the encoder and the kit's own decoder might share
        // and so cancel out.
        ASSERT_TRUE(ReferenceDecode(path, 13, 7, reference));
        EXPECT_EQ(MaxDifference(reference, picture), 0);
    }

    PLDIBSection picture = Gradient(64, 48, false);
    PLJPEGEncoder jpeg;
    EXPECT_EQ(jpeg.GetQuality(), 75);
    jpeg.SetQuality(95);
    const Bytes fine = jpeg.MakeMemoryFromBmp(picture);
    jpeg.SetQuality(5);
    const Bytes coarse = jpeg.MakeMemoryFromBmp(picture);
    EXPECT_LT(coarse.size(), fine.size());
    PLBmp back;
    ASSERT_EQ(DecodeCode(fine, &back), PL_ERROK);
    EXPECT_LE(MaxDifference(back, picture), 6);
    const std::string path = dir.File("out.jpg");
    // The encoder keeps its last quality, still 5 from the coarse picture, so it must be raised
    // again for the tolerance of 6 below.
    jpeg.SetQuality(95);
    jpeg.MakeFileFromBmp(path.c_str(), &picture);
    PLBmp reference;
    ASSERT_TRUE(ReferenceDecode(path, 64, 48, reference));
    EXPECT_LE(MaxDifference(reference, picture), 6);

    try {
        // Caught by hand because EXPECT_THROW checks just the type, and the code matters here.
        jpeg.MakeFileFromBmp("/nonexistent-folder/out.jpg", &picture);
        ADD_FAILURE() << "wrote";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRACCESS_DENIED);
    }
    PLDIBSection empty;
    EXPECT_THROW(jpeg.MakeMemoryFromBmp(empty), PLTextException);
}

} // namespace
