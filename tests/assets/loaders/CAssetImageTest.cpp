/*
 * Checks the loaders for still images, layered documents and definition texts, both as plain files
 * and as zip members. Each test writes its files, gets tokens for them and asks the manager's
 * asset for a typed interface through the fixture's Interface helper. Loading happens on demand,
 * so a broken or vanished file shows up as an error code when it is used, not when it is added.
 * The layered tests share one small generated document whose layers partly lie outside the canvas.
 */
#include "tests/assets/AssetTestSupport.h"

#include "assets/loaders/CAssetImage.h"
#include "assets/loaders/CAssetIni.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/text/DvdErr.h"
#include "tests/platform/imaging/PsdWriter.h"

using namespace assettest;

namespace {

class CAssetLoaderTest : public AssetTest {
protected:
    // A failed load is recorded with the token's path and the manager's code, but the test goes
    // on, so callers must check the result for null before using it. Null also comes back when the
    // asset lacks the interface or it is of another type.
    template <class I>
    I* Interface(const CAssetToken& token, DWORD id)
    {
        CAsset* asset = manager->GetAsset(token);
        EXPECT_NE(asset, nullptr) << token.GetPath().ToUtf8() << " code " << manager->GetLastError();
        return asset ? dynamic_cast<I*>(asset->GetInterface(id)) : nullptr;
    }
};

TEST_F(CAssetLoaderTest, StillImagesLoadAs32Bits)
{
    struct Row {
        const char* file;
        const char* output; // ImageMagick's format prefix and options
    };
    const Row rows[] = {
        {"p.png", "PNG:"},          {"j.jpg", "JPEG:"},          {"g.gif", "GIF:"},
        {"t.tif", "TIFF:"},         {"b1.bmp", "-monochrome BMP3:"}, {"b4.bmp", "-colors 16 -type Palette BMP3:"},
        {"b8.bmp", "+noise Random -colors 200 -type Palette BMP3:"}, {"b24.bmp", "-type TrueColor BMP3:"}, {"b32.bmp", "-type TrueColorAlpha BMP:"},
        {"t.tga", "TGA:"},          {"p.pcx", "PCX:"},           {"g.pgm", "PGM:"},
        {"really-png.bmp", "PNG:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string out(row.output);
        // The last word is the format prefix, put in front of the file name, and what comes before
        // it are options. "-colors 16 -type Palette BMP3:" splits into "-colors 16 -type Palette"
        // and "BMP3:", while "PNG:" alone leaves the options empty.
        const std::size_t split = out.rfind(' ');
        const std::string options = split == std::string::npos ? "" : out.substr(0, split);
        const std::string format = split == std::string::npos ? out : out.substr(split + 1);
        ASSERT_TRUE(MakePicture("-size 10x6 gradient:red-blue " + options, format + Media(row.file)));
        auto* image = Interface<CImageSource>(TokenOf(Media(row.file)), ASSET_CAP_IMAGE);
        ASSERT_NE(image, nullptr);
        int width = 0;
        int height = 0;
        EXPECT_EQ(image->GetSize(width, height), 0);
        EXPECT_EQ(width, 10);
        EXPECT_EQ(height, 6);
        PLDIBSection copy;
        EXPECT_EQ(image->GetImage(copy), 0);
        // Whatever depth the file was stored in, down to one bit, the copy handed out has 32 bits.
        EXPECT_EQ(copy.GetBitsPerPixel(), 32);
        EXPECT_EQ(copy.GetWidth(), 10);
    }
}

// A pixel source for the document writer, which calls it with a position. The four of them ignore
// the position and give a flat, opaque colour.
PLPixel32 Red(int, int)
{
    return PLPixel32(255, 0, 0, 255);
}
PLPixel32 Green(int, int)
{
    return PLPixel32(0, 255, 0, 255);
}
PLPixel32 Blue(int, int)
{
    return PLPixel32(0, 0, 255, 255);
}
PLPixel32 Grey(int, int)
{
    return PLPixel32(128, 128, 128, 255);
}

// Builds three layers under two names. The rectangles run top, left, bottom, right, with the last
// two exclusive: "Shadow" spans rows 15 to 29 and columns 30 to 49, of which the 40 x 20 canvas
// shows rows 15 to 19 and columns 30 to 39. The grey source serves the composite, not a layer.
std::string TwoLayerPsd()
{
    using imagingtest::PsdLayer;
    // A 40 x 20 document: "Icon" hangs off the top-left corner, "Shadow"
    // off the bottom-right, and a second "Icon" comes later.
    const std::vector<PsdLayer> layers = {
        {"Icon", -5, -10, 5, 10, true, true, &Red},
        {"Shadow", 15, 30, 30, 50, true, true, &Green},
        {"Icon", 0, 0, 2, 2, true, true, &Blue},
    };
    const imagingtest::Bytes bytes = imagingtest::WritePsd(40, 20, layers, &Grey, false);
    // Built from iterators, so zero bytes in the document are kept.
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(CAssetLoaderTest, LayersByNameOnTheDocumentCanvas)
{
    WriteText(Media("doc.psd"), TwoLayerPsd());
    const CAssetToken token = TokenOf(Media("doc.psd"));
    auto* layered = Interface<CLayeredImage>(token, ASSET_CAP_LAYERED);
    ASSERT_NE(layered, nullptr);
    // The composite answers as a still image.
    auto* composite = Interface<CImageSource>(token, ASSET_CAP_IMAGE);
    ASSERT_NE(composite, nullptr);
    int width = 0;
    int height = 0;
    EXPECT_EQ(composite->GetSize(width, height), 0);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);

    CStringArray names;
    EXPECT_EQ(layered->GetLayerNames(names), 0);
    ASSERT_EQ(names.GetSize(), 2); // "Icon" once
    auto* asset = static_cast<CAssetLayered*>(layered->GetAsset());
    // The layer count includes both layers called "Icon", although the list of names gives that
    // name once.
    EXPECT_EQ(asset->GetLayerCount(), 3);
    // Offsets are x before y, the reverse of the rectangle's order, and stay negative for a layer
    // that starts outside the canvas.
    EXPECT_EQ(asset->GetLayerOffsets()[0], (PLPoint{-10, -5}));

    // The later "Icon" (2 x 2 blue at the corner) answers the name.
    PLDIBSection layer;
    ASSERT_EQ(layered->GetLayer(layer, u"Icon"), 0);
    ASSERT_EQ(layer.GetWidth(), 40);
    ASSERT_EQ(layer.GetHeight(), 20);
    EXPECT_EQ(layer.GetPixel32(1, 1), PLPixel32(0, 0, 255, 255));
    // The first "Icon" covers this position in red, so a clear pixel shows that layers of the same
    // name are not merged.
    EXPECT_EQ(layer.GetPixel32(2, 2), PLPixel32(0, 0, 0, 0));

    // "Shadow" is clipped to the canvas; the rest of the canvas is clear.
    ASSERT_EQ(layered->GetLayer(layer, u"Shadow"), 0);
    EXPECT_EQ(layer.GetPixel32(30, 15), PLPixel32(0, 255, 0, 255));
    EXPECT_EQ(layer.GetPixel32(39, 19), PLPixel32(0, 255, 0, 255));
    EXPECT_EQ(layer.GetPixel32(29, 15), PLPixel32(0, 0, 0, 0));
    EXPECT_EQ(layer.GetPixel32(30, 14), PLPixel32(0, 0, 0, 0));

    // Names match with case; an unknown name leaves the destination alone.
    EXPECT_EQ(layered->GetLayer(layer, u"icon"), ASSET_NO_SUCH_PSD_LAYER);
    EXPECT_EQ(layered->GetLayer(layer, u"Nothing"), ASSET_NO_SUCH_PSD_LAYER);
    // The bitmap still holds the "Shadow" layer from the last successful call.
    EXPECT_EQ(layer.GetPixel32(30, 15), PLPixel32(0, 255, 0, 255));

    PLDIBSection fitted;
    // A width of 0 turns fitting off, and the layer comes back at the canvas size of 40 x 20.
    ASSERT_EQ(layered->GetLayerFitted(fitted, u"Shadow", 0, 32), 0);
    EXPECT_EQ(fitted.GetWidth(), 40);
    ASSERT_EQ(layered->GetLayerFitted(fitted, u"Shadow", 32, 32), 0);
    EXPECT_EQ(fitted.GetWidth(), 32);
    EXPECT_EQ(fitted.GetHeight(), 32);
    // 40 x 20 fits as 32 x 16 with white bands above and below.
    EXPECT_EQ(fitted.GetPixel32(0, 0).GetValue() & 0xFFFFFF, 0xFFFFFFu);
    // The fitted picture fills rows 8 to 23, so this is its bottom right corner, which falls
    // within "Shadow".
    EXPECT_EQ(fitted.GetPixel32(31, 23).GetG(), 255);
}

TEST_F(CAssetLoaderTest, ZipMembers)
{
    ASSERT_TRUE(MakePicture("-size 5x3 xc:red", "PNG:" + Media("pic.png")));
    ASSERT_TRUE(WriteZip(Media("kit.zip"), {{"art/doc.psd", TwoLayerPsd()},
                                            {"pic.png", ReadText(Media("pic.png"))},
                                            {"Round.dsh", "[SHAPE]\nname = Round\nsize = 12\nscale = 1.5\n"},
                                            {"broken.png", "nope"}}));
    std::vector<CAssetToken> tokens;
    ASSERT_EQ(manager->AddFile(U(Media("kit.zip")), tokens), 0);
    // The unreadable broken.png is counted as well, since adding an archive does not decode its
    // members.
    ASSERT_EQ(tokens.size(), 4u);

    auto* layered = Interface<CLayeredImage>(tokens[0], ASSET_CAP_LAYERED);
    ASSERT_NE(layered, nullptr);
    PLDIBSection layer;
    EXPECT_EQ(layered->GetLayer(layer, u"Shadow"), 0);
    CString name;
    layered->GetAsset()->GetFileName(name);
    EXPECT_EQ(name, CString(u"kit.zip : doc.psd"));

    auto* image = Interface<CImageSource>(tokens[1], ASSET_CAP_IMAGE);
    ASSERT_NE(image, nullptr);
    int width = 0;
    int height = 0;
    EXPECT_EQ(image->GetSize(width, height), 0);
    EXPECT_EQ(width, 5);

    auto* definition = Interface<CDefinitionText>(tokens[2], ASSET_CAP_DEFINITION);
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(definition->HasSection(u"SHAPE"));
    // Section names are matched with case.
    EXPECT_FALSE(definition->HasSection(u"shape"));
    EXPECT_EQ(definition->GetString(u"SHAPE", u"name"), CString(u"Round"));
    EXPECT_EQ(definition->GetInt(u"SHAPE", u"size"), 12);
    EXPECT_DOUBLE_EQ(definition->GetDouble(u"SHAPE", u"scale"), 1.5);
    definition->GetAsset()->GetFileName(name);
    EXPECT_EQ(name, CString(u"kit.zip : Round.dsh"));

    EXPECT_EQ(manager->GetAsset(tokens[3]), nullptr);
    EXPECT_EQ(manager->GetLastError(), IMAGE_LIB_ERR);

    // Without the archive, the next load answers the zip reader's code and
    // the interface its empty values.
    manager->Purge(false, false);
    fs::remove(Media("kit.zip"));
    EXPECT_EQ(definition->GetString(u"SHAPE", u"name"), CString());
    EXPECT_EQ(definition->GetInt(u"SHAPE", u"size"), 0);
    EXPECT_EQ(manager->GetLastError(), BAD_ZIP_FILE);
    // The image interface returns the load's code itself, whereas the definition interface gives
    // empty values and leaves the code with the manager.
    EXPECT_EQ(image->GetSize(width, height), BAD_ZIP_FILE);
}

TEST_F(CAssetLoaderTest, DefinitionFiles)
{
    WriteText(program + "/shapes/Star.dsh", "[SHAPEDEF]\nasset = star.png\npoints=5\n");
    std::vector<CAssetToken> tokens;
    ASSERT_EQ(manager->AddFile(U(program + "/shapes/Star.dsh"), tokens), 0);
    // A file inside the program folder gets a token relative to that folder, not its full path.
    EXPECT_EQ(tokens[0].GetPath(), CString(u"\\shapes\\Star.dsh"));
    auto* definition = Interface<CDefinitionText>(tokens[0], ASSET_CAP_DEFINITION);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetInt(u"SHAPEDEF", u"points"), 5);
    // The asset name in a definition is resolved against the definition's own token, so "star.png"
    // lands beside Star.dsh in "\shapes\".
    EXPECT_EQ(CAssetToken(tokens[0], definition->GetString(u"SHAPEDEF", u"asset")).GetPath(),
              CString(u"\\shapes\\star.png"));
    // Asking an asset for a capability it does not have gives null, not an error.
    EXPECT_EQ(definition->GetAsset()->GetInterface(ASSET_CAP_IMAGE), nullptr);

    // A definition that vanished fails to load with 200.
    fs::create_directories(program + "/shapes/Gone.dsh");
    // A folder stands where the definition should be. Registering it succeeds, and the failure
    // appears only when GetAsset tries to read it as a file.
    ASSERT_EQ(manager->RegisterFile(U(program + "/shapes/Gone.dsh"), u"\\shapes\\", tokens), 0);
    EXPECT_EQ(manager->GetAsset(tokens.back()), nullptr);
    EXPECT_EQ(manager->GetLastError(), READ_FILE_ERR);
}

} // namespace
