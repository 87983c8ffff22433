// Subtitle and video scenes: the subtitle search over a stream, the safe
// area, text and picture subtitles rendered off screen, the rate between
// track and clock frames, and a wide track's video full frame.

#include "tests/create/CreateTestSupport.h"
#include "tests/create/SceneTestSupport.h"

#include "core/state/CGlobal.h"
#include "create/CD3DClock.h"
#include "create/CD3DMenuScene.h"
#include "create/CD3DRenderToBuffer.h"
#include "create/CD3DTrackScenes.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"

#include <QRect>

using namespace scenetest;

namespace {

/// Restores a setting when the test ends.
class Setting {
public:
    // The old value is read in the initialiser list, before the body overwrites the setting. The
    // other order would save the new value and restore nothing.
    Setting(int id, LPCTSTR value) : m_id(id), m_old(CGlobal::Instance().GetSetting(id))
    {
        CGlobal::Instance().SetSetting(id, value);
    }
    // This also runs when a failed ASSERT leaves the test early, so a changed setting does not
    // leak into the tests that follow.
    ~Setting() { CGlobal::Instance().SetSetting(m_id, m_old); }

private:
    int m_id;
    CString m_old;
};

// Adds a text subtitle to stream 0, the one the tests read with GetSubpicList(0). It covers the
// frames from start up to but not including start + length: 100 and 50 give 100 to 149. The
// returned pointer serves for comparing and for later changes to text and colours.
CDvdTrackSubpic* AddSubtitle(CDvdTrack& track, int start, int length, LPCTSTR text)
{
    auto* subtitle = new CDvdTrackSubpic(&track);
    subtitle->SetMode(CDvdTrackSubpic::MODE_TEXT);
    subtitle->GetText().SetText(text);
    subtitle->SetTimeSpan(start, length);
    // Success is 1 here, unlike the calls in these tests that return 0.
    EXPECT_EQ(subtitle->AppendToStream(0, nullptr, nullptr), 1);
    return subtitle;
}

/// The smallest rectangle holding every pixel other than 0 of a 720 x 540 frame.
QRect DrawnArea(const Frame& frame)
{
    // A null rectangle united with another gives the other one, so the first drawn pixel sets the
    // area. A frame with nothing drawn leaves it empty, which callers check with isEmpty.
    QRect drawn;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 720; ++x)
            if (frame.At(x, y) != 0)
                drawn = drawn.united(QRect(x, y, 1, 1));
    return drawn;
}

class D3DTrackScene : public SceneTest {};

}  // namespace

TEST_F(D3DTrackScene, SubtitleSearchWalksTheStream)
{
    CDvdTrack track;
    CDvdTrackSubpic* first = AddSubtitle(track, 100, 50, u"one");
    CDvdTrackSubpic* second = AddSubtitle(track, 300, 50, u"two");
    CD3DSubtitleDrawable drawable(1);
    ASSERT_EQ(drawable.SetSource(track.GetSubpicList(0)), 0);
    // The cursor already stands on the first subtitle before any Select.
    EXPECT_EQ(drawable.GetCursor(), first);
    // The walk starts before the first subtitle, crosses the gap from 150 to 299 and ends after
    // the last one, so both edges of each span are met.
    for (int t = 0; t <= 400; ++t) {
        drawable.Select(t);
        CDvdTrackSubpic* expected = t >= 100 && t < 150 ? first : t >= 300 && t < 350 ? second : nullptr;
        ASSERT_EQ(drawable.GetCurrent(), expected) << t;
        // A playing clock costs one comparison per frame.
        ASSERT_LE(drawable.GetLastWalk(), 1) << t;
    }
    // From here the time jumps back. The cursor is past both subtitles after frame 400, and going
    // from the second to the first costs one step.
    drawable.Select(320);
    EXPECT_EQ(drawable.GetCurrent(), second);
    drawable.Select(120);
    EXPECT_EQ(drawable.GetCurrent(), first);
    EXPECT_EQ(drawable.GetLastWalk(), 1);
    // In a gap nothing is current, but the cursor rests on the next subtitle to come. This is why
    // GetCurrent and GetCursor have to be told apart.
    drawable.Select(200);
    EXPECT_EQ(drawable.GetCurrent(), nullptr);
    EXPECT_EQ(drawable.GetCursor(), second);
}

TEST_F(D3DTrackScene, SafeRectangleAndRates)
{
    Setting safe(CGlobal::SETTING_TVSAFE, u"80");
    CD3DSubtitleDrawable drawable(0);
    // The rectangle is centred on 0 with y pointing up, so top is greater than bottom. At 80
    // percent, 360 becomes 288 and 270 becomes 216.
    drawable.SetFrameRect(RECT{-360, 270, 360, -270});
    const RECT r = drawable.GetSafeRect();
    EXPECT_EQ(r.left, -288);
    EXPECT_EQ(r.top, 216);
    EXPECT_EQ(r.right, 288);
    EXPECT_EQ(r.bottom, -216);

    // A 25 fps track previewed with a 10 fps clock: 2.5 track frames per
    // clock frame; a clock without frame rate counts track frames.
    Setting pal(CGlobal::SETTING_ISPAL, u"1");
    EngineDevice dev(72, 54);
    CDvdTrack track;
    CDvdTrackSubpic* first = AddSubtitle(track, 100, 50, u"one");
    struct Row {
        double fps;
        double rate;
        int clockFrame;
    };
    // Both rows reach track frame 100, where the subtitle starts: 40 * 2.5 = 100 and 100 * 1.0 =
    // 100. One clock frame earlier they are at 97.5 and 99, still before it.
    for (const Row& row : {Row{10.0, 2.5, 40}, Row{0.0, 1.0, 100}}) {
        CD3DFrameClock clock;
        clock.SetFps(row.fps);
        clock.SetFrameCount(1000);
        CD3DSubtitleDrawable preview(0);
        preview.SetDevice(dev.Get());
        preview.SetClock(&clock);
        preview.SetFrameRect(RECT{-384, 288, 384, -288});
        ASSERT_EQ(preview.SetSource(track.GetSubpicList(0)), 0);
        EXPECT_DOUBLE_EQ(preview.GetRate(), row.rate);
        clock.Seek(row.clockFrame - 1, FALSE);
        // The check of GetCurrent follows a draw, not just the Seek: the drawable is given no time
        // directly here and gets it from its clock.
        dev.DrawOver(preview);
        EXPECT_EQ(preview.GetCurrent(), nullptr);
        clock.Seek(row.clockFrame, FALSE);
        dev.DrawOver(preview);
        EXPECT_EQ(preview.GetCurrent(), first);
        EXPECT_EQ(preview.GetActive(), &preview.GetTextQuad());
        preview.SetDevice(nullptr);
    }
}

TEST_F(D3DTrackScene, BottomAlignedTextSitsOnTheSafeAreaCentred)
{
    Setting pal(CGlobal::SETTING_ISPAL, u"0");
    Setting safe(CGlobal::SETTING_TVSAFE, u"80");
    CDvdTrack track;
    CDvdTrackSubpic* subtitle = AddSubtitle(track, 100, 50, u"Subtitle text");
    subtitle->GetText().SetSize(30);
    subtitle->GetText().SetStyle(CDvdText::STYLE_CENTER | CDvdText::STYLE_BOTTOM);
    subtitle->GetColor().SetRGB(3, 0x0000FF00);
    // The expected rectangle below is in pixels of a 720 x 540 frame, so it holds only if the
    // track has the same display size.
    ASSERT_EQ(TrackDisplaySize(&track).cx, 720);
    ASSERT_EQ(TrackDisplaySize(&track).cy, 540);

    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{720, 540}, track.GetFrameRate(), 400, 0, SIZE{0, 0}), 0);
    CD3DSubtitleScene scene;
    scene.SetSource(track.GetSubpicList(0), 1);
    ASSERT_EQ(renderer.AddScene(&scene), 0);
    ASSERT_EQ(renderer.Seek(100), 0);
    Frame frame;
    ASSERT_EQ(Read(renderer, frame), 0);
    const RECT text = subtitle->GetText().CalcRect(nullptr, FALSE);
    const int w = text.right - text.left, h = text.bottom - text.top;
    // The frame's centre is (360, 270) and the safe area ends 216 below it, at y = 486. The text
    // box is centred on x = 360 and its lower edge lies on 486. Here y points down, unlike in the
    // scene's rectangles.
    const QRect expected(360 - w / 2, 270 + 216 - h, w, h);
    const QRect drawn = DrawnArea(frame);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(expected.contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
                                          << drawn.height();
    // The letters need not fill their box evenly, so the centre may be a few pixels off.
    EXPECT_NEAR(drawn.center().x(), 360, 3);
    // Lying inside the box is not enough: the letters must also reach its lower half.
    EXPECT_GT(drawn.bottom(), 270 + 216 - h / 2);
    // The body in key colour 3 as it is (direct colours).
    bool green = false;
    // One opaque pixel of exactly this green is enough, since outline and letter edges have other
    // colours.
    for (std::uint32_t c : frame.pixels)
        green = green || c == 0xFF00FF00u;
    EXPECT_TRUE(green);
    // Between subtitles nothing shows.
    ASSERT_EQ(renderer.Seek(200), 0);
    ASSERT_EQ(Read(renderer, frame), 0);
    for (std::uint32_t c : frame.pixels)
        ASSERT_EQ(c, 0u);
}

// A line wider than the picture shows broken into lines inside the safe area,
// in the preview (palette colours) and the build (direct colours) alike.
TEST_F(D3DTrackScene, ALongLineShowsBrokenInsideTheSafeArea)
{
    Setting pal(CGlobal::SETTING_ISPAL, u"0");
    Setting safe(CGlobal::SETTING_TVSAFE, u"80");
    CDvdTrack track;
    CDvdTrackSubpic* subtitle =
        AddSubtitle(track, 100, 50, u"This is a long line of subtitle text that goes on and on past the picture width");
    subtitle->GetText().SetSize(28);
    // Key colour 3 gets both a palette index with contrast and a direct colour, so the same
    // subtitle can be drawn in either pass of the loop below.
    subtitle->GetColor().SetColorIndex(3, 2);
    subtitle->GetColor().SetContrast(3, 15);
    subtitle->GetColor().SetRGB(3, 0x0000FF00);
    // Copied after SetSize, so the single letter has the subtitle's font size and its height is
    // that of one line.
    CDvdText oneLine(subtitle->GetText());
    oneLine.SetText(u"X");
    const RECT line = oneLine.CalcRect(nullptr, FALSE);
    // NTSC 4:3: 720 x 540, the safe area 576 x 432 about the centre.
    const QRect area(72, 54, 576, 432);
    // Each pass opens its own renderer and scene, so nothing drawn with palette colours can carry
    // over into the pass with direct ones.
    for (int direct : {0, 1}) {
        SCOPED_TRACE(direct ? "build" : "preview");
        CD3DRenderToBuffer renderer;
        ASSERT_EQ(renderer.Open(SIZE{720, 540}, track.GetFrameRate(), 400, 0, SIZE{0, 0}), 0);
        CD3DSubtitleScene scene;
        scene.SetSource(track.GetSubpicList(0), direct);
        ASSERT_EQ(renderer.AddScene(&scene), 0);
        ASSERT_EQ(renderer.Seek(100), 0);
        Frame frame;
        ASSERT_EQ(Read(renderer, frame), 0);
        const QRect drawn = DrawnArea(frame);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_TRUE(area.contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
                                          << drawn.height();
        EXPECT_GT(drawn.height(), line.bottom - line.top) << "two lines or more";
    }
}

TEST_F(D3DTrackScene, ImageSubtitleKeepsOnlyItsFourKeyColours)
{
    Setting pal(CGlobal::SETTING_ISPAL, u"0");
    // Columns of 8: the key colours white, red, blue, black, then green and
    // a near white that match none of them.
    const CAssetToken token =
        [&] {
            return Picture("-size 48x16 xc:white -fill '#FF0000' -draw 'rectangle 8,0 15,15' -fill '#0000FF' "
                           "-draw 'rectangle 16,0 23,15' -fill black -draw 'rectangle 24,0 31,15' -fill '#00FF00' "
                           "-draw 'rectangle 32,0 39,15' -fill '#FEFEFE' -draw 'rectangle 40,0 47,15'",
                           "sub.png");
        }();
    CDvdTrack track;
    auto* subtitle = new CDvdTrackSubpic(&track);
    subtitle->SetMode(CDvdTrackSubpic::MODE_PICTURE);
    ASSERT_EQ(subtitle->SetImage(token), 0);
    subtitle->SetTimeSpan(0, 10);
    subtitle->SetPosition(100, 50);
    ASSERT_EQ(subtitle->AppendToStream(0, nullptr, nullptr), 1);
    // Entry i belongs to key colour i in the order white, red, blue, black. White has contrast 0
    // and so vanishes, while the other three show palette entries 4, 5 and 6 at full contrast.
    const BYTE indexes[4] = {0, 4, 5, 6};
    const BYTE contrasts[4] = {0, 15, 15, 15};
    for (int i = 0; i < 4; ++i) {
        subtitle->GetColor().SetColorIndex(i, indexes[i]);
        subtitle->GetColor().SetContrast(i, contrasts[i]);
    }
    COLORREF palette[16];
    track.GetPalette(palette);

    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{720, 540}, 0.0, 10, 0, SIZE{0, 0}), 0);
    CD3DSubtitleScene scene;
    scene.SetSource(track.GetSubpicList(0), 0);
    ASSERT_EQ(renderer.AddScene(&scene), 0);
    Frame frame;
    // No Seek is needed: the renderer starts at frame 0 and the subtitle covers frames 0 to 9.
    ASSERT_EQ(Read(renderer, frame), 0);
    const std::uint32_t expected[6] = {0, ArgbOfColorref(palette[4]), ArgbOfColorref(palette[5]),
                                       ArgbOfColorref(palette[6]), 0, 0};
    // The samples are taken in the middle of each 8 pixel column, at x = 104, 112 and so on. Row
    // 58 is 8 below the subtitle's top at 50. Green and near white give 0 because colours are
    // matched exactly, not to the nearest key.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(frame.At(100 + column * 8 + 4, 58), expected[column]) << column;
    // These two points lie one pixel left of and one pixel above the picture placed at (100, 50),
    // so a shift by one pixel would show.
    EXPECT_EQ(frame.At(99, 58), 0u);
    EXPECT_EQ(frame.At(110, 49), 0u);

    // With direct colours the picture shows as it is.
    CD3DRenderToBuffer direct;
    ASSERT_EQ(direct.Open(SIZE{720, 540}, 0.0, 10, 0, SIZE{0, 0}), 0);
    CD3DSubtitleScene build;
    build.SetSource(track.GetSubpicList(0), 1);
    ASSERT_EQ(direct.AddScene(&build), 0);
    ASSERT_EQ(Read(direct, frame), 0);
    // The points are the middles of the white and green columns, 100 + 4 and 100 + 32 + 4. Both
    // were 0 with palette colours.
    EXPECT_EQ(frame.At(104, 58), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(136, 58), 0xFF00FF00u);
}

TEST_F(D3DTrackScene, VideoSceneShowsAWideTrackFullFrame)
{
    const CAssetToken token = Video("wide.mpg", 720, 576, 10, 25.0, [](int) { return Rgb(200, 60, 90); }, true);
    CDvdTrack track;
    ASSERT_EQ(track.SetVideo(token, TRUE), 0);
    // At 16:9 a height of 576 gives a width of 1024, although the video and the render buffer are
    // 720 wide. The picture must be fitted by display shape, not by its stored pixels.
    ASSERT_EQ(TrackDisplaySize(&track).cx, 1024);
    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{720, 576}, 25.0, 10, 0xFF000000, SIZE{0, 0}), 0);
    CD3DVideoScene scene;
    scene.SetSource(&track);
    ASSERT_EQ(renderer.AddScene(&scene), 0);
    Frame frame;
    ASSERT_EQ(Read(renderer, frame), 0);
    // The four corners and the centre must have the video's colour, as bars would leave a corner
    // in the black background. The tolerance of 24 allows for lossy video coding.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{719, 0}, std::pair{0, 575}, std::pair{719, 575},
                        std::pair{360, 288}})
        EXPECT_LT(Distance(frame.At(x, y), Rgb(200, 60, 90)), 24) << x << "," << y;

    // A track without video builds nothing.
    CDvdTrack empty;
    CD3DVideoScene none;
    none.SetSource(&empty);
    CD3DRenderToBuffer other;
    ASSERT_EQ(other.Open(SIZE{72, 57}, 25.0, 10, 0xFF000000, SIZE{0, 0}), 0);
    // Adding the scene still succeeds: having no video is not an error, it just leaves the
    // drawable null.
    ASSERT_EQ(other.AddScene(&none), 0);
    EXPECT_EQ(none.GetDrawable(), nullptr);
}
