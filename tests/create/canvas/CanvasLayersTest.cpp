// The menu canvas's layers: the picture and highlight layers edited object by object
// (what a change reloads, the codes for unknown objects and kinds, the highlight
// layer's button state, the background highlight's colour) and the overlay (TV-safe
// margins, selection colours and handles, guide and marker lines, names, the hint).

#include "tests/create/CreateTestSupport.h"
#include "tests/create/SceneTestSupport.h"

#include "core/state/CGlobal.h"
#include "core/text/DvdErr.h"
#include "create/canvas/CCanvasLayers.h"
#include "create/canvas/CCanvasOverlay.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "platform/d3d8/D3D8Hooks.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/CLangModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <tuple>

#include <memory>
#include <vector>

using namespace scenetest;

namespace {

/// A canvas model over a menu: one overlay object per item, at its frame.
class MenuModel : public CCanvasOverlayModel {
public:
    class Object : public CCanvasOverlayObject {
    public:
        explicit Object(CDvdMenuObj* object) : m_object(object) {}
        RECT GetRect(double) const override
        {
            RECT rect = m_object->GetBounds();
            if (CMenuItemVisualHost* host = m_object->GetVisualHost())
                host->GetFrameRect(rect);
            return rect;
        }
        CDvdMenuObj* GetMenuObject() const override { return m_object; }

    private:
        CDvdMenuObj* m_object;
    };

    explicit MenuModel(CDvdMenu* menu) : m_menu(menu)
    {
        for (POSITION pos = menu->GetFirstItemPosition(); pos;)
            m_objects.push_back(std::make_unique<Object>(menu->GetNextItem(pos)));
    }
    CDvdMenu* GetMenu() const override { return m_menu; }
    int GetObjectCount() const override { return static_cast<int>(m_objects.size()); }
    CCanvasOverlayObject* GetObjectAt(int index) const override { return m_objects[std::size_t(index)].get(); }

private:
    CDvdMenu* m_menu;
    std::vector<std::unique_ptr<Object>> m_objects;
};

class CanvasLayersTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The overlay's hint is a text of the language module.
        if (!CLangModule::Get().HasString(CCanvasOverlayScene::kEmptyMenuText)) {
            const char* source = std::getenv("TQ_SOURCE_DIR");
            ASSERT_NE(source, nullptr);
            ASSERT_TRUE(CLangModule::Get().LoadFile(std::string(source) + "/resources/lang/thornquaileENU.res"));
        }
        m_menu.SetPAL(FALSE);  // NTSC 4:3: a 720 x 540 canvas
        m_menu.SetDisplayMode(0);
        m_device = std::make_unique<EngineDevice>(m_menu.GetCanvasWidth(), m_menu.GetCanvasHeight());
        ASSERT_EQ(m_view.SetDevice(m_device->Get(), nullptr), 0);
    }
    void TearDown() override
    {
        m_view.ReleaseScenes(TRUE);
        m_view.SetDevice(nullptr, nullptr);
        m_device.reset();
        SceneTest::TearDown();
    }
    CDvdMenuButton* AddButton(const RECT& rect, const char* colour)
    {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(rect);
        CMenuVisual visual;
        EXPECT_EQ(visual.SetSource(Picture(std::string("-size 32x32 xc:") + colour, std::string(colour) + ".png")), 0);
        prototype.SetVisual(&visual);
        return static_cast<CDvdMenuButton*>(m_menu.AddItem(&prototype, -1));
    }

    CDvdMenu m_menu;
    std::unique_ptr<EngineDevice> m_device;
    CD3DView m_view;
};

} // namespace

TEST_F(CanvasLayersTest, PictureLayerReloadsOnlyWhatChanged)
{
    CDvdMenuButton* first = AddButton(RECT{100, 100, 200, 160}, "red");
    CDvdMenuButton* second = AddButton(RECT{300, 100, 400, 160}, "blue");
    CCanvasMediaScene layer;
    layer.SetSource(&m_menu);
    ASSERT_EQ(m_view.AddScene(&layer), 0);
    ASSERT_NE(layer.GetItem(first), nullptr);
    const int textures = D3DTestTexturesCreated();

    // Moving a button re-sets its rectangle and reloads nothing.
    first->SetButtonRect(RECT{120, 110, 220, 170});
    EXPECT_EQ(layer.UpdateItem(first), 0);
    EXPECT_EQ(D3DTestTexturesCreated(), textures);

    // A scale change reloads the picture; the same state again does nothing.
    first->GetVisual()->SetScale(1.5f);
    EXPECT_EQ(layer.UpdateItem(first), 0);
    const int afterScale = D3DTestTexturesCreated();
    EXPECT_GT(afterScale, textures);
    EXPECT_EQ(layer.UpdateItem(first), 0);
    EXPECT_EQ(D3DTestTexturesCreated(), afterScale);

    // Inserting an object that has a drawable updates it instead of adding another.
    const std::size_t drawn = m_view.GetSlotCount() > 0 ? layer.GetSlot()->m_list.size() : 0;
    EXPECT_EQ(layer.InsertItem(first), 0);
    EXPECT_EQ(layer.GetSlot()->m_list.size(), drawn);

    // Reordering puts the first button on top of the second.
    CD3DDrawable* a = layer.GetItem(first);
    CD3DDrawable* b = layer.GetItem(second);
    EXPECT_EQ(layer.MoveItem(first, second, true), 0);
    const CD3DDrawList& list = layer.GetSlot()->m_list;
    EXPECT_EQ(std::find(list.begin(), list.end(), a) - std::find(list.begin(), list.end(), b), 1);

    // Objects the layer never showed, and kinds it cannot show.
    CDvdMenuButton stranger;
    EXPECT_EQ(layer.RemoveItem(&stranger), D3D_CANNOT_MODIFY_MEDIA_OBJ);
    EXPECT_EQ(layer.UpdateItem(&stranger), D3D_CANNOT_MODIFY_MEDIA_OBJ);
    CDvdMenuObj other;
    EXPECT_EQ(layer.InsertItem(&other), D3D_CANNOT_BUILD_MEDIA_OBJ_LIST);
    EXPECT_EQ(layer.GetSlot()->m_list.size(), drawn);
    EXPECT_EQ(layer.RemoveItem(second), 0);
    EXPECT_EQ(layer.GetItem(second), nullptr);
    EXPECT_EQ(layer.GetSlot()->m_list.size(), drawn - 1);
}

TEST_F(CanvasLayersTest, HighlightLayerFollowsItsButtonState)
{
    m_menu.GetButtonColor(0, 0)->SetRGB(0, RGB(0xFF, 0x80, 0x40));
    CDvdMenuButton* first = AddButton(RECT{100, 100, 200, 160}, "green");
    CCanvasHighlightScene layer;
    layer.SetSource(&m_menu);
    ASSERT_EQ(m_view.AddScene(&layer), 0);

    auto* background = dynamic_cast<CD3DHighlightQuad*>(layer.GetItem(m_menu.GetBackground()));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetColour(), 0x807F4020u);
    ASSERT_NE(layer.GetItem(first), nullptr);

    CDvdMenuButton stranger;
    EXPECT_EQ(layer.RemoveItem(&stranger), 0);

    layer.SetButtonState(0);
    CDvdMenuButton* second = AddButton(RECT{300, 100, 400, 160}, "yellow");
    EXPECT_EQ(layer.InsertItem(second), 0);
    EXPECT_EQ(layer.GetItem(second), nullptr);
    layer.SetButtonState(1);
    EXPECT_EQ(layer.Build(), 0);
    EXPECT_NE(layer.GetItem(first), nullptr);
    EXPECT_NE(layer.GetItem(second), nullptr);
}

TEST_F(CanvasLayersTest, OverlayMarginsSelectionLinesAndNames)
{
    const int oldSafe = CGlobal::Instance().GetSettingInt(19);
    CGlobal::Instance().SetSetting(19, u"80");
    CDvdMenuButton* first = AddButton(RECT{100, 100, 200, 160}, "red");
    CDvdMenuButton* second = AddButton(RECT{300, 100, 400, 160}, "blue");
    MenuModel model(&m_menu);
    CCanvasOverlayScene overlay;
    overlay.SetSource(&model);
    ASSERT_EQ(m_view.AddScene(&overlay), 0);

    // 720 x 540: half extents 360 and 270, the safe area 80 % of them.
    const RECT left = overlay.GetMargin(2).GetRect();
    EXPECT_EQ(left.left, -360);
    EXPECT_EQ(left.right, -288);
    const RECT top = overlay.GetMargin(0).GetRect();
    EXPECT_EQ(top.top, 270);
    EXPECT_EQ(top.bottom, 216);

    CCanvasOverlayObject* a = model.GetObjectAt(0);
    CCanvasOverlayObject* b = model.GetObjectAt(1);
    ASSERT_EQ(a->GetMenuObject(), first);
    ASSERT_EQ(b->GetMenuObject(), second);
    CCanvasOverlayFrame* frameA = overlay.GetFrame(a);
    CCanvasOverlayFrame* frameB = overlay.GetFrame(b);
    ASSERT_NE(frameA, nullptr);
    EXPECT_TRUE(frameA->IsOutlined());

    overlay.SetSelection(a, false);
    overlay.SetSelection(b, true);
    overlay.SetSelection(b, true);
    EXPECT_EQ(frameA->GetColour(), CCanvasOverlayScene::kFirstSelected);
    EXPECT_EQ(frameB->GetColour(), CCanvasOverlayScene::kFurtherSelected);
    EXPECT_EQ(overlay.GetSelection().size(), 2u);
    EXPECT_EQ(frameB->GetHandleCount(), CCanvasOverlayFrame::kMaxHandles);
    overlay.Deselect(a);
    EXPECT_EQ(frameA->GetColour(), CCanvasOverlayFrame::kGrey);
    EXPECT_EQ(frameA->GetHandleCount(), 0);
    EXPECT_EQ(frameB->GetColour(), CCanvasOverlayScene::kFirstSelected);
    EXPECT_EQ(frameB->GetHandleCount(), CCanvasOverlayFrame::kMaxHandles);
    overlay.SetSelection(a, false);
    EXPECT_EQ(frameB->GetColour(), CCanvasOverlayFrame::kGrey);
    EXPECT_EQ(frameB->GetHandleCount(), 0);

    overlay.SetGuideLines(true, {100, 200});
    EXPECT_EQ(overlay.GetLineSet(0).GetLineCount(), 2);
    EXPECT_EQ(overlay.GetLineSet(0).GetLineEnds()[0], 100.0f - 360.0f);
    overlay.SetGuideLines(true, {});
    EXPECT_EQ(overlay.GetLineSet(0).GetLineCount(), 0);
    const std::vector<int> markers = {50};
    const std::vector<int> none;
    overlay.SetMarkerLines(false, &markers);
    EXPECT_EQ(overlay.GetLineSet(3).GetLineEnds()[1], 270.0f - 50.0f);
    overlay.SetMarkerLines(false, &none);
    EXPECT_EQ(overlay.GetLineSet(3).GetLineCount(), 1);
    overlay.SetMarkerLines(false, nullptr);
    EXPECT_EQ(overlay.GetLineSet(3).GetLineCount(), 0);

    overlay.ShowItemNames(false);
    EXPECT_FALSE(frameA->IsNameShown());
    CDvdMenuButton* third = AddButton(RECT{500, 300, 600, 360}, "white");
    MenuModel::Object later(third);
    EXPECT_EQ(overlay.AddItem(&later), 0);
    EXPECT_FALSE(overlay.GetFrame(&later)->IsNameShown());
    EXPECT_EQ(overlay.RemoveItem(&later), 0);
    EXPECT_EQ(overlay.RemoveItem(&later), D3D_CANNOT_MODIFY_MEDIA_OBJ);

    // Everything draws.
    overlay.ShowSafeArea(true);
    EXPECT_EQ(m_view.Render(FALSE, 0), 0);
    CGlobal::Instance().SetSettingInt(19, oldSafe);
}

// A view that lets go of its device keeps no reference to it in the overlay's
// drawables (margins, lines, hint, rubber band), so the device goes at once,
// before the canvas makes its next one.
TEST_F(CanvasLayersTest, OverlayLetsGoOfTheDeviceWithTheView)
{
    AddButton(RECT{100, 100, 200, 160}, "red");
    MenuModel model(&m_menu);
    CCanvasOverlayScene overlay;
    overlay.SetSource(&model);
    ASSERT_EQ(m_view.AddScene(&overlay), 0);
    ASSERT_EQ(m_view.Render(FALSE, 0), 0);
    IDirect3DDevice8* device = m_device->Get();
    m_view.SetDevice(nullptr, nullptr);
    // Only the test's own reference is left.
    EXPECT_EQ(device->AddRef(), 2u);
    device->Release();
    // Attached again, the overlay draws with it.
    ASSERT_EQ(m_view.SetDevice(device, nullptr), 0);
    EXPECT_EQ(m_view.Render(FALSE, 0), 0);
}

TEST_F(CanvasLayersTest, EmptyMenuShowsTheHintCentred)
{
    MenuModel model(&m_menu);
    CCanvasOverlayScene overlay;
    overlay.SetSource(&model);
    ASSERT_EQ(m_view.AddScene(&overlay), 0);
    const RECT hint = overlay.GetHint().GetRect();
    EXPECT_GT(hint.right - hint.left, 0);
    EXPECT_NEAR((hint.left + hint.right) / 2.0, m_menu.GetCanvasWidth() / 2.0, 1.0);
    EXPECT_NEAR((hint.top + hint.bottom) / 2.0, m_menu.GetCanvasHeight() / 2.0, 1.0);
    overlay.ShowEmptyHint(true);
    EXPECT_EQ(m_view.Render(FALSE, 0), 0);
    const std::vector<std::uint32_t> pixels = m_device->Pixels();
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; }));
}

namespace {

// Renders and presents one frame, then reads what was presented (the headless
// presenter keeps it) through a drawing context on the picture: rows top-down,
// 0xFFRRGGBB.
std::vector<std::uint32_t> PresentAndRead(CD3DView& view, int w, int h)
{
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0);
    D3DHeadlessClearFrames();
    EXPECT_EQ(view.Render(TRUE, 0), 0);
    QImage frame = D3DHeadlessLastFrame(nullptr);
    EXPECT_EQ(frame.width(), w);
    EXPECT_EQ(frame.height(), h);
    CDC dc;
    if (frame.isNull() || !dc.CreateOnImage(&frame))
        return pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                0xFF000000u | std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        }
    }
    return pixels;
}

// One channel of ONE / INVSRCALPHA blending of an overlay colour over dst.
int Blend(std::uint32_t src, std::uint32_t dst, int shift)
{
    const int a = int(src >> 24);
    const int s = int((src >> shift) & 0xFF);
    const int d = int((dst >> shift) & 0xFF);
    return std::min(255, int(std::lround((s * 255.0 + d * (255.0 - a)) / 255.0)));
}

bool Near(std::uint32_t pixel, std::uint32_t src, std::uint32_t dst)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixel >> shift) & 0xFF) - Blend(src, dst, shift)) > 2)
            return false;
    }
    return true;
}

}  // namespace

TEST_F(CanvasLayersTest, ThreeLayersRenderAndAMoveChangesOnlyTheButtonsRectangles)
{
    // A PAL 4:3 menu of 768 x 576 on a device of that size.
    m_view.SetDevice(nullptr, nullptr);
    m_device.reset();
    m_menu.SetPAL(TRUE);
    ASSERT_EQ(m_menu.GetCanvasWidth(), 768);
    ASSERT_EQ(m_menu.GetCanvasHeight(), 576);
    m_device = std::make_unique<EngineDevice>(768, 576);
    ASSERT_EQ(m_view.SetDevice(m_device->Get(), nullptr), 0);
    const int oldSafe = CGlobal::Instance().GetSettingInt(19);
    CGlobal::Instance().SetSetting(19, u"80");

    m_menu.GetBackground()->GetVisual()->SetSource(Picture("-size 64x48 xc:'#285078'", "background.png"));
    // Highlight colours 0 (the fill) and 1 (the ring of the shapes).
    const COLORREF colours[4] = {RGB(0xFF, 0x80, 0x40), RGB(0x00, 0xA0, 0xFF), RGB(0x80, 0x80, 0x00), RGB(0x30, 0, 0x30)};
    for (int i = 0; i < 4; ++i)
        m_menu.SetColorRGB(i, colours[i]);
    // Two-colour highlight shapes: a red ring 8 px wide inside a transparent
    // margin of 16, white inside, 160 x 144 so they map 1:1 on the buttons.
    Picture("-size 160x144 xc:none -fill '#FF0000' -draw 'rectangle 16,16 143,127' -fill white "
            "-draw 'rectangle 24,24 135,119'",
            "ring.png");
    assettest::WriteText(Media("ring.dsh"), "[SHAPEDEF]\nname=Ring\n[HIGHLIGHT]\nasset=ring.png\n");
    CWidget ring;
    ASSERT_EQ(ring.Load(Token("ring.dsh")), 0);
    CDvdMenuButton* first = AddButton(RECT{100, 120, 260, 264}, "red");
    CDvdMenuButton* second = AddButton(RECT{480, 300, 640, 444}, "lime");
    first->SetWidget(&ring);
    second->SetWidget(&ring);
    MenuModel model(&m_menu);
    CCanvasMediaScene picture;
    picture.SetSource(&m_menu);
    CCanvasHighlightScene highlight;
    highlight.SetSource(&m_menu);
    CCanvasOverlayScene overlay;
    overlay.SetSource(&model);
    ASSERT_EQ(m_view.AddScene(&picture), 0);
    ASSERT_EQ(m_view.AddScene(&highlight), 0);
    ASSERT_EQ(m_view.AddScene(&overlay), 0);
    overlay.SetGuideLines(true, {384});
    overlay.SetGuideLines(false, {288});
    const std::vector<int> marker = {50};
    overlay.SetMarkerLines(true, &marker);
    overlay.ShowSafeArea(true);
    overlay.SetSelection(model.GetObjectAt(0), false);

    const auto before = PresentAndRead(m_view, 768, 576);
    auto at = [](const std::vector<std::uint32_t>& p, int x, int y) { return p[std::size_t(y) * 768 + std::size_t(x)]; };

    // The background is even inside the safe area, away from lines and buttons.
    const std::uint32_t background = at(before, 300, 200);
    EXPECT_EQ(at(before, 600, 150), background);
    // Guide lines blend over what lies beside them.
    EXPECT_TRUE(Near(at(before, 384, 200), CCanvasOverlayScene::kGuideColour, at(before, 380, 200)))
        << std::hex << at(before, 384, 200);
    EXPECT_TRUE(Near(at(before, 300, 288), CCanvasOverlayScene::kGuideColour, at(before, 300, 287)))
        << std::hex << at(before, 300, 288) << " over " << at(before, 300, 287);
    // The marker lies in the left margin (80 % safe: 38 px each side), so it
    // blends over the margin's tint.
    const std::uint32_t tint = at(before, 20, 200);
    EXPECT_TRUE(Near(tint, CCanvasOverlayScene::kMarginColour, background)) << std::hex << tint;
    EXPECT_TRUE(Near(at(before, 50, 200), CCanvasOverlayScene::kMarkerColour, at(before, 60, 200)) ||
                Near(at(before, 50, 200), CCanvasOverlayScene::kMarkerColour, background))
        << std::hex << at(before, 50, 200);
    // The background highlight: colour 0 at fade 128, premultiplied.
    auto* veil = dynamic_cast<CD3DHighlightQuad*>(highlight.GetItem(m_menu.GetBackground()));
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->GetColour(), 0x807F4020u);
    EXPECT_TRUE(Near(background, veil->GetColour(), 0xFF285078u)) << std::hex << background;
    // Inside each shape: the ring in colour 1 at fade 128 over the button's
    // picture under the background highlight; the inside, colour 0, is left
    // to the background highlight, which already shows it at fade 128.
    auto faded = [](COLORREF c) {
        return 0x80000000u | (std::uint32_t(GetRValue(c) * 128 / 255) << 16) |
               (std::uint32_t(GetGValue(c) * 128 / 255) << 8) | std::uint32_t(GetBValue(c) * 128 / 255);
    };
    for (const auto& [x0, y0, picture] : {std::tuple{100, 120, 0xFFFF0000u}, std::tuple{480, 300, 0xFF00FF00u}}) {
        std::uint32_t veiled = 0xFF000000u;
        for (int shift : {0, 8, 16})
            veiled |= std::uint32_t(Blend(veil->GetColour(), picture, shift)) << shift;
        EXPECT_TRUE(Near(at(before, x0 + 20, y0 + 70), faded(colours[1]), veiled))
            << std::hex << at(before, x0 + 20, y0 + 70) << " over " << veiled;
        EXPECT_TRUE(Near(at(before, x0 + 80, y0 + 70), 0, veiled)) << std::hex << at(before, x0 + 80, y0 + 70);
    }
    // Each frame's four edges (within 1 px of the frame's rectangle, canvas
    // coordinates centred with y up) in its colour: the selected one orange,
    // the other grey. The top and left lines lie on the button's first row
    // and column, the bottom and right ones just outside it, so each blends
    // over what lies on its own side.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const CCanvasOverlayFrame* frame = overlay.GetFrame(model.GetObjectAt(index));
        ASSERT_NE(frame, nullptr);
        const DWORD colour = index == 0 ? CCanvasOverlayScene::kFirstSelected : CCanvasOverlayFrame::kGrey;
        EXPECT_EQ(frame->GetColour(), colour);
        const RECT r = frame->GetRect();
        const int left = r.left + 384, right = r.right + 384;
        const int top = 288 - std::max(r.top, r.bottom), bottom = 288 - std::min(r.top, r.bottom);
        const int midX = (left + right) / 2 + 7, midY = (top + bottom) / 2 + 5;
        auto edge = [&](int x0, int y0, int dx, int dy, int inX, int inY) {
            for (int k = -1; k <= 1; ++k) {
                const int x = x0 + k * dx, y = y0 + k * dy;
                if (Near(at(before, x, y), colour, at(before, x + inX, y + inY)))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(edge(midX, top, 0, 1, 0, 4)) << "top";
        EXPECT_TRUE(edge(midX, bottom, 0, 1, 0, 4)) << "bottom";
        EXPECT_TRUE(edge(left, midY, 1, 0, 4, 0)) << "left";
        EXPECT_TRUE(edge(right, midY, 1, 0, 4, 0)) << "right";
    }

    // The selected frame's handles: without the selection the pixels around
    // its corner change beyond the outline itself.
    {
        overlay.SetSelection(nullptr, false);
        const auto plain = PresentAndRead(m_view, 768, 576);
        int handlePixels = 0;
        for (int y = 120 - 6; y <= 120 + 6; ++y) {
            for (int x = 100 - 6; x <= 100 + 6; ++x) {
                const bool onOutline = std::abs(x - 100) <= 1 || std::abs(y - 120) <= 1;
                if (!onOutline && at(before, x, y) != at(plain, x, y))
                    ++handlePixels;
            }
        }
        EXPECT_GT(handlePixels, 0);
        overlay.SetSelection(model.GetObjectAt(0), false);
        EXPECT_EQ(PresentAndRead(m_view, 768, 576), before);
    }

    // A 20-pixel move changes pixels only inside the old and new rectangles
    // (with the frame, its handles and name around them).
    first->SetButtonRect(RECT{120, 120, 280, 264});
    ASSERT_EQ(picture.UpdateItem(first), 0);
    ASSERT_EQ(highlight.UpdateItem(first), 0);
    ASSERT_EQ(overlay.UpdateItem(model.GetObjectAt(0)), 0);
    const auto after = PresentAndRead(m_view, 768, 576);
    const RECT around{100 - 12, 120 - 30, 280 + 12, 264 + 30};
    int changedInside = 0;
    int changedOutside = 0;
    for (int y = 0; y < 576; ++y) {
        for (int x = 0; x < 768; ++x) {
            if (at(before, x, y) == at(after, x, y))
                continue;
            if (x >= around.left && x < around.right && y >= around.top && y < around.bottom)
                ++changedInside;
            else
                ++changedOutside;
        }
    }
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(changedOutside, 0);
    CGlobal::Instance().SetSettingInt(19, oldSafe);
}
