// The pane header: layout of description, strip and hosted window, the fold
// state kept in its setting, and the hosted window's owner.

#include "ControlsTestSupport.h"
#include "core/state/CGlobal.h"
#include "ui/inspector/CWndTxtHeader.h"

#include <gtest/gtest.h>

namespace {

// The setting that keeps the fold state in these tests: 1 means expanded and 0 folded.
constexpr int kSetting = CGlobal::SETTING_TIPPALMENU;

// Gives the child's rectangle in the parent's client coordinates. GetWindowRect answers in screen
// coordinates, and ScreenToClient converts both corners, so the results do not depend on where the
// parent stands.
RECT ChildRect(CWnd& parent, CWnd& child)
{
    RECT r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

struct TxtHeaderFixture : ::testing::Test {
    TestParent parent;
    CWnd hosted;
    // Read while the fixture is constructed, before a test can change it. TearDown writes it back,
    // because the settings object is shared by all tests in the process.
    CString saved = CGlobal::Instance().GetSetting(kSetting);

    void SetUp() override
    {
        ASSERT_TRUE(parent.Make(300, 400));
        // The hosted window starts as a child of the test parent, so SetChild really has to move
        // it, and it starts at 10x10, so its later size comes from the header's layout.
        ASSERT_TRUE(hosted.CreateEx(0, nullptr, u"hosted", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 7));
    }
    void TearDown() override { CGlobal::Instance().SetSetting(kSetting, saved); }
};

TEST_F(TxtHeaderFixture, DescriptionStripAndChildStack)
{
    // The setting is written before the header is constructed, so the header starts expanded
    // whatever an earlier run left behind.
    CGlobal::Instance().SetSettingInt(kSetting, 1);
    CWndTxtHeader header(kSetting);
    const CString longText(u"A long description that wraps over many lines in a narrow header, far more than "
                           u"fifty pixels would hold, so the header cuts it off and keeps the rest for the "
                           u"window below it, which is where the pane's real content lives.");
    ASSERT_TRUE(header.Create(&parent, RECT{0, 0, 200, 300}, longText, WS_CHILD | WS_VISIBLE));
    header.SetChild(&hosted);
    EXPECT_EQ(hosted.GetParent(), &header);
    EXPECT_EQ(hosted.GetOwner(), &parent);  // notifications still reach the former parent

    const RECT label = ChildRect(header, header.GetLabel());
    const RECT strip = ChildRect(header, header.GetStripButton());
    const RECT child = ChildRect(header, hosted);
    // The text keeps 6 pixels free on both sides, so in a header 200 wide it runs from 6 to 194,
    // and it starts 2 pixels from the top.
    EXPECT_EQ(label.left, 6);
    EXPECT_EQ(label.top, 2);
    EXPECT_EQ(label.right, 194);
    // The whole text, more than fifty pixels, and at most half the header.
    EXPECT_GT(label.bottom - label.top, CWndTxtHeader::kMaxTextHeight);
    // The header is 300 high, so half of it is 150.
    EXPECT_LE(label.bottom - label.top, 150);
    // From here down the parts touch without gaps: the strip starts where the text ends, the
    // hosted window where the strip ends, and it fills the rest down to 300.
    EXPECT_EQ(strip.top, label.bottom);
    EXPECT_EQ(strip.bottom - strip.top, CWndTxtHeader::kStripHeight);
    EXPECT_EQ(strip.right - strip.left, 200);
    EXPECT_EQ(child.top, strip.bottom);
    EXPECT_EQ(child.bottom, 300);

    // Folding leaves no height to the text; the strip moves up.
    header.SendMessage(WM_COMMAND, MAKEWPARAM(CWndTxtHeader::ID_STRIP, BN_CLICKED),
                       LPARAM(header.GetStripButton().m_hWnd));
    EXPECT_FALSE(header.IsExpanded());
    // With no text height, the strip's top is just the 2 pixel margin, and the hosted window gains
    // the space that the text gave up.
    EXPECT_EQ(ChildRect(header, header.GetStripButton()).top, 2);
    EXPECT_EQ(ChildRect(header, hosted).top, 2 + CWndTxtHeader::kStripHeight);
}

TEST_F(TxtHeaderFixture, FoldStateSurvivesTheHeader)
{
    CGlobal::Instance().SetSettingInt(kSetting, 1);
    {
        // This header lives in its own block, so it is gone before the setting is read and the
        // second header is built. The state can pass between them through the setting alone.
        CWndTxtHeader header(kSetting);
        ASSERT_TRUE(header.Create(&parent, RECT{0, 0, 200, 300}, u"Text", WS_CHILD | WS_VISIBLE));
        EXPECT_TRUE(header.IsExpanded());
        header.SendMessage(WM_COMMAND, MAKEWPARAM(CWndTxtHeader::ID_STRIP, BN_CLICKED),
                           LPARAM(header.GetStripButton().m_hWnd));
    }
    EXPECT_EQ(CGlobal::Instance().GetSettingInt(kSetting), 0);
    CWndTxtHeader again(kSetting);
    ASSERT_TRUE(again.Create(&parent, RECT{0, 0, 200, 300}, u"Text", WS_CHILD | WS_VISIBLE));
    // The second header was given no fold command; it read the 0 that the first one stored.
    EXPECT_FALSE(again.IsExpanded());
}

// The description shows in colour 3 on colour 5, built as a pane builds it:
// the header made empty and sized once its page is laid out.
TEST_F(TxtHeaderFixture, DescriptionTextIsDrawn)
{
    // Expanded on purpose: a folded header gives the text no height, and there would be nothing to
    // count.
    CGlobal::Instance().SetSettingInt(kSetting, 1);
    CWndTxtHeader header(kSetting);
    ASSERT_TRUE(header.Create(&parent, RECT{0, 0, 0, 0}, u"Drag a template onto the menu", WS_CHILD | WS_VISIBLE));
    header.SetChild(&hosted);
    // The first real size arrives here, after creation and SetChild, so the layout has to be
    // worked out again on resizing and not just once at creation.
    header.MoveWindow(0, 0, 260, 300);
    const QImage image = Grab(&header);
    const RECT label = ChildRect(header, header.GetLabel());
    // An empty rectangle would leave the loops without a pixel, so this separates a layout failure
    // from a drawing failure.
    ASSERT_GT(label.bottom - label.top, 0);
    // Counts pixels that differ from the background colour. The bound of 20 is far below what the
    // sentence covers, so the test does not depend on a font or its smoothing.
    int text = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            text += PixelAt(image, x, y) != CGlobal::Instance().GetColor(5) ? 1 : 0;
    EXPECT_GT(text, 20) << "no text in the description's rectangle";
    // The background must be present as well; otherwise a rectangle filled with some wrong colour
    // would pass the count above.
    EXPECT_TRUE(HasColor(image, label, CGlobal::Instance().GetColor(5)));
}

TEST_F(TxtHeaderFixture, EmptyDescriptionGivesTheChildEverything)
{
    // The fold setting is not forced here, as an empty description hides text and strip in either
    // state.
    CWndTxtHeader header(kSetting);
    ASSERT_TRUE(header.Create(&parent, RECT{0, 0, 200, 300}, u"", WS_CHILD | WS_VISIBLE));
    header.SetChild(&hosted);
    EXPECT_FALSE(header.GetLabel().IsWindowVisible());
    EXPECT_FALSE(header.GetStripButton().IsWindowVisible());
    const RECT child = ChildRect(header, hosted);
    EXPECT_EQ(child.left, 0);
    // Even the 2 pixel top margin is gone, so the hosted window covers the header's full 200 by
    // 300.
    EXPECT_EQ(child.top, 0);
    EXPECT_EQ(child.right, 200);
    EXPECT_EQ(child.bottom, 300);
}

}  // namespace
