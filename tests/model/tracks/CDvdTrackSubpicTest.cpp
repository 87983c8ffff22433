/*
 * Checks subtitle items on a track: their defaults, placement in a stream without overlaps,
 * conversion of subtitle times to frames, drawing, storing and import from files. Times inside a
 * track are start and length in frames, and a span excludes its end frame, so one item may start
 * exactly where another stops. An item is created for a track and then appended or inserted; once
 * that succeeds it belongs to the stream's list. The PAL setting in the CGlobal singleton affects
 * frame rates and picture sizes, so tests that depend on it set it themselves.
 */
#include "tests/model/tracks/TrackTestSupport.h"

#include "assets/loaders/CAssetTextList.h"
#include "core/text/DvdErr.h"
#include "model/import/CSubtitleEntry.h"
#include "model/objects/CProjLoadScope.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/imaging/PLDIBSection.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using assettest::U;
using tracktest::TrackMediaTest;

namespace {

/// Places an item [start, start + length) into stream 0 of the track.
CDvdTrackSubpic* Place(CDvdTrack& track, int start, int length)
{
    // The raw pointer is handed over by a successful append. Callers must choose a free span at
    // the end of the stream, or the expectation below fails.
    auto* item = new CDvdTrackSubpic(&track);
    item->SetTimeSpan(start, length);
    EXPECT_EQ(item->AppendToStream(0, nullptr, nullptr), 1);
    return item;
}

// Lists the items as (start, length) pairs in list order, so a comparison checks the order of the
// stream as well as its spans.
std::vector<std::pair<int, int>> Spans(const CDvdTrack& track, int stream)
{
    std::vector<std::pair<int, int>> spans;
    const CPtrList* list = track.GetSubpicList(stream);
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        const auto* item = static_cast<const CDvdTrackSubpic*>(list->GetNext(pos));
        spans.emplace_back(item->GetStart(), item->GetLength());
    }
    return spans;
}

} // namespace

TEST(CDvdTrackSubpicTest, NewItem)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    CDvdTrackSubpic loose;
    EXPECT_EQ(loose.GetMode(), CDvdTrackSubpic::MODE_TEXT);
    EXPECT_EQ(loose.GetStart(), 0);
    EXPECT_EQ(loose.GetLength(), 0);
    // A stream of -1 means the item has not been placed in one yet.
    EXPECT_EQ(loose.GetStream(), -1);
    EXPECT_EQ(loose.GetColor().GetColorIndex(0), 3);
    EXPECT_EQ(loose.GetColor().GetContrast(0), 0);
    EXPECT_EQ(loose.GetColor().GetColorIndex(3), 8);
    // Values that cannot be the expected result show that GetPosition really sets both.
    int x = -5;
    int y = -5;
    loose.GetPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 3); // no track: the "IsPAL" setting decides
    CDvdTrack track; // no video: not PAL
    CDvdTrackSubpic item(&track);
    item.GetPosition(x, y);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(item.GetColor().GetColorPalette(), track.GetPaletteObject());
    EXPECT_EQ(item.GetStreamList(), nullptr);
    int width = 0;
    int height = 0;
    // With no text the size call still succeeds and gives the NTSC height of 480, because the
    // track without video is not PAL. A picture item without a picture reports ASSET_EMPTY
    // instead.
    EXPECT_EQ(item.GetSize(width, height), 0);
    EXPECT_EQ(height, 480);
    item.SetMode(CDvdTrackSubpic::MODE_PICTURE);
    EXPECT_EQ(item.GetSize(width, height), ASSET_EMPTY);
    EXPECT_EQ(width, 0);
}

TEST(CDvdTrackSubpicTest, PlacementTable)
{
    // A result of 1 means placed. For a refusal, freeStart and freeLength give the part of the
    // wished span that was still free; -1 in the table means the call must leave them untouched.
    struct Row {
        const char* name;
        bool append;
        int start;
        int length;
        int result;
        int freeStart;
        int freeLength;
    };
    // The track already holds [0, 100) and [200, 300), so the gap is [100, 200). Inserting [150,
    // 250) meets the next item at 200 and leaves 150 with length 50. Inserting [50, 120) is free
    // only from 100, with length 20. Appending [250, 400) can begin at 300 at the earliest and
    // leaves length 100.
    const Row rows[] = {
        {"insert into the gap", false, 100, 100, 1, -1, -1},
        {"insert overlapping the next", false, 150, 100, 0, 150, 50},
        {"insert overlapping the previous", false, 50, 70, 0, 100, 20},
        {"append overlapping the last", true, 250, 150, 0, 300, 100},
        {"append after the last", true, 300, 10, 1, -1, -1},
        {"insert at the end", false, 400, 10, 1, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDvdTrack track;
        Place(track, 0, 100);
        Place(track, 200, 100);
        // The pointer deletes the item when placement is refused. After a success it is released
        // below, since the track's list holds the item from then on.
        auto item = std::make_unique<CDvdTrackSubpic>(&track);
        item->SetTimeSpan(row.start, row.length);
        int freeStart = -1;
        int freeLength = -1;
        const int result = row.append ? item->AppendToStream(0, &freeStart, &freeLength)
                                      : item->InsertIntoStream(0, &freeStart, &freeLength);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(freeStart, row.freeStart);
        EXPECT_EQ(freeLength, row.freeLength);
        if (result) {
            EXPECT_EQ(item->GetStream(), 0);
            item.release();
        }
        const std::vector<std::pair<int, int>> spans = Spans(track, 0);
        // Pairs sort by start first, so this shows that insertion kept the list in time order,
        // whether or not the row was accepted.
        EXPECT_TRUE(std::is_sorted(spans.begin(), spans.end()));
    }
}

TEST(CDvdTrackSubpicTest, TimeRangesAndNeighbours)
{
    CDvdTrack track;
    CDvdTrackSubpic* first = Place(track, 0, 100);
    CDvdTrackSubpic* second = Place(track, 200, 100);
    EXPECT_EQ(first->GetNext(), second);
    EXPECT_EQ(second->GetPrev(), first);
    EXPECT_EQ(first->SetTimeRange(0, 200), 1); // ends where the next one starts
    // One frame more would run into the second item at 200. The refusal leaves the span as it was,
    // as the next check shows.
    EXPECT_EQ(first->SetTimeRange(0, 201), 0);
    EXPECT_EQ(first->GetLength(), 200);
    // Starting at 199 would enter the first item, which now ends at 200.
    EXPECT_EQ(second->SetTimeRange(199, 10), 0);
    // The item is taken out of the stream and destroyed, so second must not be used after this.
    second->RemoveAndDelete();
    EXPECT_EQ(Spans(track, 0), (std::vector<std::pair<int, int>>{{0, 200}}));
}

TEST(CDvdTrackSubpicTest, SubtitleTimeConversions)
{
    // rate is the track's frame rate and listRate that of the subtitle list. kind tells how start
    // and end are to be read, and a negative end means that none was given.
    struct Row {
        const char* name;
        double rate;
        double start;
        double end;
        int kind;
        double listRate;
        bool ok;
        int startFrame;
        int length;
    };
    const double ntsc = 30000.0 / 1001.0;
    // Start and duration are rounded separately: 1.5 s at 25 frames is 37.5, giving 38, and the
    // 2.5 s up to 4.0 are 62.5, giving 63 and not 100 - 38 = 62. Frame 250 of a 25-frame list
    // becomes 299.7, so 300, at the NTSC rate. In the seconds-and-frames form 10.12 is 10 s and 12
    // frames, 262 in all, and 11.0 is 275, leaving 13. Without an end the length is 100 frames.
    // Values too large for 32 bits are refused instead of wrapping.
    const Row rows[] = {
        {"seconds", 25.0, 1.5, 4.0, CDvdTrackSubpic::TIME_SECONDS, 0.0, true, 38, 63},
        {"seconds without an end", 25.0, 1.5, -1.0, CDvdTrackSubpic::TIME_SECONDS, 0.0, true, 38, 100},
        {"frames at the track's rate", 25.0, 250, 300, CDvdTrackSubpic::TIME_FRAMES, 25.0, true, 250, 50},
        {"frames scaled into NTSC", ntsc, 250, 275, CDvdTrackSubpic::TIME_FRAMES, 25.0, true, 300, 30},
        {"frames without an end", 25.0, 10, -1, CDvdTrackSubpic::TIME_FRAMES, 25.0, true, 10, 100},
        {"frames of a list without a rate", 25.0, 250, 300, CDvdTrackSubpic::TIME_FRAMES, 0.0, false, 0, 0},
        {"seconds and frames", 25.0, 10.12, 11.0, CDvdTrackSubpic::TIME_SECONDS_FRAMES, 25.0, true, 262, 13},
        {"seconds and frames of a list without a rate", 25.0, 10.12, 11.0, CDvdTrackSubpic::TIME_SECONDS_FRAMES, -1.0,
         false, 0, 0},
        {"an empty span", 25.0, 4.0, 4.0, CDvdTrackSubpic::TIME_SECONDS, 0.0, false, 160, 0},
        {"a start beyond 32 bits", 25.0, 1e9, 2e9, CDvdTrackSubpic::TIME_SECONDS, 0.0, false, 0, 0},
        {"a length beyond 32 bits", 25.0, 0.0, 1e12, CDvdTrackSubpic::TIME_FRAMES, 25.0, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int startFrame = -7;
        int length = -7;
        EXPECT_EQ(CDvdTrackSubpic::ConvertSubtitleTimes(row.rate, row.start, row.end, row.kind, row.listRate,
                                                        startFrame, length),
                  row.ok);
        // For refused rows just the return value is checked; their frame numbers in the table are
        // not compared.
        if (row.ok) {
            EXPECT_EQ(startFrame, row.startFrame);
            EXPECT_EQ(length, row.length);
        }
    }
}

TEST(CDvdTrackSubpicTest, PalTextItemDrawsInKeyColours)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    CDvdTrackSubpic item;
    item.GetText().SetText(u"Subtitle");
    item.GetText().SetSize(40);
    item.GetText().SetOutlineWidth(2);
    // A key colour that is no grey shows whether red and blue keep their places.
    item.GetColor().SetRGB(0, 0x00336699);
    item.GetColor().SetRGB(1, 0x000000FF);
    item.GetColor().SetRGB(3, 0x0000FF00);
    PLDIBSection bitmap;
    ASSERT_EQ(item.GetImage(bitmap), 0);
    // The item has no track, so the PAL setting decides on 720 by 576.
    ASSERT_EQ(bitmap.GetWidth(), 720);
    ASSERT_EQ(bitmap.GetHeight(), 576);
    std::set<std::uint32_t> colours;
    bool opaque = true;
    for (int y = 0; y < 576; ++y) {
        for (int x = 0; x < 720; ++x) {
            const PLPixel32 p = bitmap.GetLineArray32()[y][x];
            opaque = opaque && p.a == 0xFF;
            // Packs the pixel with red in the lowest byte, the layout the colours were set in, so
            // both can be compared directly.
            colours.insert(std::uint32_t(p.r) | std::uint32_t(p.g) << 8 | std::uint32_t(p.b) << 16);
        }
    }
    EXPECT_TRUE(opaque);
    // Exactly the three colours set above may occur. Smoothed edges between text, outline and
    // background would add mixed colours and fail here, as would any use of index 2, which was not
    // set.
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0x00336699, 0x000000FF, 0x0000FF00}));
    // The corner shows the background, and 0x99 is the low byte of 0x00336699, so red has not
    // changed places with blue.
    EXPECT_EQ(bitmap.GetLineArray32()[0][0].r, 0x99);
}

TEST_F(TrackMediaTest, PictureItemGetsItsThumbnailBack)
{
    const CAssetToken picture = Picture("-size 64x32 xc:red", "title.png");
    const CAssetToken video = Video();
    CDvdTrack track;
    auto* item = new CDvdTrackSubpic(&track);
    // Each refusal returns its own code and leaves the item usable, so the same item goes on to
    // take the real picture.
    EXPECT_EQ(item->SetImage(CAssetToken(U(Media("missing.png")))), ASSET_CANNOT_LOAD);
    EXPECT_EQ(item->SetImage(Token("video.mpg")), 0); // a video's poster is a picture too
    assettest::WriteText(Media("lines.srt"), "1\n00:00:01,000 --> 00:00:02,000\nx\n");
    EXPECT_EQ(item->SetImage(Token("lines.srt")), ASSET_INCOMPAT_TYPE);
    ASSERT_EQ(item->SetImage(picture), 0);
    item->SetMode(CDvdTrackSubpic::MODE_PICTURE);
    item->SetPosition(16, 20);
    item->SetTimeSpan(10, 40);
    ASSERT_NE(item->GetThumbnail(), nullptr);
    // The thumbnail has a size of its own: the picture itself is 64 by 32.
    EXPECT_EQ(item->GetThumbnail()->GetWidth(), 128);
    EXPECT_EQ(item->GetThumbnail()->GetHeight(), 96);
    // Set so that the loaded item can show that selection is not restored.
    item->SetSelected(TRUE);
    ASSERT_EQ(item->AppendToStream(4, nullptr, nullptr), 1);
    // Writing through a CObject pointer stores the class along with the data, which lets
    // ReadObject create the track itself.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&track); });
    std::unique_ptr<CDvdTrack> loaded;
    LoadBytes(bytes, [&](CArchive& ar) {
        CProjLoadScope scope;
        loaded.reset(static_cast<CDvdTrack*>(ar.ReadObject(RUNTIME_CLASS(CDvdTrack))));
    });
    ASSERT_EQ(loaded->GetSubpicList(4)->GetCount(), 1);
    auto* read = static_cast<CDvdTrackSubpic*>(loaded->GetSubpicList(4)->GetHead());
    // These links are pointers and must lead to the loaded track and its palette, not to the one
    // that was stored.
    EXPECT_EQ(read->GetTrack(), loaded.get());
    EXPECT_EQ(read->GetStream(), 4);
    EXPECT_EQ(read->GetColor().GetColorPalette(), loaded->GetPaletteObject());
    EXPECT_FALSE(read->IsSelected());
    ASSERT_NE(read->GetThumbnail(), nullptr);
    EXPECT_EQ(read->GetThumbnail()->GetWidth(), 128);
    int x = 0;
    int y = 0;
    read->GetPosition(x, y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 20);
    int width = 0;
    int height = 0;
    EXPECT_EQ(read->GetSize(width, height), 0);
    EXPECT_EQ(width, 64);
    // Storing the loaded track must give identical bytes, so no stored value was lost or changed.
    // It also shows that the selection is not in the bytes, as the two items differ in it.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(loaded.get()); }), bytes);
}

TEST_F(TrackMediaTest, ImportOverlapsNoRoomAndReplacement)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    assettest::WriteText(Media("film.srt"), "1\n00:00:01,000 --> 00:00:03,000\nFirst\n\n"
                                             "2\n00:00:02,000 --> 00:00:04,000\nSecond\n\n"
                                             "3\n00:00:02,500 --> 00:00:03,500\nInside\n\n"
                                             "4\n00:00:05,000 --> 00:00:06,000\nLast\n");
    assettest::WriteText(Media("frames.sub"), "{10}{20}a\n{30}{40}b\n");
    CDvdTrack track;
    // Both this item and the language set below must be gone after the import, which replaces the
    // stream's content.
    Place(track, 0, 10);
    track.SetSubpicLanguage(0, 5);
    int noRoom = -1;
    EXPECT_EQ(track.ImportSubtitles(Token("film.srt"), 0, &noRoom), 0);
    EXPECT_EQ(noRoom, 1);
    // At 25 frames a second "First" takes [25, 75). "Second" asks for [50, 100) and keeps the free
    // part [75, 100). "Inside", from 2.5 to 3.5 s, lies wholly in occupied time and is the one
    // counted in noRoom. "Last" takes [125, 150).
    EXPECT_EQ(Spans(track, 0), (std::vector<std::pair<int, int>>{{25, 50}, {75, 25}, {125, 25}}));
    EXPECT_EQ(track.GetSubpicLanguage(0), 0);
    const auto* first = static_cast<const CDvdTrackSubpic*>(track.GetSubpicList(0)->GetHead());
    EXPECT_EQ(first->GetText().GetText(), CString(u"First"));
    EXPECT_EQ(first->GetStream(), 0);
    // A frame-numbered list that states no rate converts nothing.
    EXPECT_EQ(track.ImportSubtitles(Token("frames.sub"), 1, &noRoom), 0);
    EXPECT_EQ(track.GetSubpicList(1)->GetCount(), 0);
    // A stream number out of range, a missing file and a file of the wrong type each have their
    // own error code. The calls also show that the noRoom pointer may be null.
    EXPECT_EQ(track.ImportSubtitles(Token("film.srt"), 8, nullptr), BAD_PARAM);
    EXPECT_EQ(track.ImportSubtitles(CAssetToken(U(Media("gone.srt"))), 1, nullptr), READ_FILE_ERR);
    EXPECT_EQ(track.ImportSubtitles(Picture("-size 4x4 xc:blue", "blue.png"), 1, nullptr), FILE_WRONG_TYPE);
}

TEST_F(TrackMediaTest, FramesScaleIntoTheVideosRate)
{
    assettest::WriteText(Media("frames.sub"), "{250}{275}a\n");
    CDvdTrack track;
    const CAssetToken token = Token("frames.sub");
    // Declared at test level so that it lasts as long as list, which is reached through the asset.
    CAssetPinHolder pin;
    CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
    ASSERT_NE(asset, nullptr);
    auto* list = dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST));
    ASSERT_NE(list, nullptr);
    // The file states no rate, and frame numbers cannot be converted without one. With 25 set
    // here, frame 250 means 10 s, which is 299.7 and so 300 at the NTSC rate; the 25 frames of
    // duration become 30.
    list->SetFrameRate(25.0);
    CDvdTrackSubpic item(&track);
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 0);
    ASSERT_EQ(item.FillFromEntry(*list, *GetSubtitleEntry(*list, 0)), 1);
    EXPECT_EQ(item.GetStart(), 300);
    EXPECT_EQ(item.GetLength(), 30);
    CDvdTrackSubpic orphan;
    // An item without a track is refused, even though the entry and the list's rate are the same
    // as above.
    EXPECT_EQ(orphan.FillFromEntry(*list, *GetSubtitleEntry(*list, 0)), 0);
}
