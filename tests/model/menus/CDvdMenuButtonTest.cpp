// Menu buttons: defaults, neighbours and targets through the link
// machinery, captions, highlight shapes, the version-dependent record and
// the safety of a button on no menu.

#include "CDvdMenuTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CProjLoadScope.h"
#include "platform/imaging/PLBmp.h"

#include <algorithm>
#include <limits>

namespace {

CDvdMenuButton* AddButton(CDvdMenu& menu, RECT rect)
{
    CDvdMenuButton prototype;
    prototype.SetButtonRect(rect);
    return static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
}

} // namespace

TEST(CDvdMenuButtonTest, Defaults)
{
    CDvdMenuButton button;
    button.SetButtonRect({10, 20, 110, 60});
    EXPECT_EQ(button.GetHiliteMode(), 3);
    EXPECT_EQ(button.GetHiliteWidth(), 5);
    EXPECT_TRUE(button.GetAutoNavigation());
    EXPECT_FALSE(button.IsTextVisible());
    EXPECT_EQ(button.GetBounds().left, 10);
    EXPECT_EQ(button.GetBounds().bottom, 60);
    EXPECT_EQ(button.GetNeighbour(0, false), nullptr); // no menu, no geometric choice
    EXPECT_EQ(button.GetIndex(), -1);
    EXPECT_EQ(button.GetTargetProxy(), nullptr);
    EXPECT_TRUE(button.GetDisplayName() == CString(button.GetName()));
}

TEST(CDvdMenuButtonTest, NeighboursAndTargetsAreClearedWhenTheyDie)
{
    CDvdMenu menu;
    CDvdMenuButton* a = AddButton(menu, {0, 0, 10, 10});
    CDvdMenuButton* b = AddButton(menu, {20, 0, 30, 10});
    CDvdMenuButton* c = AddButton(menu, {40, 0, 50, 10});
    a->SetNeighbour(CDvdMenuButton::DIR_RIGHT, a);
    EXPECT_EQ(a->GetNeighbour(CDvdMenuButton::DIR_RIGHT, true), nullptr);
    a->SetNeighbour(CDvdMenuButton::DIR_RIGHT, b);
    a->SetNeighbour(7, b);
    c->SetTarget(b->GetTargetProxy());
    EXPECT_EQ(menu.GetProxyCount(), 1);
    EXPECT_TRUE(menu.HasActiveButtonTarget()); // asks every button for its proxy
    EXPECT_EQ(menu.GetProxyCount(), 3);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_TRUE(b->GetTargetProxy()->GetDisplayName() == b->GetDisplayName());
    // The build reaches the button's scratch map through any target pointer.
    CDvdTgtProjObj* asTarget = b->GetTargetProxy();
    EXPECT_EQ(asTarget->GetBuildMap(), b->GetBuildMap());

    menu.SetForcedSelectButton(b);
    menu.SetForcedActivateButton(b);
    menu.RemoveItem(b);
    EXPECT_EQ(a->GetNeighbour(CDvdMenuButton::DIR_RIGHT, true), nullptr);
    EXPECT_EQ(c->GetTarget(), nullptr);
    EXPECT_EQ(menu.GetProxyCount(), 2);
    // The forced roles are plain pointers: removing the button ends them.
    EXPECT_EQ(menu.GetForcedSelectButton(), nullptr);
    EXPECT_EQ(menu.GetForcedActivateButton(), nullptr);
}

TEST(CDvdMenuButtonTest, DisplayNameAndCloneKeepNeighboursButNoProxy)
{
    CDvdMenu menu;
    menu.SetName(u"Menu 1");
    CDvdMenuButton* a = AddButton(menu, {0, 0, 10, 10});
    CDvdMenuButton* b = AddButton(menu, {20, 0, 30, 10});
    b->SetName(u"Button 2");
    EXPECT_TRUE(b->GetDisplayName() == u"Menu 1:Button 2");
    a->SetNeighbour(CDvdMenuButton::DIR_DOWN, b);
    a->SetTarget(&menu);
    a->GetTargetProxy();
    std::unique_ptr<CDvdMenuButton> clone(static_cast<CDvdMenuButton*>(a->Clone()));
    EXPECT_EQ(clone->GetNeighbour(CDvdMenuButton::DIR_DOWN, true), b);
    EXPECT_EQ(clone->GetTarget(), &menu);
    EXPECT_EQ(clone->PeekTargetProxy(), nullptr);
    // On no menu the clone is safe to ask for what a menu gives.
    EXPECT_EQ(clone->GetTargetProxy(), nullptr);
    EXPECT_EQ(clone->GetIndex(), -1);
    EXPECT_EQ(clone->GetNeighbour(CDvdMenuButton::DIR_DOWN, false), nullptr);
    // The clone's registrations die with it, and b's with b.
    menu.RemoveItem(b);
    EXPECT_EQ(clone->GetNeighbour(CDvdMenuButton::DIR_DOWN, true), nullptr);
}

TEST(CDvdMenuButtonTest, CaptionPlacementAndBounds)
{
    CDvdMenuButton button;
    button.SetButtonRect({100, 100, 200, 140});
    button.GetText().SetText(u"Play");
    button.SetTextVisible(TRUE);
    const RECT text = button.GetTextRect();
    const LONG hT = text.bottom - text.top;
    const POINT below = button.GetTextPosition();
    EXPECT_EQ(below.x, 0);
    EXPECT_EQ(below.y, (40 + hT) / 2);
    EXPECT_EQ(button.GetBounds().top, 100);
    EXPECT_GT(button.GetBounds().bottom, 140);
    button.SetTextPlacement(1);
    EXPECT_EQ(button.GetTextPosition().y, -((40 + hT) / 2));
    EXPECT_LT(button.GetBounds().top, 100);
    button.SetTextPlacement(4);
    button.SetTextOffset(3, -2);
    EXPECT_EQ(button.GetTextPosition().x, 3);
    EXPECT_EQ(button.GetTextPosition().y, -2);
    // The caption is never hit; handles belong to the button rectangle.
    button.SetTextPlacement(0);
    EXPECT_EQ(button.HitTest(150, button.GetBounds().bottom - 1, FALSE), 0);
    EXPECT_EQ(button.HitTest(200, 120, TRUE), 4);
    button.SetTextVisible(FALSE);
    EXPECT_EQ(button.GetBounds().bottom, 140);
}

TEST(CDvdMenuButtonTest, ResizeScalesButtonAndCaption)
{
    CDvdMenuButton plain;
    plain.SetButtonRect({100, 100, 200, 140});
    EXPECT_TRUE(plain.Resize(200, 0));
    EXPECT_EQ(plain.GetButtonRect().left, 50);
    EXPECT_EQ(plain.GetButtonRect().right, 250);

    CDvdMenuButton button;
    button.SetButtonRect({100, 100, 200, 140});
    button.GetText().SetText(u"Play the whole film");
    button.SetTextVisible(TRUE);
    const RECT before = button.GetBounds();
    // Too narrow for the caption at a readable size.
    EXPECT_FALSE(button.Resize(30, 0));
    EXPECT_EQ(button.GetBounds().bottom, before.bottom);
    EXPECT_EQ(button.GetButtonRect().bottom, 140);
    EXPECT_TRUE(button.Resize(MenuRect::Width(before) * 2, MenuRect::Height(before) * 2));
    EXPECT_GT(MenuRect::Width(button.GetButtonRect()), 150);
}

TEST(CDvdMenuButtonTest, HighlightShapeFollowsModeAndWidth)
{
    CDvdMenuButton button;
    button.SetHiliteMode(1);
    button.SetHiliteWidth(7);
    EXPECT_EQ(button.GetHiliteShape(), nullptr); // no default picture in this home
    button.SetHiliteMode(2);
    button.SetHiliteWidth(9);
    EXPECT_EQ(button.GetHiliteMode(), 2);
    EXPECT_EQ(button.GetHiliteWidth(), 9);
    button.SetHiliteMode(3);
    EXPECT_EQ(button.GetHiliteShape(), nullptr); // no highlight picture, and no box without the default picture
    button.SetHiliteMode(8);
    EXPECT_EQ(button.GetHiliteShape(), nullptr);
}

TEST(CDvdMenuButtonTest, RecordRoundTripsAndOldFilesGetDefaults)
{
    menutest::BoundDocument bound;
    menutest::SetFileVersion(true);
    CDvdMenu menu;
    CDvdMenuButton* a = AddButton(menu, {5, 6, 70, 80});
    CDvdMenuButton* b = AddButton(menu, {90, 6, 170, 80});
    a->SetNeighbour(CDvdMenuButton::DIR_RIGHT, b);
    a->SetTarget(b->GetTargetProxy());
    a->SetHiliteMode(2);
    a->SetAudioStream(3);
    a->SetSubpicStream(2, TRUE);
    a->SetTextPlacement(3);
    const Bytes bytes = menutest::StoreDocBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&menu); });
    CDvdMenu* read = nullptr;
    menutest::LoadDocBytes(bytes, [&](CArchive& ar) {
        CProjLoadScope scope;
        read = static_cast<CDvdMenu*>(ar.ReadObject(RUNTIME_CLASS(CDvdMenu)));
    });
    ASSERT_NE(read, nullptr);
    std::unique_ptr<CDvdMenu> owner(read);
    CDvdMenuButton* ra = read->GetButtonAt(0);
    CDvdMenuButton* rb = read->GetButtonAt(1);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(ra->GetNeighbour(CDvdMenuButton::DIR_RIGHT, true), rb);
    EXPECT_EQ(ra->GetTarget(), rb->PeekTargetProxy());
    EXPECT_EQ(rb->PeekTargetProxy()->GetButton(), rb);
    EXPECT_EQ(ra->GetHiliteMode(), 2);
    EXPECT_EQ(ra->GetTextPlacement(), 3);
    EXPECT_EQ(read->GetProxyCount(), 1);
    EXPECT_EQ(menutest::StoreDocBytes([&](CArchive& ar) { ar << static_cast<CObject*>(read); }), bytes);

    // A placement of 7 reads as 0; a file of version 0.0 has no highlight
    // fields and reads as mode 3, width 2, marking the document modified.
    // Every archive is written as the current version, so the old record is
    // cut from a current one: without the kind of its visual (after the
    // item part, the widget and the visual's token) and without the
    // highlight mode and width (found where two records differing in the
    // width differ).
    CDvdMenuButton odd;
    odd.SetTextPlacement(7);
    odd.SetHiliteWidth(5);
    Bytes old = menutest::StoreDocBytes([&](CArchive& ar) { odd.Serialize(ar); });
    odd.SetHiliteWidth(6);
    const Bytes other = menutest::StoreDocBytes([&](CArchive& ar) { odd.Serialize(ar); });
    ASSERT_EQ(old.size(), other.size());
    const auto at = std::mismatch(old.begin(), old.end(), other.begin()).first;
    ASSERT_GE(at - old.begin(), 4);
    old.erase(at - 4, at + 4);
    const std::size_t kind = menutest::StoreDocBytes([&](CArchive& ar) {
                                 odd.CDvdMenuObj::Serialize(ar);
                                 CWidget().Serialize(ar);
                                 CAssetToken().Serialize(ar);
                             }).size();
    old.erase(old.begin() + static_cast<std::ptrdiff_t>(kind), old.begin() + static_cast<std::ptrdiff_t>(kind) + 4);
    menutest::SetFileVersion(false);
    const int marks = bound.document.marks;
    CDvdMenuButton fromOld;
    fromOld.SetHiliteMode(1);
    menutest::LoadDocBytes(old, [&](CArchive& ar) { fromOld.Serialize(ar); });
    EXPECT_EQ(fromOld.GetTextPlacement(), 0);
    EXPECT_EQ(fromOld.GetHiliteMode(), 3);
    EXPECT_EQ(fromOld.GetHiliteWidth(), 2);
    EXPECT_GT(bound.document.marks, marks);
    menutest::SetFileVersion(true);
}

class CDvdMenuButtonShapeTest : public menutest::MenuAssetTest {};

TEST_F(CDvdMenuButtonShapeTest, OutlineAndBoxHighlightsFromTheDefaultPicture)
{
    ASSERT_TRUE(assettest::MakePicture("-size 20x16 xc:black", "BMP3:" + program + "/shapes/GenericBlack.bmp"));
    CDvdMenuButton button;
    button.SetHiliteWidth(3);
    button.SetHiliteMode(1);
    CVisualSource* shape = button.GetHiliteShape();
    ASSERT_NE(shape, nullptr);
    auto* image = dynamic_cast<CImageSource*>(shape->GetInterface());
    ASSERT_NE(image, nullptr);
    PLBmp frame;
    ASSERT_EQ(image->GetImage(frame), 0);
    ASSERT_EQ(frame.GetWidth(), 20);
    // A frame 3 pixels wide stays opaque; the inside is transparent white.
    EXPECT_EQ(frame.GetPixel32(2, 2).GetA(), 255);
    EXPECT_EQ(frame.GetPixel32(17, 13).GetA(), 255);
    EXPECT_EQ(frame.GetPixel32(3, 3), PLPixel32(255, 255, 255, 0));
    EXPECT_EQ(frame.GetPixel32(16, 12), PLPixel32(255, 255, 255, 0));
    EXPECT_EQ(frame.GetPixel32(16, 13).GetA(), 255);

    // Mode 2 keeps the shape object with width 0: the whole box is opaque,
    // and the outline width does not reach it.
    button.SetHiliteMode(2);
    button.SetHiliteWidth(6);
    ASSERT_EQ(button.GetHiliteShape(), shape);
    PLBmp box;
    ASSERT_EQ(image->GetImage(box), 0);
    EXPECT_EQ(box.GetPixel32(10, 8).GetA(), 255);
    // A width that leaves no inside leaves the picture whole.
    button.SetHiliteMode(1);
    button.SetHiliteWidth(8);
    PLBmp thick;
    ASSERT_EQ(image->GetImage(thick), 0);
    EXPECT_EQ(thick.GetPixel32(10, 8).GetA(), 255);
    // So does a width a damaged file can hold, whose double does not fit.
    button.SetHiliteWidth(std::numeric_limits<int>::max());
    PLBmp huge;
    ASSERT_EQ(image->GetImage(huge), 0);
    EXPECT_EQ(huge.GetPixel32(10, 8).GetA(), 255);

    // Mode 3 with a widget that has no highlight picture (here none at all):
    // the box, whatever the outline width.
    button.SetHiliteWidth(3);
    button.SetHiliteMode(3);
    ASSERT_EQ(button.GetHiliteShape(), shape);
    PLBmp fallback;
    ASSERT_EQ(image->GetImage(fallback), 0);
    EXPECT_EQ(fallback.GetPixel32(10, 8).GetA(), 255);
}
