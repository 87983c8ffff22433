// What the drop commands do: new items at the drop point, visuals, overlays,
// tracks made from video files and linked to buttons, timeline menus and
// drops of video and audio, and subtitle lists into subpicture streams.

#include "DropTestSupport.h"

#include "assets/loaders/CAssetTextList.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/tracks/CDvdTrack.h"
#include "tests/model/ModelTestSupport.h"

namespace {

using droptest::SuiteMedia;

PLPixel32 Grey(int, int)
{
    return PLPixel32(128, 128, 128, 255);
}

void WritePsd(const std::string& name, const std::vector<std::string>& layerNames)
{
    std::vector<imagingtest::PsdLayer> layers;
    for (const std::string& layer : layerNames)
        layers.push_back({layer, 0, 0, 8, 8, true, true, &Grey});
    const imagingtest::Bytes bytes = imagingtest::WritePsd(16, 16, layers, &Grey, false);
    fixtures::WriteTextFile(SuiteMedia::Path(name), std::string(bytes.begin(), bytes.end()));
}

class DropCommandTest : public droptest::DropTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fixtures::RunCommandsTogether({
            SuiteMedia::PictureCommand("-size 720x576 xc:red", "full.png"),
            SuiteMedia::PictureCommand("-size 2000x100 xc:blue", "banner.png"),
            SuiteMedia::PictureCommand("-size 60x40 xc:green", "small.png"),
            SuiteMedia::VideoCommand(1, "one.mpg"),
            SuiteMedia::VideoCommand(3, "three.mpg"),
            SuiteMedia::VideoCommand(10, "ten.mpg"),
        }));
        WritePsd("named.psd", {"Back", "HighLight", "Top"});
        WritePsd("plain.psd", {"Back", "Middle", "Top"});
        // Frame-numbered subtitles without a rate of their own; the second
        // pair overlap exactly, so the later one finds no room.
        fixtures::WriteTextFile(SuiteMedia::Path("frames.sub"), "{0}{25}One\n{50}{75}Two\n{50}{75}Again\n");
        fixtures::WriteTextFile(SuiteMedia::Path("timed.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    }

    CDvdTrack* NewTrack() { return project.AddTrack(-1, nullptr); }
    static int Slots(const CDvdTrack& track, const CAssetToken& token, std::vector<int>* streams = nullptr)
    {
        int used = 0;
        for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
            int stream = -1;
            if (track.GetAudio(stream, slot) == token) {
                ++used;
                if (streams)
                    streams->push_back(stream);
            }
        }
        return used;
    }
};

TEST_F(DropCommandTest, NewItemsFitTheCanvasAtTheDropPoint)
{
    struct Row {
        const char* file;
        UINT command;
        POINT drop;  // canvas client point
        RECT expected;
    } rows[] = {
        // 720 x 576 halves twice to 180 x 144, a quarter of the 768 x 576 canvas.
        {"full.png", DropCmd::IMAGE_NEW_BUTTON, {400, 300}, {310, 228, 490, 372}},
        // Closer to the top left than half the size: 10 pixels in.
        {"full.png", DropCmd::IMAGE_NEW_BUTTON, {30, 20}, {10, 10, 190, 154}},
        // Beyond the right and bottom edges: 10 pixels in from them.
        {"full.png", DropCmd::IMAGE_NEW_DROPZONE, {760, 570}, {398, 278, 758, 566}},
        // A banner too wide but not too tall halves until it fits both ways.
        {"banner.png", DropCmd::IMAGE_NEW_BUTTON, {760, 570}, {633, 567, 758, 573}},
        {"banner.png", DropCmd::IMAGE_NEW_DROPZONE, {100, 100}, {10, 94, 260, 106}},
        // Small enough: kept at its size.
        {"small.png", DropCmd::IMAGE_NEW_DROPZONE, {100, 100}, {70, 80, 130, 120}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.command));
        CDropHandlerImage handler(SuiteToken(row.file));
        DropAt(handler, row.drop.x, row.drop.y);
        const int marks = document.marks;
        const int items = menu->GetItemCount();
        ASSERT_TRUE(handler.DropOnMenu(&canvas, menu, row.command));
        ASSERT_EQ(menu->GetItemCount(), items + 1);
        CDvdMenuObj* made = LastItem();
        RECT rect{};
        made->GetVisualHost()->GetFrameRect(rect);
        EXPECT_EQ(rect.left, row.expected.left);
        EXPECT_EQ(rect.top, row.expected.top);
        EXPECT_EQ(rect.right, row.expected.right);
        EXPECT_EQ(rect.bottom, row.expected.bottom);
        EXPECT_EQ(made->GetKind(), row.command == DropCmd::IMAGE_NEW_BUTTON ? CDvdMenuObj::KIND_BUTTON
                                                                              : CDvdMenuObj::KIND_DROPZONE);
        EXPECT_EQ(made->GetVisualHost()->GetVisual()->GetToken(), handler.GetToken());
        // One modified mark with its undo step, and the new item current.
        EXPECT_EQ(document.marks, marks + 1);
        EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), made->GetKindTag());
    }

    // A canvas that refuses the item: nothing made, nothing marked.
    canvas.refuse = true;
    CDropHandlerImage handler(SuiteToken("small.png"));
    DropAt(handler, 100, 100);
    const int marks = document.marks;
    EXPECT_FALSE(handler.DropOnMenu(&canvas, menu, DropCmd::IMAGE_NEW_BUTTON));
    EXPECT_EQ(document.marks, marks);
    // Another window than a canvas cannot take new items.
    EXPECT_FALSE(handler.DropOnMenu(nullptr, menu, DropCmd::IMAGE_NEW_BUTTON));
}

TEST_F(DropCommandTest, ReplacedVisualsKeepTheirPlacement)
{
    CDvdMenuButton prototype;
    auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    CMenuVisual old;
    ASSERT_EQ(old.SetSource(SuiteToken("small.png")), 0);
    old.SetOffset(12, -30);
    old.SetScale(1.5f);
    button->SetVisual(&old);

    CDropHandlerImage image(SuiteToken("full.png"));
    EXPECT_EQ(image.GetMenuOnButton(&canvas, button)->GetDefaultItem(0), DropCmd::REPLACE_VISUAL);
    ASSERT_TRUE(image.DropOnButton(&canvas, button, DropCmd::REPLACE_VISUAL));
    EXPECT_EQ(button->GetVisual()->GetToken(), image.GetToken());
    EXPECT_EQ(button->GetVisual()->GetOffsetX(), 12);
    EXPECT_EQ(button->GetVisual()->GetOffsetY(), -30);
    EXPECT_FLOAT_EQ(button->GetVisual()->GetScale(), 1.5f);
    // Other commands on a button do nothing and say so.
    EXPECT_FALSE(image.DropOnButton(&canvas, button, DropCmd::IMAGE_BACKGROUND));

    // The background takes the picture as its visual.
    ASSERT_TRUE(image.DropOnMenu(&canvas, menu, DropCmd::IMAGE_BACKGROUND));
    EXPECT_EQ(menu->GetBackground()->GetVisual()->GetToken(), image.GetToken());
}

TEST_F(DropCommandTest, OverlayLayerByNameElseTheLast)
{
    struct Row {
        const char* file;
        UINT command;
        const char16_t* layer;
    } rows[] = {
        {"named.psd", DropCmd::LAYERED_OVERLAY, u"HighLight"},
        {"plain.psd", DropCmd::LAYERED_OVERLAY, u"Top"},
        {"named.psd", DropCmd::LAYERED_BOTH, u"HighLight"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        menu->GetBackground()->SetVisual(nullptr);
        CDropHandlerLayered handler(SuiteToken(row.file));
        ASSERT_TRUE(handler.DropOnMenu(&canvas, menu, row.command));
        CMenuVisual* overlay = menu->GetBackground()->GetOverlay();
        ASSERT_NE(overlay, nullptr);
        auto* layers = dynamic_cast<CVisualLayers*>(overlay->GetSource());
        ASSERT_NE(layers, nullptr);
        ASSERT_EQ(layers->m_layerNames.size(), 1u);
        EXPECT_EQ(layers->m_layerNames[0], CString(row.layer));
        EXPECT_EQ(menu->GetBackground()->GetVisual()->IsEmpty(), row.command == DropCmd::LAYERED_OVERLAY);
    }
    // A still picture has no layers: 406 and no overlay.
    CDropHandlerLayered still(SuiteToken("small.png"));
    EXPECT_EQ(still.SetOverlay(menu), ASSET_INCOMPAT_TYPE);
}

TEST_F(DropCommandTest, VideoMakesTracksLinkedBothWaysWithAtMostEightAudioSlots)
{
    CDvdMenuButton prototype;
    auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    CDropHandlerVideo onButton(SuiteToken("ten.mpg"));
    // Ten audio streams: slots 0-7 take streams 0-7 and no box shows.
    ASSERT_TRUE(onButton.DropOnButton(&canvas, button, DropCmd::VIDEO_BUTTON_TRACK));
    CDvdTrack* track = onButton.GetCreatedTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(project.GetTrackCount(), 1);
    EXPECT_EQ(track->GetVideo(), onButton.GetToken());
    std::vector<int> streams;
    EXPECT_EQ(Slots(*track, onButton.GetToken(), &streams), 8);
    EXPECT_EQ(streams, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(button->GetTarget(), track);
    EXPECT_EQ(track->GetTarget(), button->GetTargetProxy());

    // A new button and its track from the background.
    CDropHandlerVideo onMenu(SuiteToken("one.mpg"));
    DropAt(onMenu, 200, 200);
    ASSERT_TRUE(onMenu.DropOnMenu(&canvas, menu, DropCmd::VIDEO_NEW_TRACK_BUTTON));
    CDvdTrack* second = onMenu.GetCreatedTrack();
    ASSERT_NE(second, nullptr);
    auto* made = dynamic_cast<CDvdMenuButton*>(LastItem());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTarget(), second);
    EXPECT_EQ(second->GetTarget(), made->GetTargetProxy());
    EXPECT_EQ(Slots(*second, onMenu.GetToken()), 1);
}

// Every drop that would make a button on a full menu: the button-limit box,
// once, and no button, and no track left behind that nothing lists or plays.
// A new drop zone still comes, without a word.
TEST_F(DropCommandTest, NewButtonsOnAFullMenuAreRefusedWithTheLimitBox)
{
    while (menu->GetButtonCount() < menu->GetMaxButtons()) {
        CDvdMenuButton prototype;
        ASSERT_NE(menu->AddItem(&prototype, -1), nullptr);
    }
    Picture("-size 8x8 xc:white", "zone_icon.png");
    assettest::WriteText(Media("zone.ddz"),
                         "[DZDEF]\nname=Zone\n[ICON]\nasset=zone_icon.png\n[SIZE]\nwidth=100\nheight=60\n");
    CStyleDropZone zoneStyle;
    ASSERT_EQ(zoneStyle.Load(Token("zone.ddz")), 0);
    CDropHandlerImage image(SuiteToken("small.png"));
    CDropHandlerLayered layered(SuiteToken("named.psd"));
    CDropHandlerVideo video(SuiteToken("one.mpg"));
    CDropHandlerZoneStyle style(zoneStyle);
    struct Row {
        const char* name;
        CDropHandler* handler;
        UINT command;
    } rows[] = {
        {"picture", &image, DropCmd::IMAGE_NEW_BUTTON},
        {"layered picture", &layered, DropCmd::LAYERED_NEW_BUTTON},
        {"video", &video, DropCmd::VIDEO_NEW_BUTTON},
        {"video and track", &video, DropCmd::VIDEO_NEW_TRACK_BUTTON},
        {"style", &style, DropCmd::STYLE_NEW_BUTTON},
    };
    const int items = menu->GetItemCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DropAt(*row.handler, 200, 200);
        ExpectBox();
        EXPECT_FALSE(row.handler->DropOnMenu(&canvas, menu, row.command));
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "no box";
        EXPECT_TRUE(LastBoxText() == CString(CResString(324))) << LastBoxText().ToUtf8();
        EXPECT_EQ(menu->GetItemCount(), items);
    }
    EXPECT_EQ(project.GetTrackCount(), 0);
    EXPECT_EQ(video.GetCreatedTrack(), nullptr);
    EXPECT_EQ(document.marks, 0);

    ASSERT_TRUE(image.DropOnMenu(&canvas, menu, DropCmd::IMAGE_NEW_DROPZONE));
    EXPECT_EQ(LastItem()->GetKind(), CDvdMenuObj::KIND_DROPZONE);
}

TEST_F(DropCommandTest, TimelineMenusOfAVideoFile)
{
    CDropHandlerVideo three(SuiteToken("three.mpg"));
    CDropHandlerVideo one(SuiteToken("one.mpg"));
    CDvdTrack* playing = NewTrack();
    ASSERT_EQ(playing->SetVideo(three.GetToken(), FALSE), 0);
    CDvdTrack* usingStream1 = NewTrack();
    ASSERT_EQ(usingStream1->SetAudio(three.GetToken(), 1, 4), 0);

    struct Row {
        const char* name;
        CDropHandlerVideo* handler;
        DWORD kinds;
        int compact;
        CDvdTrack* track;
        std::vector<UINT> items;  // empty: no menu
        UINT byDefault;           // -1: none
    } rows[] = {
        {"same file on the video bar", &three, DROP_ON_VIDEO_BAR, 0, playing, {}, 0},
        {"three streams on an audio bar", &three, DROP_ON_AUDIO_BAR, 0, nullptr, {32877, 32878, 32879, 32880}, 32878},
        {"one stream on an audio bar", &one, DROP_ON_AUDIO_BAR, 0, nullptr, {32878}, UINT(-1)},
        {"three streams on a video bar", &three, DROP_ON_VIDEO_BAR, 0, nullptr, {32886, 32887, 32888, 32889, 32890},
         32888},
        {"compact view", &three, DROP_ON_VIDEO_BAR, 1, nullptr, {32886, 32888, 32889, 32890}, 32888},
        {"a stream the track plays", &three, DROP_ON_AUDIO_BAR, 0, usingStream1, {32877, 32878, 32880}, 32878},
        {"a subpicture bar", &three, DROP_ON_SUBPIC_BAR, 0, nullptr, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMenu* shown = row.handler->GetMenuOnTimeline(row.kinds, 0, row.compact, row.track);
        if (row.items.empty()) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(droptest::Items(shown), row.items);
        EXPECT_EQ(shown->GetDefaultItem(0), row.byDefault);
    }
    // Each stream's choice names its format.
    CMenu* shown = three.GetMenuOnTimeline(DROP_ON_AUDIO_BAR, 0, 0, nullptr);
    EXPECT_TRUE(droptest::ItemText(shown, 32879).Right(6) == u" (MPA)") << droptest::ItemText(shown, 32879).ToUtf8();
    EXPECT_TRUE(droptest::ItemText(shown, 32877).Find(u'(') < 0);
}

TEST_F(DropCommandTest, TimelineDropsSetWhatTheChoiceNames)
{
    CDropHandlerVideo three(SuiteToken("three.mpg"));
    const CAssetToken& token = three.GetToken();

    // Video and every stream into the empty slots.
    CDvdTrack* track = NewTrack();
    ASSERT_TRUE(track->SetAudio(SuiteToken("one.mpg"), 0, 0) == 0);
    ASSERT_TRUE(three.DropOnTimeline(DROP_ON_VIDEO_BAR, 0, 0, track, DropCmd::BAR_VIDEO_ALL_AUDIO));
    EXPECT_EQ(track->GetVideo(), token);
    std::vector<int> streams;
    EXPECT_EQ(Slots(*track, token, &streams), 3);
    EXPECT_EQ(streams, (std::vector<int>{0, 1, 2}));
    int stream = -1;
    EXPECT_EQ(track->GetAudio(stream, 1), token);  // slot 0 was taken

    // One stream into this bar's slot.
    CDvdTrack* other = NewTrack();
    ASSERT_TRUE(three.DropOnTimeline(DROP_ON_AUDIO_BAR, 5, 0, other, DropCmd::BAR_AUDIO_0 + 2));
    EXPECT_EQ(other->GetAudio(stream, 5), token);
    EXPECT_EQ(stream, 2);

    // Every slot taken: nothing set, and the drop says so, so a bar that made
    // the track for this drop removes it again.
    CDvdTrack* full = NewTrack();
    const CAssetToken filler = SuiteToken("ten.mpg");
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot)
        ASSERT_EQ(full->SetAudio(filler, slot, slot), 0);
    EXPECT_FALSE(three.DropOnTimeline(DROP_ON_AUDIO_BAR, 0, 0, full, DropCmd::BAR_ALL_AUDIO));
    EXPECT_EQ(Slots(*full, token), 0);
    // A video-bar choice still sets the video; the audio that found no slot
    // does not make it fail.
    EXPECT_TRUE(three.DropOnTimeline(DROP_ON_VIDEO_BAR, 0, 0, full, DropCmd::BAR_VIDEO_ALL_AUDIO));
    EXPECT_EQ(full->GetVideo(), token);
    EXPECT_EQ(Slots(*full, token), 0);
}

TEST_F(DropCommandTest, SubtitleMenusNameTheStandardAndTheFormat)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CDropHandlerTextList frames(SuiteToken("frames.sub"));
    CDropHandlerTextList timed(SuiteToken("timed.srt"));
    CDvdTrack* pal = NewTrack();
    ASSERT_EQ(pal->SetVideo(SuiteToken("one.mpg"), FALSE), 0);

    CMenu* shown = frames.GetMenuOnTimeline(DROP_ON_SUBPIC_BAR, 0, 0, pal);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(droptest::Items(shown), (std::vector<UINT>{32865, 32866}));
    const CString ownPal = droptest::ItemText(shown, 32865);
    EXPECT_NE(ownPal.Find(u"(PAL "), -1) << ownPal.ToUtf8();
    EXPECT_NE(droptest::ItemText(shown, 32866).Find(u"(NTSC "), -1);
    EXPECT_TRUE(ownPal.Right(1) == u")");

    // Without a track the setting decides.
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 0);
    shown = frames.GetMenuOnTimeline(DROP_ON_SUBPIC_BAR, 0, 0, nullptr);
    EXPECT_NE(droptest::ItemText(shown, 32865).Find(u"(NTSC "), -1);

    // A list that times in seconds needs no standard: one choice.
    shown = timed.GetMenuOnTimeline(DROP_ON_SUBPIC_BAR, 0, 0, pal);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(droptest::Items(shown), (std::vector<UINT>{32864}));
    EXPECT_NE(droptest::ItemText(shown, 32864).Find(u" ("), -1);
    // On an audio bar: no choices (the drop says it gives no sound).
    shown = timed.GetMenuOnTimeline(DROP_ON_AUDIO_BAR, 0, 0, pal);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetMenuItemCount(), 0);
}

TEST_F(DropCommandTest, SubtitleDropsTimeByTheChosenStandardAndCountWhatFoundNoRoom)
{
    CDropHandlerTextList frames(SuiteToken("frames.sub"));
    CDvdTrack* pal = NewTrack();
    ASSERT_EQ(pal->SetVideo(SuiteToken("one.mpg"), FALSE), 0);
    CAssetPinHolder pin;
    auto* list = dynamic_cast<CTextList*>(
        CAssetManager::Instance().GetAsset(frames.GetToken(), &pin)->GetInterface(ASSET_CAP_TEXT_LIST));
    ASSERT_NE(list, nullptr);

    struct Row {
        UINT command;
        double rate;
    } rows[] = {
        {DropCmd::SUBTITLES_OWN_STANDARD, 25.0},
        {DropCmd::SUBTITLES_OTHER_STANDARD, 30000.0 / 1001.0},
    };
    for (const Row& row : rows) {
        ExpectBox();
        ASSERT_TRUE(frames.DropOnTimeline(DROP_ON_SUBPIC_BAR, 3, 0, pal, row.command));
        EXPECT_DOUBLE_EQ(list->GetFrameRate(), row.rate);
        EXPECT_EQ(pal->GetSubpicList(3)->GetCount(), 2);
        // The third line overlaps the second whole: counted in the message.
        const CString text = LastBoxText();
        EXPECT_EQ(text.Left(2), CString(u"1 ")) << text.ToUtf8();
    }
    EXPECT_FALSE(frames.DropOnTimeline(DROP_ON_SUBPIC_BAR, 3, 0, nullptr, DropCmd::SUBTITLES));

    // A subtitle without room and one that ends before it starts: one box
    // tells both, the second by its line.
    fixtures::WriteTextFile(SuiteMedia::Path("mixed.srt"), "1\n00:00:01,000 --> 00:00:03,000\nOne\n\n"
                                                           "2\n00:00:02,000 --> 00:00:02,500\nInside\n\n"
                                                           "3\n00:00:05,000 --> 00:00:04,000\nBack\n");
    CDropHandlerTextList mixed(SuiteToken("mixed.srt"));
    ExpectBox();
    ASSERT_TRUE(mixed.DropOnTimeline(DROP_ON_SUBPIC_BAR, 4, 0, pal, DropCmd::SUBTITLES));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "no box";
    EXPECT_EQ(pal->GetSubpicList(4)->GetCount(), 1);
    const std::string said = LastBoxText().ToUtf8();
    EXPECT_EQ(said.substr(0, 2), "1 ") << said;
    EXPECT_NE(said.find("mixed.srt: subtitles that end before they start or last no time are left out (1, on lines 10)."),
              std::string::npos)
        << said;

    // A file whose every subtitle has no length: the bar takes the drag
    // without choices, and the drop says why, adding nothing.
    fixtures::WriteTextFile(SuiteMedia::Path("back.srt"), "1\n00:00:04,000 --> 00:00:03,000\nBack\n");
    CDropHandlerTextList back(SuiteToken("back.srt"));
    CMenu* strip = back.GetMenuOnTimeline(DROP_ON_SUBPIC_BAR, 5, 0, pal);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetMenuItemCount(), 0);
    ExpectBox();
    EXPECT_FALSE(back.DropOnTimeline(DROP_ON_SUBPIC_BAR, 5, 0, pal, DropCmd::SUBTITLES));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "no box";
    const std::string told = LastBoxText().ToUtf8();
    EXPECT_NE(told.find("No subtitle could be read from it."), std::string::npos) << told;
    EXPECT_NE(told.find("back.srt: subtitles that end before they start or last no time are left out (1, on lines 2)."),
              std::string::npos)
        << told;
    EXPECT_TRUE(pal->GetSubpicList(5)->IsEmpty());
}

TEST_F(DropCommandTest, AudioFilesOnTheMenuAndOnAnAudioBar)
{
    CDropHandlerAudio one(SuiteToken("one.mpg"));
    ASSERT_TRUE(one.DropOnMenu(&canvas, menu, DropCmd::AUDIO));
    EXPECT_EQ(menu->GetAudio(), one.GetToken());
    CDvdTrack* track = NewTrack();
    ASSERT_TRUE(one.DropOnTimeline(DROP_ON_AUDIO_BAR, 6, 0, track, DropCmd::AUDIO));
    int stream = -1;
    EXPECT_EQ(track->GetAudio(stream, 6), one.GetToken());
    EXPECT_EQ(stream, 0);
    // A file without audio streams sets nothing.
    CDropHandlerAudio silent(SuiteToken("small.png"));
    EXPECT_FALSE(silent.DropOnMenu(&canvas, menu, DropCmd::AUDIO));

    // Files that give no sound, on an audio bar: no choices, and the drop
    // names the file and says why, setting nothing.
    CDropHandlerImage picture(SuiteToken("small.png"));
    CDropHandlerTextList subtitles(SuiteToken("timed.srt"));
    struct Row {
        const char* name;
        CDropHandler* handler;
        const char16_t* file;
        UINT reason;
    } rows[] = {{"picture", &picture, u"small.png", 717},
                {"subtitles", &subtitles, u"timed.srt", 718},
                {"no streams", &silent, u"small.png", 717}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.handler->Accepts(DROP_ON_AUDIO_BAR));
        CMenu* strip = row.handler->GetMenuOnTimeline(DROP_ON_AUDIO_BAR, 5, 0, track);
        if (row.handler != &silent) {
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->GetMenuItemCount(), 0);
        }
        ExpectBox();
        EXPECT_FALSE(row.handler->DropOnTimeline(DROP_ON_AUDIO_BAR, 5, 0, track, DropCmd::AUDIO));
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "no box";
        const CString text = LastBoxText();
        EXPECT_NE(text.Find(row.file), -1) << text.ToUtf8();
        EXPECT_NE(text.Find(CResString(row.reason)), -1) << text.ToUtf8();
        EXPECT_TRUE(track->GetAudio(stream, 5).IsEmpty());
    }
}

TEST_F(DropCommandTest, StylesMakeAndRestyleItems)
{
    Picture("-size 8x8 xc:white", "zone_icon.png");
    assettest::WriteText(Media("zone.ddz"),
                         "[DZDEF]\nname=Zone\n[ICON]\nasset=zone_icon.png\n[SIZE]\nwidth=100\nheight=60\n");
    CStyleDropZone zoneStyle;
    ASSERT_EQ(zoneStyle.Load(Token("zone.ddz")), 0);
    CDropHandlerZoneStyle zone(zoneStyle);
    DropAt(zone, 300, 200);
    ASSERT_TRUE(zone.DropOnMenu(&canvas, menu, DropCmd::STYLE_NEW_DROPZONE));
    ASSERT_EQ(menu->GetItemCount(), 1);
    CDvdMenuObj* made = menu->GetItemAt(menu->GetFirstItemPosition());
    EXPECT_EQ(made->GetKind(), CDvdMenuObj::KIND_DROPZONE);
    RECT rect{};
    made->GetVisualHost()->GetFrameRect(rect);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 60);
    EXPECT_EQ((rect.left + rect.right) / 2, 300);
    EXPECT_EQ(document.marks, 1);

    CDvdMenuButton prototype;
    auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    button->SetButtonRect(RECT{0, 0, 10, 10});
    ASSERT_TRUE(zone.DropOnButton(&canvas, button, DropCmd::STYLE_BUTTON));
    EXPECT_EQ(button->GetButtonRect().right - button->GetButtonRect().left, 100);

    CStyleMenu menuStyle;
    CDropHandlerMenuStyle whole(menuStyle);
    whole.DropOnMenu(&canvas, menu, DropCmd::STYLE_MENU);
    EXPECT_EQ(canvas.shown, 1);
    EXPECT_FALSE(whole.DropOnMenu(nullptr, menu, DropCmd::STYLE_MENU));
}

}  // namespace
