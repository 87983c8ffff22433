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
#include "platform/lang/CLangModule.h"

#include <cstdlib>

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
        if (!CLangModule::Get().HasString(CCanvasOverlayScene::kHintText)) {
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
