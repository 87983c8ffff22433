// The visual and widget pages: scale and offset, the sub-panels by source
// kind, the video controls' poster frame and play range, the remembered
// file, the widget preview's composition.

#include "MenuPanesTestSupport.h"

#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CVisualSource.h"
#include "model/menus/CWidget.h"
#include "platform/gdi/CGdiObject.h"
#include "ui/inspector/CWndInspVisual.h"
#include "ui/inspector/CWndInspWidget.h"

#include <QImage>

#include <cstdlib>

using namespace insptest;
using namespace panestest;

namespace {

// The message both pages are told to send to their parent on an edit. The visual page's wParam is
// 1 while a drag is running and 0 for a finished change.
constexpr UINT kReport = WM_USER + 77;

// Holds one visual page on a test parent and one visual for it to edit. Tests change the visual
// directly and call SetVisual again to make the page show it.
struct VisualPageTest : ::testing::Test {
    TestParent frame;
    CWndInspVisual page;
    CMenuVisual visual;

    void SetUp() override
    {
        // The media files are shared by the tests in this file, so a failure to make them stops
        // the test here and not later at some unrelated check.
        ASSERT_TRUE(Media::Get().made);
        ASSERT_TRUE(frame.Make(320, 600));
        ASSERT_TRUE(page.Create(&frame, RECT{0, 0, 300, 560}, WS_CHILD | WS_VISIBLE, kReport, UINT(-1)));
        page.GetPageWindow()->MoveWindow(0, 0, 300, 560, TRUE);
    }
    // The responder is shared too. Clearing it keeps an answer that a failed test left unused from
    // being given to a dialog in the next one.
    void TearDown() override { CModalResponder::Get().Clear(); }
    /// The report flags the frame heard since the last call.
    std::vector<WPARAM> Reports()
    {
        // Pending messages are delivered first, so posted reports count as well. The log is
        // emptied at the end, so each call returns just what is new, in order.
        Pump();
        std::vector<WPARAM> flags;
        for (const Received& r : frame.log)
            if (r.message == kReport)
                flags.push_back(r.wParam);
        frame.log.clear();
        return flags;
    }
    // Gives the visual a source, shows it on the page and throws away any reports this caused. A
    // test that starts with Bind therefore sees just the reports of its own edits.
    void Bind(const char* file)
    {
        ASSERT_EQ(visual.SetSource(Media::Get().Token(file)), 0);
        page.SetVisual(&visual, nullptr);
        Reports();
    }
    CString Label(CWnd& wnd)
    {
        CString text;
        wnd.GetWindowText(text);
        return text;
    }
    // Used to tell an open sub-panel from a closed one, which has height 0.
    int Height(CWnd& wnd)
    {
        CRect rect;
        wnd.GetWindowRect(&rect);
        return rect.Height();
    }
};

}  // namespace

TEST_F(VisualPageTest, ScaleSliderAndLabelFollowEachOther)
{
    Bind("still.png");
    struct Row {
        int position;
        float scale;
        const char16_t* label;
    };
    // The slider has a different step on each side of 0. In these rows -50 is 1 - 50/200 = 0.75
    // and -100 is 0.5, while 100 is 1 + 100/100 = 2.0, so both ends are a factor of two.
    const Row rows[] = {{-100, 0.5f, u"50%"}, {100, 2.0f, u"200%"}, {-50, 0.75f, u"75%"}, {0, 1.0f, u"100%"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        // The thumb is placed before the scroll message is sent, so the slider and the message
        // agree on the position whichever of them the page reads.
        page.GetScaleSlider().SetPos(row.position);
        Scroll(page, page.GetScaleSlider(), SB_THUMBTRACK, row.position);
        EXPECT_FLOAT_EQ(visual.GetScale(), row.scale);
        EXPECT_EQ(Label(page.GetScaleLabel()), CString(row.label));
        EXPECT_EQ(Reports(), std::vector<WPARAM>{1}) << "a drag step reports as in progress";
    }
    // The end of the scroll carries no useful position, so just the report is checked: the flag is
    // 0, where the drag steps gave 1.
    Scroll(page, page.GetScaleSlider(), SB_ENDSCROLL, 0);
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0}) << "the end of the drag is the final report";

    // Shown back: the smallest scale reaches the slider's end.
    for (float scale : {0.5f, 0.75f, 2.0f}) {
        // The scale is set behind the page's back, so SetVisual is needed to bring the slider up
        // to date. The expected position comes from the page's own conversion.
        visual.SetScale(scale);
        page.SetVisual(&visual, nullptr);
        EXPECT_EQ(page.GetScaleSlider().GetPos(), CWndInspVisual::ScaleToPosition(scale));
    }
    visual.SetScale(0.5f);
    page.SetVisual(&visual, nullptr);
    // A fixed number is checked as well, because an error in ScaleToPosition itself would go
    // unnoticed in the loop above.
    EXPECT_EQ(page.GetScaleSlider().GetPos(), -100);
    EXPECT_EQ(Label(page.GetScaleLabel()), CString(u"50%"));
}

TEST_F(VisualPageTest, SourceKindChoosesTheSubPanel)
{
    struct Row {
        const char* file;
        int mode;
        int height;
        bool video;
        bool layers;
    };
    // The plain page is 160 high. The video panel adds 120, giving 280, and the layer panel adds
    // 40, giving 200.
    const Row rows[] = {
        {"still.png", CWndInspVisual::PANEL_NONE, 160, false, false},
        {"clip.mpg", CWndInspVisual::PANEL_VIDEO, 280, true, false},
        {"plain.psd", CWndInspVisual::PANEL_LAYERS, 200, false, true},
    };
    // One page goes through all the rows, so each source also has to close what the one before it
    // opened. The layered picture, for example, follows the video and must find the video panel at
    // height 0 with no value.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Bind(row.file);
        EXPECT_EQ(page.GetPanelMode(), row.mode);
        EXPECT_EQ(page.GetContentHeight(), row.height);
        // A panel holds a value exactly when its kind of source is shown, so the unused panel
        // keeps no pointer to the source before.
        EXPECT_EQ(page.GetVideoControls().GetValue() != nullptr, row.video);
        EXPECT_EQ(page.GetLayerControls().GetValue() != nullptr, row.layers);
        EXPECT_EQ(Height(page.GetVideoControls()) > 0, row.video);
        EXPECT_EQ(Height(page.GetLayerControls()) > 0, row.layers);
        EXPECT_NE(page.GetPreview().m_bitmap, nullptr) << "the preview shows the source";
    }
    // Without a visual the page drops the picture and disables the scale, as there is nothing left
    // to edit.
    page.SetVisual(nullptr, nullptr);
    EXPECT_EQ(page.GetPreview().m_bitmap, nullptr);
    EXPECT_FALSE(page.GetScaleSlider().IsWindowEnabled());
}

TEST_F(VisualPageTest, PosterFrameAndPlayRange)
{
    Bind("clip.mpg");
    // The file chose the class: a video yields a motion source. The pointer belongs to the visual
    // and is used below to read what the controls store.
    auto* motion = dynamic_cast<CVisualMotion*>(visual.GetSource());
    ASSERT_NE(motion, nullptr);
    CWndVideoCtrl& video = page.GetVideoControls();
    const int frames = video.GetFrameCount();
    // The test uses frames up to 40, so a shorter clip would fail for reasons that have nothing to
    // do with the controls.
    ASSERT_GT(frames, 40);

    // Range off: the thumb sets the poster frame.
    motion->m_bMotion = FALSE;
    // The field was changed directly, so the page is shown the visual again and any reports are
    // dropped before the drag starts.
    page.SetVisual(&visual, nullptr);
    Reports();
    video.GetSlider().SetPos(20);
    Scroll(video, video.GetSlider(), SB_THUMBTRACK, 20);
    // With the range off, dragging the thumb is an edit: the frame is stored at once and reported
    // as in progress.
    EXPECT_EQ(motion->m_nPosterFrame, 20);
    EXPECT_EQ(Reports(), std::vector<WPARAM>{1});

    // Range on: the thumb only previews.
    video.GetRangeBox().SetCheck(BST_CHECKED);
    // The box is ticked first and the click sent second, as its handler goes by the state of the
    // box. This one counts as a finished change, so its report is 0.
    video.SendMessage(WM_COMMAND, MAKEWPARAM(CWndVideoCtrl::ID_RANGE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(video.GetRangeBox().m_hWnd));
    EXPECT_TRUE(motion->m_bMotion);
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0});
    // Compared by picture: a new bitmap may take the freed one's handle.
    const QImage before = CBitmap::FromHandle(page.GetPreview().m_bitmap)->ToImage();
    video.GetSlider().SetPos(30);
    Scroll(video, video.GetSlider(), SB_THUMBTRACK, 30);
    // The poster frame stays at 20 although the thumb moved to 30. The preview shows the new
    // frame, but the visual is unchanged, so no report follows.
    EXPECT_EQ(motion->m_nPosterFrame, 20);
    ASSERT_NE(page.GetPreview().m_bitmap, nullptr);
    EXPECT_NE(CBitmap::FromHandle(page.GetPreview().m_bitmap)->ToImage(), before) << "a new frame is shown";
    EXPECT_TRUE(Reports().empty());
    // The first edit field follows the thumb even when nothing is stored.
    EXPECT_EQ(video.EditFrames(0), 30);

    // A range end of 0 is the end of the video.
    motion->m_nEndFrame = 0;
    page.SetVisual(&visual, nullptr);
    // The stored 0 is turned into the frame count for display, in the end field and on the
    // slider's end marker alike.
    EXPECT_EQ(video.EditFrames(2), frames);
    EXPECT_EQ(video.GetSlider().GetEndMarker(), frames);

    // A marker dragged stores the range while dragging and at the end.
    video.SendMessage(CWndVideoCtrl::WM_MARKER_DRAG, 1, 10);
    EXPECT_EQ(motion->m_nStartFrame, 10);
    // The first parameter names the marker, 1 for the start and 2 for the end, and the second is
    // the frame. The drag above stored 10 as the start; this release stores 40 as the end.
    video.SendMessage(CWndVideoCtrl::WM_MARKER_RELEASE, 2, 40);
    EXPECT_EQ(motion->m_nEndFrame, 40);
    // The drag step gives 1 and the release 0. Showing the visual again above added no report of
    // its own.
    EXPECT_EQ(Reports(), (std::vector<WPARAM>{1, 0}));
}

TEST_F(VisualPageTest, VideoControlsWithoutAReadableVideoShowNothing)
{
    CWndVideoCtrl& video = page.GetVideoControls();
    // A motion source made without a video behind it, standing for a file that cannot be read.
    CVisualMotion unreadable(nullptr);
    video.SetValue(&unreadable);
    // The controls do not keep such a source at all. Their value reads null and their inputs are
    // disabled, so later messages have nothing to write to.
    EXPECT_EQ(video.GetValue(), nullptr);
    EXPECT_FALSE(video.GetSlider().IsWindowEnabled());
    EXPECT_FALSE(video.GetRangeBox().IsWindowEnabled());
}

TEST_F(VisualPageTest, NoSourceKeepsTheOldFileAsMiddleEntry)
{
    Bind("still.png");
    CCtrlComboBtn& combo = page.GetSourceCombo();
    // The entries are no source at 0, the file at 1 and browse at 2.
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 1);
    Choose(combo, 0);
    // Choosing the first entry empties the visual, but the combo still has three entries and
    // offers still.png in the middle. The page must remember the file itself, as the visual no
    // longer has it.
    EXPECT_TRUE(visual.IsEmpty());
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0});
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetItemText(1), CString(u"still.png"));
    // Going back to the middle entry loads the remembered file again, with no dialog involved.
    Choose(combo, 1);
    EXPECT_FALSE(visual.IsEmpty());
    EXPECT_NE(dynamic_cast<CVisualStill*>(visual.GetSource()), nullptr);

    // Browse: a good file is taken, a file that is no picture is refused
    // with the load message and the visual keeps its source.
    CModalResponder::Get().LoadPaths({CString(QString::fromStdString(Media::Get().Path("other.png")).toStdU16String())});
    // The path was loaded into the responder before this choice, because the file dialog opens and
    // is answered inside the call.
    Choose(combo, 2);
    EXPECT_EQ(AssetFileName(visual.GetToken()), CString(u"other.png"));
    CModalResponder::Get().LoadPaths({CString(QString::fromStdString(Media::Get().Path("broken.psd")).toStdU16String())});
    // A second answer is needed for the message box. Both must be used up, which is how the
    // Pending() check below knows the failure was shown.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Choose(combo, 2);
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "the load failure was shown";
    EXPECT_EQ(AssetFileName(visual.GetToken()), CString(u"other.png"));
}

// Browse to two PAL videos joined with cat, 2 s at 4:3 then 1 s at 16:9: the
// page takes it and says what of it is used, in the video row's words, and
// the play range it shows ends where that part ends.
TEST_F(VisualPageTest, BrowseToAVideoOfWhichAPartIsUsedSaysSo)
{
    // Builds a command that makes a test video from one of ffmpeg's generated sources, as MPEG-2
    // in a VOB stream. The path is in single quotes, so spaces in it do not split the argument.
    const auto part = [](const char* source, const char* aspect, const std::string& path) {
        return "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + std::string(source) +
               " -aspect " + aspect + " -c:v mpeg2video -g 12 -b:v 2M -f vob '" + path + "'";
    };
    const std::string first = Media::Get().Path("first.mpg");
    const std::string wide = Media::Get().Path("wide.mpg");
    const std::string joined = Media::Get().Path("joined.mpg");
    // The commands need a shell with ffmpeg on its path. A missing tool gives a nonzero result and
    // fails the test here, before the page is involved.
    ASSERT_EQ(std::system(part("testsrc=size=720x576:rate=25:duration=2", "4:3", first).c_str()), 0);
    ASSERT_EQ(std::system(part("smptebars=size=720x576:rate=25:duration=1", "16:9", wide).c_str()), 0);
    // The two streams are joined byte by byte, so the aspect ratio changes in the middle of a
    // single file.
    ASSERT_EQ(std::system(("cat '" + first + "' '" + wide + "' > '" + joined + "'").c_str()), 0);

    Bind("still.png");
    CCtrlComboBtn& combo = page.GetSourceCombo();
    CModalResponder::Get().LoadPaths({CString(QString::fromStdString(joined).toStdU16String())});
    // The message box is answered with OK, and the file is still taken: the message informs and
    // does not refuse.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Choose(combo, 2);
    EXPECT_EQ(AssetFileName(visual.GetToken()), CString(u"joined.mpg"));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "nothing was said";
    const std::string said = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8();
    EXPECT_NE(said.find(joined + " changes its picture at 2.00 seconds"), std::string::npos) << said;
    // Two seconds at 25 frames a second make 50 frames. The joined file holds 75, and the last 25
    // are left out.
    EXPECT_NE(said.find("Only its first 50 frames (2.00 seconds) are used."), std::string::npos) << said;
    // The controls work with the usable length, so the range cannot be shown running past frame
    // 50.
    EXPECT_EQ(page.GetVideoControls().GetFrameCount(), 50);
}

// Browse to a video cut inside its first picture (its first 20000 bytes):
// nothing of it can be used, so the page refuses it with the video row's
// message and the visual keeps its picture.
TEST_F(VisualPageTest, BrowseRefusesAVideoCutInsideItsFirstPicture)
{
    const std::string whole = Media::Get().Path("whole.mpg");
    const std::string stub = Media::Get().Path("stub.mpg");
    // The && keeps head from running when ffmpeg failed, so the result covers both steps.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=1 "
                           "-c:v mpeg2video -g 12 -b:v 2M -f vob '" + whole + "' && head -c 20000 '" + whole +
                           "' > '" + stub + "'")
                              .c_str()),
              0);

    Bind("still.png");
    CModalResponder::Get().LoadPaths({CString(QString::fromStdString(stub).toStdU16String())});
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Choose(page.GetSourceCombo(), 2);
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "nothing was said";
    // The whole text is compared, line break included, so the file name and the reason have to
    // appear just as the video row words them.
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8(),
              "The file " + stub + " cannot be used:\r\nThe file is damaged.");
    // The refused file leaves no trace in the visual, which still names the picture from Bind.
    EXPECT_EQ(AssetFileName(visual.GetToken()), CString(u"still.png"));
}

TEST_F(VisualPageTest, MissingFileShowsItsName)
{
    // The result is not checked, since the file does not exist. The visual still keeps the path,
    // and the page takes the entry's name from its last part.
    visual.SetSource(CAssetToken(u"/nowhere/at/all/gone.png"));
    page.SetVisual(&visual, nullptr);
    ASSERT_EQ(page.GetSourceCombo().GetCount(), 3);
    EXPECT_EQ(page.GetSourceCombo().GetItemText(1), CString(u"gone.png"));
}

TEST_F(VisualPageTest, RefusedOffsetShowsTheStoredPairAndReportsNothing)
{
    Bind("still.png");
    // Field 0 is the horizontal offset and field 1 the vertical one. This valid entry gives the
    // pair (20, 0) that the refused one below must leave in place.
    Enter(page.GetOffsetEdit(0), u"20");
    EXPECT_EQ(visual.GetOffsetX(), 20);
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0});
    Enter(page.GetOffsetEdit(1), u"150");
    EXPECT_EQ(visual.GetOffsetY(), 0);
    // The refused 150 is replaced in the field by the stored 0, so the page does not go on showing
    // a value the visual does not have.
    EXPECT_EQ(page.GetOffsetEdit(1).GetIntValue(), 0);
    EXPECT_EQ(page.GetOffsetEdit(0).GetIntValue(), 20);
    // The report of the accepted 20 was already taken above, so an empty list means the refusal
    // sent none.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(VisualPageTest, LayerChoiceIsStoredAndReported)
{
    Bind("plain.psd");
    auto* layers = dynamic_cast<CVisualLayers*>(visual.GetSource());
    ASSERT_NE(layers, nullptr);
    CCtrlComboBtn& combo = page.GetLayerControls().GetCombo();
    // Entry 0 means no layer, and the entries after it carry layer names.
    ASSERT_EQ(combo.GetCount(), 4);
    const int chosen = combo.GetCurSel();
    ASSERT_GT(chosen, 0);
    // On binding, the combo selects the entry whose text is the first stored layer name.
    EXPECT_EQ(combo.GetItemText(chosen), layers->m_layerNames.front());
    // Choosing a layer leaves a list of exactly that one name; choosing entry 0 afterwards empties
    // the list. Both are finished changes, so both report 0.
    Choose(combo, 1);
    ASSERT_EQ(layers->m_layerNames.size(), 1u);
    EXPECT_EQ(layers->m_layerNames[0], combo.GetItemText(1));
    Choose(combo, 0);
    EXPECT_TRUE(layers->m_layerNames.empty());
    EXPECT_EQ(Reports(), (std::vector<WPARAM>{0, 0}));
}

TEST(WidgetPreview, HighlightShowsThePatternAndTheMaskLiesOnTop)
{
    ASSERT_TRUE(Media::Get().made);
    CWidget widget;
    ASSERT_EQ(widget.Load(Media::Get().Token("widget.psd")), 0);
    PLBmp plain;
    CWidget none;
    // A widget that was never loaded still composes without error and gives the bare backdrop, the
    // reference for the comparisons below.
    ASSERT_EQ(CWndInspWidget::ComposePreview(none, 64, 48, plain), 0);
    PLBmp composed;
    ASSERT_EQ(CWndInspWidget::ComposePreview(widget, 64, 48, composed), 0);
    ASSERT_EQ(composed.GetWidth(), 64);
    // The mask layer covers the top-left quarter; outside it the highlight
    // is unset, so the backdrop shows as without a widget.
    int differ = 0;
    // The top-left quarter of 64 by 48 ends at x = 32 and y = 24. The area from (40, 30) lies
    // clear of it, so edge pixels cannot disturb the count.
    for (int y = 30; y < 48; ++y)
        for (int x = 40; x < 64; ++x)
            differ += composed.GetPixel32(x, y) != plain.GetPixel32(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    // The point (5, 5) lies well inside the mask's quarter, so it has to differ from the backdrop.
    EXPECT_NE(composed.GetPixel32(5, 5), plain.GetPixel32(5, 5));
    // A width of 0 is refused with code 104 and not treated as an empty picture.
    EXPECT_EQ(CWndInspWidget::ComposePreview(widget, 0, 48, composed), 104);
}

// The pattern marks where a highlight picture gives the subpicture a
// highlight value, whatever reference colour it is drawn in (the shipped
// shapes draw black on clear); white is the background's colour and marks
// nothing. An opaque black and white mask shows only its white part.
TEST(WidgetPreview, PatternWhereTheHighlightTakesAValueAndAnOpaqueMaskHidesNothingElse)
{
    ASSERT_TRUE(Media::Get().made);
    // A 64 x 48 picture, the 32 x 24 square at the top left in one colour.
    const auto write = [](const std::string& name, QRgb square, QRgb rest) {
        // The format carries alpha, which the clear surroundings and the faint case depend on.
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(rest);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                image.setPixel(x, y, square);
        ASSERT_TRUE(image.save(QString::fromStdString(Media::Get().Path(name))));
    };
    const auto compose = [](const std::string& role, const std::string& picture, PLBmp& out) {
        // The picture is loaded through a small text definition that names it under a role. The
        // same helper can thus try a picture as a highlight or as a mask by changing the section
        // name.
        const std::string definition = picture + ".dsh";
        ASSERT_TRUE(fixtures::WriteTextFile(Media::Get().Path(definition),
                                            "[SHAPEDEF]\nname=test\n\n[" + role + "]\nasset=" + picture + "\n"));
        CWidget widget;
        ASSERT_EQ(widget.Load(Media::Get().Token(definition)), 0);
        ASSERT_EQ(CWndInspWidget::ComposePreview(widget, 64, 48, out), 0);
    };
    PLBmp plain;
    ASSERT_EQ(CWndInspWidget::ComposePreview(CWidget(), 64, 48, plain), 0);
    // Pixels inside and outside the square that differ from the plain backdrop.
    const auto changed = [&plain](const PLBmp& composed, bool inside) {
        // The comparison with "inside" selects one of the two areas: true counts within the 32 x
        // 24 square, 768 pixels, and false within the other 2304.
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x < 32 && y < 24) == inside)
                    n += composed.GetPixel32(x, y) != plain.GetPixel32(x, y) ? 1 : 0;
        return n;
    };
    // Three opaque colours are marked alike, so the colour itself does not matter. White is not
    // marked, and neither is black at an alpha of 0x30, 48 of 255, which is too faint to count.
    const struct {
        const char* name;
        QRgb colour;
        bool marked;
    } cases[] = {
        {"black", 0xFF000000, true},
        {"blue", 0xFF0000FF, true},
        {"red", 0xFFFF0000, true},
        {"white", 0xFFFFFFFF, false},
        {"faint", 0x30000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = std::string("highlight_") + c.name + ".png";
        write(picture, c.colour, 0x00000000);
        PLBmp composed;
        compose("HIGHLIGHT", picture, composed);
        // One changed pixel is enough inside the square, as a pattern need not touch all of it.
        // Outside, where the picture is clear, no pixel may change.
        EXPECT_EQ(changed(composed, true) > 0, c.marked);
        EXPECT_EQ(changed(composed, false), 0);
    }
    // This picture is opaque throughout, so alpha cannot tell the mask's shape; its white square
    // on black has to.
    write("mask_opaque.png", 0xFFFFFFFF, 0xFF000000);
    PLBmp masked;
    compose("MASK", "mask_opaque.png", masked);
    EXPECT_EQ(changed(masked, false), 0) << "the mask's black hides the backdrop";
    // The point (10, 10) lies in the white square and comes out as opaque white, so the mask is
    // drawn over the backdrop there.
    EXPECT_EQ(masked.GetPixel32(10, 10), PLPixel32(255, 255, 255, 255));
}

TEST(WidgetPage, ChoosingNoneKeepsTheFileAndANewItemForgetsIt)
{
    ASSERT_TRUE(Media::Get().made);
    TestParent frame;
    ASSERT_TRUE(frame.Make(320, 400));
    CWndInspWidget page;
    ASSERT_TRUE(page.Create(&frame, RECT{0, 0, 300, 300}, WS_CHILD | WS_VISIBLE, kReport, UINT(-1)));
    page.GetPageWindow()->MoveWindow(0, 0, 300, 300, TRUE);
    CDvdMenuButton first;
    CDvdMenuButton second;
    CWidget widget;
    ASSERT_EQ(widget.Load(Media::Get().Token("widget.psd")), 0);
    // The button gets its widget before the page sees it, so the page has to pick up a widget it
    // did not load itself.
    first.SetWidget(&widget);
    page.SetItem(&first);
    CCtrlComboBtn& combo = page.GetCombo();
    // The entries follow the visual page's order: none, the current file, browse. The file at
    // index 1 is selected.
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(page.GetLastComposeCode(), 0);
    Choose(combo, 0);
    // The button has lost its widget, but the page still offers the file under index 1, and
    // choosing it gives the button a widget again.
    EXPECT_EQ(first.GetWidget(), nullptr);
    EXPECT_EQ(combo.GetItemText(1), CString(u"widget.psd"));
    EXPECT_EQ(combo.GetCurSel(), 0);
    Choose(combo, 1);
    ASSERT_NE(first.GetWidget(), nullptr);
    // The second button has no widget, so the middle entry goes. Keeping it would offer a file
    // that belongs to another item.
    page.SetItem(&second);
    EXPECT_EQ(combo.GetCount(), 2) << "another item does not offer the first one's widget";
    Pump();
    // The two choices sent one report each. Showing the items through SetItem sent none, so
    // switching items does not count as an edit.
    EXPECT_EQ(frame.Count(kReport), 2);
}
