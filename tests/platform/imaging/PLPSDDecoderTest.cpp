#include "platform/imaging/PLPSDDecoder.h"
#include "platform/imaging/PLAnyPicDecoder.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLTextException.h"

#include "tests/platform/imaging/ImagingTestUtil.h"
#include "tests/platform/imaging/PsdWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace imagingtest;

PLPixel32 IconColour(int x, int y)
{
    // Column 0 is fully transparent; the rest half-covering.
    return PLPixel32(PLBYTE(200 + x), PLBYTE(10 * y), 7, x == 0 ? 0 : 200);
}

PLPixel32 HighlightColour(int x, int y)
{
    return PLPixel32(PLBYTE(x * 30), 255, PLBYTE(y * 30), 255);
}

PLPixel32 CompositeColour(int x, int y)
{
    return PLPixel32(PLBYTE(x * 25), PLBYTE(y * 30), 99, PLBYTE(100 + x));
}

// A 10 x 8 document: "Icon" reaches past the top-left corner, "Highlight"
// (raw channels, no transparency channel) past the bottom-right, and an
// empty third layer repeats the name "Icon".
Bytes TwoLayerDocument(int depth = 8, bool large = false)
{
    std::vector<PsdLayer> layers(3);
    layers[0] = {"Icon", -2, -3, 4, 5, true, true, IconColour};
    layers[1] = {"Highlight", 5, 6, 12, 14, false, false, HighlightColour};
    layers[2] = {"Icon", 0, 0, 0, 0, true, true, IconColour};
    return WritePsd(10, 8, layers, CompositeColour, true, depth, large);
}

void ExpectPixels(const PLBmp& bmp, PLPixel32 (*colour)(int, int))
{
    for (int y = 0; y < bmp.GetHeight(); ++y) {
        for (int x = 0; x < bmp.GetWidth(); ++x)
            ASSERT_EQ(bmp.GetPixel32(x, y), colour(x, y)) << x << "," << y;
    }
}

struct Variant {
    int depth;
    bool large;
};

class PLPSDDecoderVariantTest : public ::testing::TestWithParam<Variant> {};

// The same document with 8 and with 16 bits per channel (whose layers live
// in a tagged block of their own), and in the wide-length variant of the
// format, reads the same.
TEST_P(PLPSDDecoderVariantTest, LayersKeepTheirRectanglesOffsetsAndNames)
{
    const Bytes file = TwoLayerDocument(GetParam().depth, GetParam().large);
    PLMemSource source;
    ASSERT_EQ(source.Open(file.data(), file.size()), 0);
    PLPSDDecoder decoder;
    decoder.Open(&source);
    EXPECT_EQ(decoder.GetWidth(), 10);
    EXPECT_EQ(decoder.GetHeight(), 8);
    ASSERT_EQ(decoder.GetNumLayers(), 3);

    PLDIBSection layer;
    decoder.GetNextLayer(layer);
    EXPECT_EQ(decoder.GetLayerName(), "Icon");
    EXPECT_EQ(decoder.GetLayerOffset(), (PLPoint{-3, -2}));
    ASSERT_EQ(layer.GetWidth(), 8);
    ASSERT_EQ(layer.GetHeight(), 6);
    EXPECT_TRUE(layer.HasAlpha());
    ExpectPixels(layer, IconColour);

    decoder.GetNextLayer(layer);
    EXPECT_EQ(decoder.GetLayerName(), "Highlight");
    EXPECT_EQ(decoder.GetLayerOffset(), (PLPoint{6, 5}));
    ASSERT_EQ(layer.GetWidth(), 8);
    ASSERT_EQ(layer.GetHeight(), 7);
    ExpectPixels(layer, HighlightColour); // no transparency channel: opaque

    decoder.GetNextLayer(layer);
    EXPECT_EQ(decoder.GetLayerName(), "Icon");
    EXPECT_TRUE(layer.IsEmpty());

    try {
        decoder.GetNextLayer(layer);
        ADD_FAILURE() << "read past the last layer";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRBAD_PARAMETER);
    }
    decoder.GetImage(layer);
    ExpectPixels(layer, CompositeColour);
    decoder.Close();
}

INSTANTIATE_TEST_SUITE_P(Variants, PLPSDDecoderVariantTest,
                         ::testing::Values(Variant{8, false}, Variant{16, false}, Variant{8, true}, Variant{16, true}));

TEST(PLPSDDecoderTest, CompositeFromFileAndMemory)
{
    const Bytes file = TwoLayerDocument();
    TempDir dir;
    const std::string path = dir.File("doc.psd");
    WriteFile(path, file);

    PLPSDDecoder decoder;
    PLDIBSection composite;
    decoder.MakeBmpFromFile(path.c_str(), &composite);
    EXPECT_TRUE(composite.HasAlpha());
    ExpectPixels(composite, CompositeColour);

    // The general decoder reads the same composite from memory; the layered
    // reading can then start again on the same file.
    PLAnyPicDecoder any;
    PLDIBSection again;
    any.MakeBmpFromMemory(file.data(), file.size(), &again, 32);
    EXPECT_TRUE(again.AlmostEqual(composite, 0));
    decoder.OpenFile(path.c_str());
    EXPECT_EQ(decoder.GetNumLayers(), 3);
}

// Layers written by an independent writer (ImageMagick), one of them at a
// negative offset.
TEST(PLPSDDecoderTest, ReadsLayersOfAnotherWriter)
{
    TempDir dir;
    const std::string path = dir.File("im.psd");
    ASSERT_TRUE(Convert("-size 10x8 xc:'#336699' \\( -size 4x3 xc:red -repage +2+1 -set label Icon \\) "
                        "\\( -size 5x2 xc:'#0000ff80' -repage -1+6 -set label Highlight \\) "
                        "-depth 8 -type TrueColorAlpha '" + path + "'"));
    PLPSDDecoder decoder;
    decoder.OpenFile(path.c_str());
    ASSERT_EQ(decoder.GetNumLayers(), 2);
    PLDIBSection layer;
    decoder.GetNextLayer(layer);
    EXPECT_EQ(decoder.GetLayerName(), "Icon");
    EXPECT_EQ(decoder.GetLayerOffset(), (PLPoint{2, 1}));
    EXPECT_EQ(layer.GetWidth(), 4);
    EXPECT_EQ(layer.GetPixel32(3, 2), PLPixel32(255, 0, 0, 255));
    decoder.GetNextLayer(layer);
    EXPECT_EQ(decoder.GetLayerName(), "Highlight");
    EXPECT_EQ(decoder.GetLayerOffset(), (PLPoint{-1, 6}));
    EXPECT_EQ(layer.GetPixel32(0, 1), PLPixel32(0, 0, 255, 128));
}

// Every cut of the file and a set of damaged fields raise the kit's
// exception from whichever step meets the damage.
TEST(PLPSDDecoderTest, DamagedDocumentsRaise)
{
    const Bytes whole = TwoLayerDocument();
    auto readAll = [](const Bytes& bytes) {
        PLMemSource source;
        if (source.Open(bytes.data(), bytes.size()) != 0)
            throw PLTextException(PL_ERREND_OF_FILE, "empty");
        PLPSDDecoder decoder;
        decoder.Open(&source);
        PLBmp bmp;
        for (int i = 0; i < decoder.GetNumLayers(); ++i)
            decoder.GetNextLayer(bmp);
        decoder.GetImage(bmp);
    };
    ASSERT_NO_THROW(readAll(whole));
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(readAll(part), PLTextException) << "cut at " << cut;
    }

    // Offsets: header fields, then the first layer record after the
    // 26-byte header, two empty sections and the two section lengths.
    constexpr std::size_t kRecord = 26 + 4 + 4 + 4 + 4 + 2;
    struct Row {
        const char* name;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        int code;
    };
    const Row rows[] = {
        {"version 3", 4, {0, 3}, PL_ERRFORMAT_NOT_SUPPORTED},
        {"no channels", 12, {0, 0}, PL_ERRFORMAT_UNKNOWN},
        {"32-bit channels", 22, {0, 32}, PL_ERRFORMAT_NOT_SUPPORTED},
        {"lab colour", 24, {0, 9}, PL_ERRFORMAT_NOT_SUPPORTED},
        {"huge picture", 14, {0x7F, 0, 0, 0}, PL_ERRDIB_TOO_LARGE},
        {"layer count beyond the data", kRecord - 2, {0x7F, 0xFF}, PL_ERRFORMAT_UNKNOWN},
        {"inverted layer rectangle", kRecord + 8, {0x80, 0, 0, 0}, PL_ERRFORMAT_UNKNOWN},
        {"huge layer", kRecord + 12, {0x7F, 0, 0, 0}, PL_ERRDIB_TOO_LARGE},
        {"channel length beyond the file", kRecord + 16 + 2 + 2, {0x7F, 0, 0, 0}, PL_ERREND_OF_FILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bad = whole;
        std::copy(row.bytes.begin(), row.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(row.offset));
        try {
            readAll(bad);
            ADD_FAILURE() << "read";
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.GetCode(), row.code) << e.GetText();
        }
    }
}

} // namespace
