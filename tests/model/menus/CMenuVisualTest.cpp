// Menu visuals: sources built from a still, a layered picture and an MPEG
// video; the layer choice; lengths and sizes; the range checks of scale and
// offset; the record with its kinds and its damaged forms.

#include "CDvdMenuTestSupport.h"
#include "tests/platform/imaging/PsdWriter.h"

#include "core/text/DvdErr.h"
#include "model/menus/CMenuVisual.h"

#include <cstdlib>
#include <functional>
#include <limits>

namespace {

PLPixel32 Solid(int, int)
{
    return PLPixel32(200, 100, 50, 255);
}

/// A 40 x 20 layered document with the named layers.
std::string LayeredFile(const std::vector<std::string>& names)
{
    std::vector<imagingtest::PsdLayer> layers;
    for (const std::string& name : names)
        layers.push_back({name, 0, 0, 10, 10, true, true, &Solid});
    const imagingtest::Bytes bytes = imagingtest::WritePsd(40, 20, layers, &Solid, false);
    return std::string(bytes.begin(), bytes.end());
}

class CMenuVisualTest : public menutest::MenuAssetTest {
protected:
    CAssetToken Layered(const std::string& name, const std::vector<std::string>& layers)
    {
        assettest::WriteText(Media(name), LayeredFile(layers));
        return Token(name);
    }
    /// Two seconds of 25 frames/s PAL MPEG-2 at a display aspect of 16:9.
    CAssetToken WideVideo()
    {
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=2 "
            "-c:v mpeg2video -aspect 16:9 -f mpeg " +
            Media("wide.mpg");
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Token("wide.mpg");
    }
};

} // namespace

TEST_F(CMenuVisualTest, LayerChoice)
{
    struct Row {
        const char* name;
        std::vector<std::string> layers;
        int status;
        const char16_t* shown;
    };
    const Row rows[] = {
        {"background wins", {"Overlay", "Background", "Highlight"}, 0, u"Background"},
        {"last when all are special", {"Overlay", "Highlight"}, 0, u"Highlight"},
        {"no layers", {}, ASSET_NO_SUCH_PSD_LAYER, nullptr},
    };
    int file = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMenuVisual visual;
        EXPECT_EQ(visual.SetSource(Layered("doc" + std::to_string(file++) + ".psd", row.layers)), row.status);
        auto* layers = dynamic_cast<CVisualLayers*>(visual.GetSource());
        if (!row.shown) {
            EXPECT_EQ(visual.GetSource(), nullptr);
            continue;
        }
        ASSERT_NE(layers, nullptr);
        ASSERT_EQ(layers->m_layerNames.size(), 1u);
        EXPECT_TRUE(layers->m_layerNames[0] == row.shown);
        int w = 0, h = 0;
        EXPECT_EQ(visual.GetSourceSize(w, h), 0);
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 20);
    }
}

TEST_F(CMenuVisualTest, StillsEmptyTokensAndRanges)
{
    CMenuVisual visual;
    int w = 0, h = 0;
    EXPECT_EQ(visual.GetSourceSize(w, h), ASSET_INVALID);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(visual.SetSource(CAssetToken()), EMPTY_PATH);
    EXPECT_EQ(visual.SetSource(CAssetToken(u"\\proj\\gone.png")), ASSET_CANNOT_LOAD);
    ASSERT_EQ(visual.SetSource(Picture("-size 30x12 xc:blue", "blue.png")), 0);
    EXPECT_EQ(visual.GetSource()->GetKind(), CVisualSource::KIND_STILL);
    EXPECT_EQ(visual.GetSourceSize(w, h), 0);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(visual.GetLength(), 0.0);
    EXPECT_FALSE(visual.SetPosterTime(TRUE, 5));

    visual.SetScale(1.5f);
    visual.SetScale(0.4f);
    visual.SetOffset(20, -30);
    visual.SetOffset(-101, 0);
    EXPECT_EQ(visual.GetScale(), 1.5f);
    EXPECT_EQ(visual.GetOffsetX(), 20);
    EXPECT_EQ(visual.GetOffsetY(), -30);
}

TEST_F(CMenuVisualTest, MotionVideoLengthAndDisplaySize)
{
    CMenuVisual visual;
    ASSERT_EQ(visual.SetSource(WideVideo()), 0);
    auto* motion = dynamic_cast<CVisualMotion*>(visual.GetSource());
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->m_nPosterFrame, CGlobal::Instance().GetSettingInt(CGlobal::SETTING_POSTERFRAME));
    int w = 0, h = 0;
    EXPECT_EQ(visual.GetSourceSize(w, h), 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);

    motion->m_dDuration = 2.5;
    EXPECT_DOUBLE_EQ(visual.GetLength(), 2.5);
    motion->m_dDuration = -1.0;
    motion->m_nStartFrame = 25;
    motion->m_nEndFrame = 100;
    EXPECT_DOUBLE_EQ(visual.GetLength(), 3.0);
    motion->m_nEndFrame = 0; // the end of the video: 50 frames
    motion->m_nStartFrame = 0;
    EXPECT_DOUBLE_EQ(visual.GetLength(), 2.0);
    // Frame numbers from a damaged file: far apart, yet a plain positive length.
    motion->m_nStartFrame = std::numeric_limits<LONG>::min();
    motion->m_nEndFrame = std::numeric_limits<LONG>::max();
    EXPECT_DOUBLE_EQ(visual.GetLength(), 4294967295.0 / 25);
    motion->m_nStartFrame = 0;
    EXPECT_TRUE(visual.SetPosterTime(FALSE, 7));
    EXPECT_EQ(motion->m_nStartFrame, 7);
    EXPECT_EQ(visual.GetLength(), 0.0);
}

TEST_F(CMenuVisualTest, RecordKeepsKindValuesAndDropsMismatches)
{
    menutest::SetFileVersion(true);
    const CAssetToken video = WideVideo();
    CMenuVisual visual;
    ASSERT_EQ(visual.SetSource(video), 0);
    auto* motion = static_cast<CVisualMotion*>(visual.GetSource());
    motion->m_dDuration = 4.0;
    motion->m_nOffset = 3;
    visual.SetScale(0.75f);
    const Bytes bytes = menutest::StoreDocBytes([&](CArchive& ar) { visual.Serialize(ar); });
    CMenuVisual read;
    menutest::LoadDocBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    auto* readMotion = dynamic_cast<CVisualMotion*>(read.GetSource());
    ASSERT_NE(readMotion, nullptr);
    EXPECT_EQ(readMotion->m_dDuration, 4.0);
    EXPECT_EQ(readMotion->m_nOffset, 3);
    EXPECT_EQ(read.GetScale(), 0.75f);
    EXPECT_EQ(menutest::StoreDocBytes([&](CArchive& ar) { read.Serialize(ar); }), bytes);

    // The file behind the token became a still: the video's values stay out
    // of it and the rest of the record still reads.
    std::filesystem::remove(Media("wide.mpg"));
    ASSERT_TRUE(assettest::MakePicture("-size 16x16 xc:green", "PNG32:" + Media("wide.mpg.png")));
    std::filesystem::rename(Media("wide.mpg.png"), Media("wide.mpg"));
    CAssetManager::Instance().Purge(true, true);
    CMenuVisual swapped;
    menutest::LoadDocBytes(bytes, [&](CArchive& ar) { swapped.Serialize(ar); });
    EXPECT_EQ(swapped.GetScale(), 0.75f);
    EXPECT_EQ(dynamic_cast<CVisualMotion*>(swapped.GetSource()), nullptr);

    // An empty visual writes kind 0 and reads back without a source.
    CMenuVisual empty;
    empty.SetOffset(-5, 6);
    const Bytes none = menutest::StoreDocBytes([&](CArchive& ar) { empty.Serialize(ar); });
    CMenuVisual back;
    menutest::LoadDocBytes(none, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetSource(), nullptr);
    EXPECT_EQ(back.GetOffsetY(), 6);
}

TEST_F(CMenuVisualTest, MovedMediaKeepTheirRecordUntilTheyAreBack)
{
    menutest::SetFileVersion(true);
    struct Row {
        const char* name;
        std::string file;
        std::function<CAssetToken()> make;
        std::function<void(CMenuVisual&)> edit;
    };
    const Row rows[] = {
        {"video", "wide.mpg", [&] { return WideVideo(); },
         [](CMenuVisual& visual) {
             auto* motion = static_cast<CVisualMotion*>(visual.GetSource());
             motion->m_bMotion = FALSE;
             motion->m_nPosterFrame = 12;
             motion->m_nStartFrame = 5;
             motion->m_nEndFrame = 40;
             motion->m_nOffset = 2;
             motion->m_dDuration = 1.5;
         }},
        {"layers", "doc.psd", [&] { return Layered("doc.psd", {"Back", "Front"}); },
         [](CMenuVisual& visual) { static_cast<CVisualLayers*>(visual.GetSource())->m_layerNames = {u"Front"}; }},
        {"still", "red.png", [&] { return Picture("-size 4x4 xc:red", "red.png"); }, [](CMenuVisual&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMenuVisual visual;
        ASSERT_EQ(visual.SetSource(row.make()), 0);
        row.edit(visual);
        visual.SetScale(1.25f);
        visual.SetOffset(-7, 9);
        const int kind = visual.GetSource()->GetKind();
        const Bytes bytes = menutest::StoreDocBytes([&](CArchive& ar) { visual.Serialize(ar); });

        // Read while the file is away: no source, the same record written back,
        // also from a copy (an undo snapshot or a duplicated item).
        std::filesystem::rename(Media(row.file), Media(row.file + ".away"));
        CAssetManager::Instance().Purge(false, true);
        CMenuVisual missing;
        menutest::LoadDocBytes(bytes, [&](CArchive& ar) { missing.Serialize(ar); });
        EXPECT_EQ(missing.GetSource(), nullptr);
        EXPECT_EQ(menutest::StoreDocBytes([&](CArchive& ar) { missing.Serialize(ar); }), bytes);
        CMenuVisual copy(missing);
        EXPECT_EQ(menutest::StoreDocBytes([&](CArchive& ar) { copy.Serialize(ar); }), bytes);

        // With the file back, the record read from that save is whole again.
        std::filesystem::rename(Media(row.file + ".away"), Media(row.file));
        CAssetManager::Instance().Purge(false, true);
        CMenuVisual back;
        menutest::LoadDocBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
        ASSERT_NE(back.GetSource(), nullptr);
        EXPECT_EQ(back.GetSource()->GetKind(), kind);
        EXPECT_EQ(menutest::StoreDocBytes([&](CArchive& ar) { back.Serialize(ar); }), bytes);

        // A new file chosen while the old one is away starts from its defaults.
        missing.SetSource(CAssetToken());
        const Bytes cleared = menutest::StoreDocBytes([&](CArchive& ar) { missing.Serialize(ar); });
        CMenuVisual emptyRead;
        menutest::LoadDocBytes(cleared, [&](CArchive& ar) { emptyRead.Serialize(ar); });
        EXPECT_EQ(emptyRead.GetSource(), nullptr);
        EXPECT_TRUE(emptyRead.IsEmpty());
    }
}

TEST_F(CMenuVisualTest, DamagedLayerCountsAndOldFiles)
{
    menutest::SetFileVersion(true);
    Bytes record = StoreBytes([](CArchive& ar) {
        CAssetToken(u"\\proj\\a.psd").Serialize(ar);
        ar << static_cast<DWORD>(CVisualSource::KIND_LAYERS) << static_cast<DWORD>(0x7FFFFFFF);
    });
    CMenuVisual visual;
    EXPECT_THROW(menutest::LoadDocBytes(record, [&](CArchive& ar) { visual.Serialize(ar); }), CArchiveException);

    // A file of version 0.0 has no kind; reading it marks the document modified.
    menutest::BoundDocument bound;
    menutest::SetFileVersion(false);
    const CAssetToken still = Picture("-size 4x4 xc:red", "red.png");
    CMenuVisual old;
    ASSERT_EQ(old.SetSource(still), 0);
    // Every archive is written as the current version: the old record is the
    // current one without the kind that follows the token.
    Bytes bytes = menutest::StoreDocBytes([&](CArchive& ar) { old.Serialize(ar); });
    const std::size_t token = StoreBytes([&](CArchive& ar) { CAssetToken(still).Serialize(ar); }).size();
    ASSERT_GE(bytes.size(), token + 4);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(token), bytes.begin() + static_cast<std::ptrdiff_t>(token) + 4);
    CMenuVisual read;
    menutest::LoadDocBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_NE(read.GetSource(), nullptr);
    EXPECT_GT(bound.document.marks, 0);
    menutest::SetFileVersion(true);
}
