// Menu and highlight scenes rendered off screen: a PAL and an NTSC menu
// against a reference drawn at the scaled rectangles, highlight shapes with
// the reference and other colours, button states, the letterbox layer,
// motion backgrounds read frame by frame, widget media that need video and
// poster frames outside the video.

#include "tests/create/CreateTestSupport.h"
#include "tests/create/SceneTestSupport.h"

#include "core/text/DvdErr.h"
#include "create/CD3DMenuScene.h"
#include "create/CD3DRenderToBuffer.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <thread>

using namespace scenetest;

namespace {

constexpr std::uint32_t kLeft = 0xFF2050A0;    // background halves
constexpr std::uint32_t kRight = 0xFFA08020;
constexpr std::uint32_t kButton1 = 0xFF30C040;
constexpr std::uint32_t kButton2 = 0xFFC03060;
constexpr std::uint32_t kZone = 0xFF6060E0;
// A COLORREF is laid out 0x00BBGGRR, the reverse of the ARGB constants above, so 0x0000FFFF below
// is red plus green. ArgbOfColorref converts before comparing with frame pixels.
constexpr COLORREF kTextColour = 0x00FFFFFF;   // white
constexpr COLORREF kCaptionColour = 0x0000FFFF; // yellow

// Drops the alpha byte and gives a colour such as "#2050A0" for the picture recipes, which
// therefore produce opaque fills.
std::string Hex(std::uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFFu);
    return text;
}

/// Rectangles at multiples of 16 across and 144 down, so both standards'
/// scalings land on whole pixels.
const RECT kButtonRect1{96, 144, 256, 288};
const RECT kButtonRect2{448, 144, 640, 288};
// At 8/9 the upper edge 432 lands on 384 exactly. The lower edge 528 gives 469.33, which integer
// division cuts to 469, so the last zone row in the reference is 468.
const RECT kZoneRect{96, 432, 256, 528};
// Lies clear of the three filled rectangles, whose pixels are compared exactly; the text itself is
// only checked by its bounding box.
const RECT kTextRect{400, 400, 700, 520};

class D3DMenuScene : public SceneTest {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the visual is still returned and the test goes on.
    CMenuVisual Still(const std::string& recipe, const std::string& name)
    {
        CMenuVisual visual;
        EXPECT_EQ(visual.SetSource(Picture(recipe, name)), 0) << name;
        return visual;
    }
    CMenuVisual Flat(std::uint32_t colour, int w, int h, const std::string& name)
    {
        return Still("-size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + Hex(colour) + "'", name);
    }
    /// A definition widget whose highlight is a 160 x 144 picture: a red
    /// ring 8 pixels wide inside a transparent margin of 16, white inside.
    int RingWidget(CWidget& widget)
    {
        // The rectangle corners are inclusive: red covers columns 16..143 and white 24..135, which
        // leaves 8 red columns on either side. The same holds for rows 16..127 and 24..119.
        Picture("-size 160x144 xc:none -fill '#FF0000' -draw 'rectangle 16,16 143,127' -fill white "
                "-draw 'rectangle 24,24 135,119'",
                "ring.png");
        assettest::WriteText(Media("ring.dsh"), "[SHAPEDEF]\nname=Ring\n[HIGHLIGHT]\nasset=ring.png\n");
        // The result of Load is passed on so that callers can assert on it before they give the
        // widget to a button.
        return widget.Load(Token("ring.dsh"));
    }
    // The prototype dies when this returns, so later changes must go through the returned item,
    // which belongs to the menu. A null visual leaves the button with the one it was constructed
    // with.
    CDvdMenuButton* AddButton(CDvdMenu& menu, const RECT& rect, const CMenuVisual* visual)
    {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(rect);
        if (visual)
            prototype.SetVisual(visual);
        return static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
    }
    /// The menu of the frame tests: two halves, two buttons (the first with
    /// a caption), a drop zone and a text.
    void Populate(CDvdMenu& menu)
    {
        // The canvas size depends on the video standard, so SetPAL has to be called before
        // Populate.
        const int w = menu.GetCanvasWidth(), h = menu.GetCanvasHeight();
        // The right half starts at w / 2: on a canvas 768 wide that is 384, which 15/16 brings to
        // 360, the middle of a 720 pixel frame.
        CMenuVisual background = Still("-size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" +
                                           Hex(kLeft) + "' -fill '" + Hex(kRight) + "' -draw 'rectangle " +
                                           std::to_string(w / 2) + ",0 " + std::to_string(w) + "," +
                                           std::to_string(h) + "'",
                                       "halves.png");
        menu.GetBackground()->SetVisual(&background);
        // The pictures have the size of their rectangles, for instance 256 - 96 = 160 by 288 - 144
        // = 144, so they fill them at their own proportions.
        const CMenuVisual one = Flat(kButton1, 160, 144, "b1.png");
        const CMenuVisual two = Flat(kButton2, 192, 144, "b2.png");
        // The caption is set on the item returned by the menu, not on a prototype, so it reaches
        // the button that is drawn.
        CDvdMenuButton* first = AddButton(menu, kButtonRect1, &one);
        first->GetText().SetText(u"Play");
        first->GetText().SetColor(kCaptionColour);
        first->GetText().SetSize(24);
        first->SetTextVisible(TRUE);
        AddButton(menu, kButtonRect2, &two);
        CDvdMenuDropZone zone;
        zone.SetFrameRect(kZoneRect);
        const CMenuVisual zoneVisual = Flat(kZone, 160, 96, "zone.png");
        zone.SetVisual(&zoneVisual);
        menu.AddItem(&zone, -1);
        CDvdMenuText text;
        text.GetText().SetText(u"Title");
        text.GetText().SetColor(kTextColour);
        text.GetText().SetSize(40);
        CDvdMenuObj* added = menu.AddItem(&text, -1);
        added->SetBounds(kTextRect);
    }
};

/// Renders one frame of scene into w x h.
Frame Render(CD3DScene& scene, CDvdMenu& menu, int w, int h, SIZE projection = SIZE{0, 0}, D3DCOLOR clear = 0)
{
    // The renderer is local while the scene belongs to the caller and outlives it. A frame count
    // of 1 is enough because a single frame is read.
    CD3DRenderToBuffer renderer;
    EXPECT_EQ(renderer.Open(SIZE{w, h}, 0.0, 1, clear, projection), 0);
    // The source has to be set before AddScene, because AddScene already builds the drawables and
    // reports their errors.
    scene.SetSource(&menu);
    EXPECT_EQ(renderer.AddScene(&scene), 0);
    Frame frame;
    EXPECT_EQ(Read(renderer, frame), 0);
    return frame;
}

/// The bounding box of pixels within area nearest to colour (within tolerance).
QRect BoxOf(const Frame& frame, const QRect& area, std::uint32_t colour, int tolerance)
{
    // An empty QRect united with another gives the other, so the box starts with the first match
    // and stays empty when nothing matches. The loops clip the area to the frame, so callers may
    // pass one that reaches over the edge.
    QRect box;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), frame.h - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), frame.w - 1); ++x)
            if (Distance(frame.At(x, y), colour) <= tolerance)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

/// Checks the frame against the reference at the fills' interiors, each
/// rectangle's first and last rows and columns and the pixels just outside.
void CompareMenuFrame(const Frame& frame, int w, int h, int sx, int dx, int sy, int dy)
{
    // The right and bottom of a RECT are exclusive while the corners of a QRect are inclusive,
    // hence the - 1. Multiplying comes before dividing to keep precision: at 15/16, columns 96 to
    // 256 become 90..239.
    auto scale = [&](const RECT& r) {
        return QRect(QPoint(r.left * sx / dx, r.top * sy / dy), QPoint(r.right * sx / dx - 1, r.bottom * sy / dy - 1));
    };
    // The image starts with undefined contents. The two halves cover it completely, and w - w / 2
    // takes in the extra column of an odd width.
    QImage reference(w, h, QImage::Format_ARGB32);
    QPainter painter(&reference);
    painter.fillRect(QRect(0, 0, w / 2, h), QColor::fromRgba(kLeft));
    painter.fillRect(QRect(w / 2, 0, w - w / 2, h), QColor::fromRgba(kRight));
    const std::pair<RECT, std::uint32_t> fills[] = {{kButtonRect1, kButton1}, {kButtonRect2, kButton2},
                                                    {kZoneRect, kZone}};
    for (const auto& [rect, colour] : fills)
        painter.fillRect(scale(rect), QColor::fromRgba(colour));
    // Painting is finished before the lambda below starts reading pixels from the reference.
    painter.end();
    auto check = [&](int x, int y) {
        EXPECT_EQ(frame.At(x, y), reference.pixel(x, y)) << x << "," << y;
    };
    for (const auto& [rect, colour] : fills) {
        const QRect r = scale(rect);
        // The loop runs one pixel past both ends so that the diagonal neighbours are covered too.
        // Just outside, the reference holds the background half, so a fill that is one pixel too
        // large, too small or shifted fails.
        for (int x = r.left() - 1; x <= r.right() + 1; ++x) {
            check(x, r.top() - 1);
            check(x, r.top());
            check(x, r.bottom());
            check(x, r.bottom() + 1);
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            check(r.left() - 1, y);
            check(r.left(), y);
            check(r.right(), y);
            check(r.right() + 1, y);
        }
        // The interior uses ASSERT so that a wrong fill stops at its first bad pixel instead of
        // reporting thousands. It leaves only this function; the calling test carries on.
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                ASSERT_EQ(frame.At(x, y), reference.pixel(x, y)) << x << "," << y;
    }
    // Interiors of the halves away from their border.
    for (int y = 4; y < h - 4; y += 37) {
        // For w = 720 the columns are 20, 357, 362 and 717, which miss the three fills and the
        // free text under both scalings. The middle two lie on either side of the border at 360.
        check(20, y);
        check(w / 2 - 3, y);
        check(w / 2 + 2, y);
        check(w - 3, y);
    }
}

}  // namespace

TEST_F(D3DMenuScene, PalAndNtscMenusRenderAtTheScaledRectangles)
{
    // The scales are kept as fractions so that the expected rectangles come from integer
    // arithmetic alone.
    struct Row {
        BOOL pal;
        int h;       // frame height
        int sy, dy;  // vertical scale
        int sx, dx;  // horizontal scale
    };
    // PAL narrows by 15/16 and keeps the rows, so button 1 spans columns 90..239. NTSC keeps the
    // columns and shortens by 8/9, so its rows 144 to 288 become 128..255.
    const Row rows[] = {{TRUE, 576, 1, 1, 15, 16}, {FALSE, 480, 8, 9, 1, 1}};
    for (const Row& row : rows) {
        CDvdMenu menu;
        menu.SetPAL(row.pal);
        Populate(menu);
        CD3DMenuScene scene;
        const Frame frame = Render(scene, menu, 720, row.h);
        ASSERT_EQ(frame.w, 720);
        SCOPED_TRACE(row.pal ? "PAL" : "NTSC");
        CompareMenuFrame(frame, 720, row.h, row.sx, row.dx, row.sy, row.dy);

        // Texts by bounding box and colour: the free text within its item,
        // the caption below its button.
        auto scaled = [&](const RECT& r) {
            return QRect(QPoint(r.left * row.sx / row.dx, r.top * row.sy / row.dy),
                         QPoint(r.right * row.sx / row.dx - 1, r.bottom * row.sy / row.dy - 1));
        };
        const QRect textArea = scaled(kTextRect);
        // The search reaches 40 pixels beyond the item, so text that spills out is found and then
        // fails the containment check. The tolerance lets in softened glyph edges.
        const QRect text = BoxOf(frame, textArea.adjusted(-40, -40, 40, 40), ArgbOfColorref(kTextColour), 60);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(textArea.contains(text)) << text.x() << "," << text.y() << " " << text.width() << "x"
                                             << text.height();
        // The height gets the looser limit because the box of the visible glyphs need not be
        // centred within their line.
        EXPECT_NEAR(text.center().x(), textArea.center().x(), 3);
        EXPECT_NEAR(text.center().y(), textArea.center().y(), 6);
        auto* button = static_cast<CDvdMenuButton*>(menu.GetButtonAt(0));
        // The text rectangle is in canvas units like the button's, so it needs the same scaling
        // before it is compared with frame pixels.
        const QRect captionArea = scaled(button->GetTextRect());
        const QRect caption =
            BoxOf(frame, captionArea.adjusted(-30, -30, 30, 30), ArgbOfColorref(kCaptionColour), 60);
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_TRUE(captionArea.adjusted(-2, -2, 2, 2).contains(caption));
        // QRect's bottom is the last row inside the button, so the caption has to start on a later
        // row.
        EXPECT_GT(caption.top(), scaled(kButtonRect1).bottom());
    }
}

TEST_F(D3DMenuScene, MenuWithoutItemsDrawsTheBackgroundAndWithoutVisualNothing)
{
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    CD3DMenuScene scene;
    // The clear colour differs from zero, so an undrawn background can be told from one painted
    // black or transparent.
    Frame frame = Render(scene, menu, 96, 72, SIZE{0, 0}, 0xFF123456);
    EXPECT_EQ(frame.At(48, 36), 0xFF123456u);
    const CMenuVisual red = Flat(0xFFFF0000, 32, 24, "red.png");
    menu.GetBackground()->SetVisual(&red);
    // A second scene is used so that the new visual is met by a first build, not by one made
    // before the change.
    CD3DMenuScene again;
    frame = Render(again, menu, 96, 72, SIZE{0, 0}, 0xFF123456);
    EXPECT_EQ(frame.At(48, 36), 0xFFFF0000u);
    // The corner shows that the 32 x 24 picture is stretched over the whole 96 x 72 frame and not
    // placed in its middle.
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0000u);
}

TEST_F(D3DMenuScene, HighlightShapesWithReferenceAndOtherColours)
{
    CWidget widget;
    ASSERT_EQ(RingWidget(widget), 0);
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    // The button and the drop zone both get an ordinary picture, which must not show up in the
    // highlight scene. The margin point at x0 + 8 would reveal the button's.
    const CMenuVisual flat = Flat(kButton1, 160, 144, "b1.png");
    CDvdMenuButton* button = AddButton(menu, kButtonRect1, &flat);
    button->SetWidget(&widget);
    CDvdMenuDropZone zone;
    zone.SetFrameRect(kZoneRect);
    zone.SetVisual(&flat);
    menu.AddItem(&zone, -1);
    CDvdMenuText text;
    text.GetText().SetText(u"Never");
    menu.AddItem(&text, -1)->SetBounds(kTextRect);

    // Reference colours: white, red, blue, black.
    const COLORREF reference[4] = {0x00FFFFFF, 0x000000FF, 0x00FF0000, 0x00000000};
    for (int i = 0; i < 4; ++i)
        menu.SetColorRGB(i, reference[i]);
    // 1:1 on a 768 x 576 target.
    const int x0 = kButtonRect1.left, y0 = kButtonRect1.top;
    {
        CD3DHighlightScene scene;
        const Frame frame = Render(scene, menu, 768, 576);
        // The frame has the size of the canvas, so offsets from x0 are picture columns: 20 lies in
        // the ring (16..23), 80 in the white part (24..135) and 8 in the transparent margin.
        EXPECT_EQ(frame.At(x0 + 20, y0 + 70), 0xFFFF0000u);  // ring
        EXPECT_EQ(frame.At(x0 + 80, y0 + 70), 0xFFFFFFFFu);  // inside
        EXPECT_EQ(frame.At(x0 + 8, y0 + 70), 0u);            // around
        EXPECT_EQ(frame.At(x0 - 1, y0 + 70), 0u);
        // Neither the drop zone nor the text appears.
        for (int y = 0; y < 576; y += 3)
            for (int x = 0; x < 768; x += 3)
                if (x < x0 || x >= kButtonRect1.right || y < y0 || y >= kButtonRect1.bottom) {
                    // Samples every third pixel outside the button, which is dense enough to meet
                    // the zone's fill or the letters of the text.
                    ASSERT_EQ(frame.At(x, y), 0u) << x << "," << y;
                }
    }
    // Other colours replace white and red; everything else is the fill
    // colour, colour 0.
    const COLORREF other[4] = {0x00204060, 0x0000A0FF, 0x00808000, 0x00300030};
    for (int i = 0; i < 4; ++i)
        menu.SetColorRGB(i, other[i]);
    // A new scene is built after the colours have changed, so nothing from the first palette is
    // carried over.
    CD3DHighlightScene scene;
    const Frame frame = Render(scene, menu, 768, 576);
    // With COLORREF order, other[1] = 0x0000A0FF becomes the pixel 0xFFFFA000 and other[0] =
    // 0x00204060 becomes 0xFF604020.
    EXPECT_EQ(frame.At(x0 + 20, y0 + 70), ArgbOfColorref(other[1]));
    EXPECT_EQ(frame.At(x0 + 80, y0 + 70), ArgbOfColorref(other[0]));
    // The margin was empty with the reference colours and is now filled with colour 0, while the
    // pixel left of the button stays empty: the fill ends at the button's rectangle.
    EXPECT_EQ(frame.At(x0 + 8, y0 + 70), ArgbOfColorref(other[0]));
    EXPECT_EQ(frame.At(x0 - 1, y0 + 70), 0u);
}

TEST_F(D3DMenuScene, HighlightTextTakesColoursThreeAndOneAndButtonStateZeroHides)
{
    CWidget widget;
    ASSERT_EQ(RingWidget(widget), 0);
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    CDvdMenuButton* button = AddButton(menu, kButtonRect1, nullptr);
    button->SetWidget(&widget);
    button->GetText().SetText(u"MMMM");
    button->GetText().SetSize(40);
    button->GetText().SetOutlineWidth(3);
    button->SetTextVisible(TRUE);
    // Index 1 colours the outline and index 3 the body. Index 2 is blue, so finding blue would
    // mean a wrong index or swapped red and blue channels.
    const COLORREF colours[4] = {0x00FFFFFF, 0x000000FF, 0x00FF0000, 0x0000FF00};  // outline red, text green
    for (int i = 0; i < 4; ++i)
        menu.SetColorRGB(i, colours[i]);

    // The renderer is set up by hand instead of through Render because the same scene has to be
    // read again after its button state changes.
    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{768, 576}, 0.0, 1, 0, SIZE{0, 0}), 0);
    CD3DHighlightScene scene;
    scene.SetSource(&menu);
    ASSERT_EQ(renderer.AddScene(&scene), 0);
    Frame frame;
    ASSERT_EQ(Read(renderer, frame), 0);
    const RECT r = button->GetTextRect();
    // The area is widened by 6 pixels so that the outline, 3 wide, is caught where it reaches past
    // the text rectangle.
    const QRect area(QPoint(r.left - 6, r.top - 6), QPoint(r.right + 6, r.bottom + 6));
    // A red outline stays red (not blue) and the body takes colour 3.
    EXPECT_FALSE(BoxOf(frame, area, 0xFFFF0000, 0).isEmpty());
    // A tolerance of zero asks for the exact colour, so blended edge pixels can neither satisfy
    // nor spoil these checks.
    EXPECT_TRUE(BoxOf(frame, area, 0xFF0000FF, 0).isEmpty());
    EXPECT_FALSE(BoxOf(frame, area, 0xFF00FF00, 0).isEmpty());

    // State 0 hides at once and the next build draws nothing; the same state
    // again changes nothing.
    scene.SetButtonState(0);
    EXPECT_EQ(scene.GetSlot()->m_valid, 0);
    // The only frame has already been read, so the renderer has to go back before it can deliver a
    // picture in the new state.
    ASSERT_EQ(renderer.Seek(0), 0);
    ASSERT_EQ(Read(renderer, frame), 0);
    EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.end(), [](std::uint32_t c) { return c == 0; }));
    // The slot is still at 0 after the empty picture was read, and repeating the state leaves it
    // there. State 1 then sets it back to 1 at once, without a read in between.
    scene.SetButtonState(0);
    EXPECT_EQ(scene.GetSlot()->m_valid, 0);
    scene.SetButtonState(1);
    EXPECT_EQ(scene.GetSlot()->m_valid, 1);
}

TEST_F(D3DMenuScene, WideMenuLetterboxLayerPutsButtonsAtThreeQuartersPlus72)
{
    CWidget widget;
    ASSERT_EQ(RingWidget(widget), 0);
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    menu.SetDisplayMode(1);
    // The expected columns rest on this width: 720 / 1024 is 45/64. With any other canvas the
    // checks below would mean nothing, so the test stops here.
    ASSERT_EQ(menu.GetCanvasWidth(), 1024);
    // The button is 192 wide and the ring picture 160, so the picture is stretched by 1.2 across
    // and its margin of 16 becomes about 19.
    const RECT rect{128, 144, 320, 288};
    CDvdMenuButton* button = AddButton(menu, rect, nullptr);
    button->SetWidget(&widget);
    const COLORREF reference[4] = {0x00FFFFFF, 0x000000FF, 0x00FF0000, 0x00000000};
    for (int i = 0; i < 4; ++i)
        menu.SetColorRGB(i, reference[i]);
    EXPECT_EQ(MenuFrameSize(&menu).cx, 720);
    EXPECT_EQ(MenuFrameSize(&menu).cy, 576);
    // Layer 1 is the letterbox. Its projection goes to Render in place of the default zero size;
    // layers 0 and 2 are checked at the end.
    const SIZE letterbox = MenuLayerProjection(&menu, 1);
    CD3DHighlightScene scene;
    const Frame frame = Render(scene, menu, 720, 576, letterbox);
    // The button's rows 144..287 land on 180..287; its columns x * 45 / 64.
    const QRect box = BoxOf(frame, QRect(0, 0, 720, 576), 0xFFFF0000, 200);
    ASSERT_FALSE(box.isEmpty());
    // The ring's first row is 144 + 16 = 160, and 160 * 3 / 4 + 72 = 192. Its end at 144 + 128 =
    // 272 gives 276, which is one past the last row and within the tolerance.
    EXPECT_NEAR(box.top(), (144 + 16) * 3 / 4 + 72, 1);
    EXPECT_NEAR(box.bottom(), (144 + 128) * 3 / 4 + 72, 1);
    // 16 * 192 / 160 is 19 in integers, and (128 + 19) * 45 / 64 gives column 103.
    EXPECT_NEAR(box.left(), (128 + 16 * 192 / 160) * 45 / 64, 1);
    for (int x = 0; x < 720; ++x) {
        // Rows 179 and 288 are the direct neighbours of the button's 180..287, so anything drawn
        // outside its scaled rectangle would appear here first.
        EXPECT_EQ(frame.At(x, 179), 0u);
        EXPECT_EQ(frame.At(x, 288), 0u);
    }
    EXPECT_EQ(MenuLayerProjection(&menu, 0).cx, 0);
    EXPECT_EQ(MenuLayerProjection(&menu, 2).cx, 768);
    EXPECT_EQ(MenuLayerProjection(&menu, 2).cy, 576);
    menu.SetPAL(FALSE);
    EXPECT_EQ(MenuFrameSize(&menu).cy, 480);
}

TEST_F(D3DMenuScene, ShapeAndShapeMaskAsStillsGive807AndNoDrawable)
{
    Picture("-size 16x16 xc:white", "shape.png");
    Picture("-size 16x16 xc:black", "smask.png");
    assettest::WriteText(Media("pair.dsh"),
                         "[SHAPEDEF]\nname=Pair\n[SHAPE]\nasset=shape.png\n[SHAPEMASK]\nasset=smask.png\n");
    CWidget widget;
    ASSERT_EQ(widget.Load(Token("pair.dsh")), 0);
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    CDvdMenuButton* button = AddButton(menu, kButtonRect1, nullptr);
    button->SetWidget(&widget);
    // The target can be tiny, because the test looks at the result of AddScene and never reads a
    // frame.
    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{72, 57}, 0.0, 1, 0, SIZE{0, 0}), 0);
    CD3DMenuScene scene;
    scene.SetSource(&menu);
    EXPECT_EQ(renderer.AddScene(&scene), D3D_CANNOT_SET_TEXTURE);
    // The failed build must not leave an item behind for the button.
    EXPECT_EQ(scene.GetItem(button), nullptr);
    // A shape mask alone must be motion video too.
    assettest::WriteText(Media("alone.dsh"), "[SHAPEDEF]\nname=Alone\n[SHAPEMASK]\nasset=smask.png\n");
    // The same widget object is loaded again with the second definition, then given to the button
    // once more so that the button takes up the new contents.
    ASSERT_EQ(widget.Load(Token("alone.dsh")), 0);
    button->SetWidget(&widget);
    // A new scene and a new renderer keep the first failure from influencing this result.
    CD3DMenuScene second;
    second.SetSource(&menu);
    CD3DRenderToBuffer other;
    ASSERT_EQ(other.Open(SIZE{72, 57}, 0.0, 1, 0, SIZE{0, 0}), 0);
    EXPECT_EQ(other.AddScene(&second), D3D_CANNOT_SET_TEXTURE);
}

TEST_F(D3DMenuScene, PosterFrameOutsideTheVideoShowsFrameZero)
{
    // Only frame 0 is red, so the colour alone tells whether it or some later frame was shown.
    const CAssetToken token = Video("poster.mpg", 64, 48, 300, 25.0,
                                    [](int i) { return i == 0 ? Rgb(220, 30, 30) : Rgb(30, 30, 220); });
    // 500 lies past the 300 frames and -3 before them, so both fall back to frame 0. 150 is the
    // counter-check: a valid number has to show its own blue frame.
    for (int poster : {500, -3, 150}) {
        CDvdMenu menu;
        menu.SetPAL(TRUE);
        ASSERT_EQ(menu.GetBackground()->GetVisual()->SetSource(token), 0);
        // The cast yields null unless the token was recognised as video, so it also checks that
        // before the fields are set.
        auto* motion = dynamic_cast<CVisualMotion*>(menu.GetBackground()->GetVisual()->GetSource());
        ASSERT_NE(motion, nullptr);
        // With motion off, the background stands still on the poster frame.
        motion->m_bMotion = FALSE;
        motion->m_nPosterFrame = poster;
        CD3DMenuScene scene;
        const Frame frame = Render(scene, menu, 64, 48);
        const std::uint32_t expected = poster == 150 ? Rgb(30, 30, 220) : Rgb(220, 30, 30);
        // The colours are compared with a tolerance because video compression does not preserve
        // them exactly.
        EXPECT_LT(Distance(frame.At(32, 24), expected), 24) << poster;
    }
}

TEST_F(D3DMenuScene, MotionBackgroundIsReadFrameByFrame)
{
    // Each frame gets its own colour, so Nearest can turn a decoded pixel back into a frame
    // number.
    const std::vector<std::uint32_t> colours = FrameColours(50);
    const CAssetToken token = Video("motion.mpg", 176, 144, 50, 25.0, [&](int i) { return colours[i]; });
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    ASSERT_EQ(menu.GetBackground()->GetVisual()->SetSource(token), 0);
    auto* motion = dynamic_cast<CVisualMotion*>(menu.GetBackground()->GetVisual()->GetSource());
    ASSERT_NE(motion, nullptr);
    motion->m_bMotion = TRUE;
    // The loop takes in frames 10 to 39, 30 in all, as the end is exclusive. Offset 5 makes output
    // frame 0 show 15, frame 24 show 39 and frame 25 start again at 10.
    motion->m_nStartFrame = 10;
    motion->m_nEndFrame = 40;
    motion->m_nOffset = 5;
    motion->m_dDuration = -1.0;

    {
        CD3DRenderToBuffer renderer;
        // 60 output frames pass through the 30 frame loop twice, so the jump back to its start is
        // seen more than once.
        ASSERT_EQ(renderer.Open(SIZE{180, 144}, 25.0, 60, 0, SIZE{0, 0}), 0);
        // Declared after the renderer, so the scene is destroyed first, while the renderer still
        // exists.
        CD3DMenuScene scene;
        scene.SetSource(&menu);
        ASSERT_EQ(renderer.AddScene(&scene), 0);
        EXPECT_EQ(renderer.GetFrameCount(), 60);
        Frame frame;
        for (int k = 0; k < 60; ++k) {
            ASSERT_EQ(Read(renderer, frame), 0) << k;
            EXPECT_EQ(Nearest(frame.At(90, 72), colours), (k + 5) % 30 + 10) << k;
        }
        EXPECT_EQ(Read(renderer, frame), CD3DRenderToBuffer::kEndOfFrames);
    }
    // 51 frames give 51 reads; the 52nd ends the stream and copies nothing.
    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{180, 144}, 25.0, 51, 0, SIZE{0, 0}), 0);
    CD3DMenuScene scene;
    scene.SetSource(&menu);
    ASSERT_EQ(renderer.AddScene(&scene), 0);
    Frame frame;
    for (int k = 0; k < 51; ++k)
        ASSERT_EQ(Read(renderer, frame), 0) << k;
    // Fills the buffer with a marker, so that a copy made despite the end of the stream would be
    // noticed.
    frame.pixels.assign(frame.pixels.size(), 0x01020304);
    EXPECT_EQ(renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(frame.pixels.data()), frame.w, frame.h,
                                 frame.w * 4, 0, 0),
              -112);
    EXPECT_EQ(frame.At(90, 72), 0x01020304u);
    // Seek (k), then two reads: k and k + 1.
    for (int k : {3, 27, 12}) {
        // The targets go forwards and then back from 27 to 12. For 27 the reads give (27 + 5) % 30
        // + 10 = 12 and then 13, so reading continues from the new place.
        ASSERT_EQ(renderer.Seek(k), 0);
        ASSERT_EQ(Read(renderer, frame), 0);
        EXPECT_EQ(Nearest(frame.At(90, 72), colours), (k + 5) % 30 + 10) << k;
        ASSERT_EQ(Read(renderer, frame), 0);
        EXPECT_EQ(Nearest(frame.At(90, 72), colours), (k + 6) % 30 + 10) << k;
    }
    // Frames count from 0, so 51 is the first number past the end of a 51 frame clip.
    EXPECT_EQ(renderer.Seek(51), CD3DRenderToBuffer::kFrameFailed);
}

TEST_F(D3DMenuScene, RendersTheSamePictureOnAWorkerThread)
{
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    Populate(menu);
    CD3DMenuScene scene;
    // This render is complete before the worker starts, so the two threads never use the menu at
    // the same time.
    const Frame here = Render(scene, menu, 720, 576);
    Frame there;
    // The lambda writes to locals by reference, so the join has to come before there is read and
    // before those locals go out of scope.
    std::thread worker([&] {
        CD3DMenuScene other;
        there = Render(other, menu, 720, 576);
    });
    worker.join();
    ASSERT_EQ(there.pixels.size(), here.pixels.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole frames of pixels.
    EXPECT_TRUE(there.pixels == here.pixels);
}
