// The menu editor and the properties host over one project in a test frame:
// a button clicked on the canvas shows the button pane, and each edit made
// in the pane is one undo step, marks the document modified and changes the
// canvas's presented frame only where the button it concerns was or is.

#include "EditorsTestSupport.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "platform/d3d8/D3D8Hooks.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/inspector/CWndInspButton.h"
#include "ui/inspector/CWndProperties.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using editorstest::CountingDocument;
using editorstest::OneUndoStep;
using editorstest::Pump;

// Setting the index and telling the parent are separate steps: the pane reacts to the CBN_SELENDOK
// command, so the selection is stored first and the notification sent by hand, with the combo's
// own id and window as a real pick carries them.
void Choose(CCtrlComboBtn& combo, int index)
{
    combo.SetCurSel(index);
    combo.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELENDOK),
                                   reinterpret_cast<LPARAM>(combo.m_hWnd));
}

// The message goes to the edit's owner with the control id in lParam, unlike WM_COMMAND, which
// packs the id into wParam. The text must be set first, since the message itself carries only the
// key and the id.
void Enter(CCtrlEdit& edit, LPCTSTR text)
{
    edit.SetWindowText(text);
    edit.GetOwner()->SendMessage(CCtrlEdit::EditEnterMessage(), VK_RETURN, LPARAM(edit.GetDlgCtrlID()));
}

// The position is given twice, on the slider and in the high word of wParam, so a handler reading
// either sees the same value. That word holds 16 bits. The target is passed in because the message
// goes straight to the page that handles it.
void Scroll(CWnd& target, CCtrlSlider& slider, UINT code, int position)
{
    slider.SetPos(position);
    target.SendMessage(WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(slider.m_hWnd));
}

// Fixture holding one project with a single menu of two buttons, shown by an editor and a
// properties host that share a frame. Both windows learn of changes through the CGlobal listener
// slots, 4 for the editor and 2 for the host, so edits in the pane and clicks on the canvas meet
// in the same global state.
struct MenuInspectorTest : ::testing::Test {
    CDvdProject project;
    CountingDocument document;
    CWnd frame;
    CWndMenuEditor editor;
    CWndProperties host;
    CDvdMenu* menu = nullptr;
    CDvdMenuButton* buttons[2] = {};
    CWndInspButton* pane = nullptr;
    QTemporaryDir media;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 800}, nullptr, 0));
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, &frame));
        editor.MoveWindow(0, 0, 900, 800);
        ASSERT_TRUE(host.Create(&frame, RECT{900, 0, 1300, 800}, WS_CHILD | WS_VISIBLE));
        // The listeners are set before the REFRESH below, which is what brings the new current
        // menu to the canvas; the assertion after it depends on this order.
        CGlobal::Instance().SetListener(&editor, 4);
        CGlobal::Instance().SetListener(&host, 2);
        menu = project.AddMenu(-1, nullptr);
        menu->SetPAL(TRUE);
        project.SetCurrentMenu(menu);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        ASSERT_EQ(Canvas().GetMenu(), menu);
        D3DHeadlessClearFrames();
        for (int i = 0; i < 2; ++i) {
            CDvdMenuButton prototype;
            // Gives 100..260 and 400..560 across, both 120..230 down, so the two buttons never
            // overlap and a stray change to the second falls outside the first one's allowed area.
            prototype.SetButtonRect(RECT{100 + 300 * i, 120, 260 + 300 * i, 230});
            // The prototype dies at the end of each pass, so the tests must keep the pointer
            // InsertObject returns.
            buttons[i] = static_cast<CDvdMenuButton*>(Canvas().InsertObject(&prototype));
            ASSERT_NE(buttons[i], nullptr);
        }
        // A gradient, so a scaled picture looks other than before.
        QImage picture(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                picture.setPixelColor(x, y, QColor(x * 255 / 160, y * 255 / 120, 90));
        ASSERT_TRUE(picture.save(media.filePath(QStringLiteral("still.png"))));
        pane = nullptr;
        for (CWndInspector* shown : CWndProperties::Panes())
            if (auto* found = dynamic_cast<CWndInspButton*>(shown))
                pane = found;
        ASSERT_NE(pane, nullptr);
    }
    // Runs even when an assertion in SetUp failed. The listeners go first, so no later change is
    // sent to a window being destroyed, and the editor drops the menu while the project still
    // exists. The responder is shared by all tests, so unused answers are cleared here.
    void TearDown() override
    {
        CGlobal::Instance().SetListener(nullptr, 2);
        CGlobal::Instance().SetListener(nullptr, 4);
        editor.ShowMenu(nullptr);
        CGlobal::Instance().SetCurrentObject(nullptr);
        host.DestroyWindow();
        editor.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        CGlobal::Instance().ClearSelection();
        CModalResponder::Get().Clear();
    }
    CWndMenuCanvas& Canvas() { return editor.GetCanvas(); }
    void Click(POINT at)
    {
        Canvas().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Canvas().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump();
    }
    // Pumps first so that pending work is done before the paint is asked for. The deep copy keeps
    // an earlier frame intact for comparison with a later one.
    QImage Present()
    {
        Pump();
        Canvas().SendMessage(WM_PAINT);
        return D3DHeadlessLastFrame(Canvas().m_hWnd).copy();
    }
    /// The first changed pixel outside the allowed rectangle, as text; empty
    /// when every change lies inside.
    static std::string ChangeOutside(const QImage& a, const QImage& b, const QRect& allowed)
    {
        // Checked first because the loops use one coordinate pair for both images.
        if (a.size() != b.size())
            return "the frames differ in size";
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && !allowed.contains(x, y))
                    return std::to_string(x) + "," + std::to_string(y);
        return std::string();
    }
    // RECT leaves out its right and bottom edges while QRect's corner form includes them, hence
    // the minus one: 100..260 becomes pixels 100..259, still 160 wide.
    static QRect Box(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
};

TEST_F(MenuInspectorTest, EachPaneEditIsOneUndoStepAndRepaintsOnlyItsButton)
{
    // The centre of the first button: (100+260)/2 and (120+230)/2.
    Click({180, 175});
    ASSERT_EQ(host.GetShownPane(), pane);
    ASSERT_EQ(CGlobal::Instance().GetCurrentObject(), buttons[0]->GetKindTag());

    const CString still = CString(media.filePath(QStringLiteral("still.png")).toStdU16String().c_str());
    struct Row {
        const char* name;
        std::function<void()> edit;
        bool shows = false;  // the canvas must show the change
    };
    // The rows run in order on the same button and build on each other: the scale row needs the
    // picture the row before it loaded.
    const Row rows[] = {
        {"highlight mode 2", [&] { Choose(pane->GetHilitePage().GetModeCombo(), 2); }},
        {"colour group 2", [&] { pane->GetHilitePage().GetColorPane().GetSimplePage().OnGroupClicked(1); }},
        {"simple-page contrast",
         [&] {
             CWndInspBtnColorSmp& simple = pane->GetHilitePage().GetColorPane().GetSimplePage();
             simple.GetContrastCombo(1).SetCurSel(9);
             simple.SendMessage(WM_COMMAND, MAKEWPARAM(simple.ContrastId(1), CBN_SELENDOK),
                                reinterpret_cast<LPARAM>(simple.GetContrastCombo(1).m_hWnd));
         }},
        {"text above", [&] { Choose(pane->GetTextPage().GetPlacementCombo(), 0); }},
        {"x offset 20", [&] { Enter(pane->GetTextPage().GetOffsetEdit(0), u"20"); }},
        {"still visual",
         [&] {
             // The path is queued before the choice, since choosing the last source asks for a
             // file at once; the Pending check below proves the answer was used.
             CModalResponder::Get().LoadPaths({still});
             CCtrlComboBtn& source = pane->GetVisualPage().GetSourceCombo();
             Choose(source, source.GetCount() - 1);
         },
         true},
        // A release as the track bar reports it: the position, then the end.
        {"scale +50",
         [&] {
             CWndInspVisual& page = pane->GetVisualPage();
             Scroll(page, page.GetScaleSlider(), SB_THUMBPOSITION, 50);
             Scroll(page, page.GetScaleSlider(), SB_ENDSCROLL, 50);
         },
         true},
    };
    CUndoHistory& history = project.GetUndoHistory();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage before = Present();
        // Taken before the edit, because an edit may move or resize the button and both places may
        // then repaint.
        const RECT old = buttons[0]->GetBounds();
        EXPECT_TRUE(OneUndoStep(history, document, [&] {
            row.edit();
            // Pumped inside the measured step, so work the edit leaves in the queue counts towards
            // it.
            Pump();
        }));
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
        const QImage after = Present();
        ASSERT_EQ(after.width(), menu->GetCanvasWidth());
        ASSERT_EQ(after.height(), menu->GetCanvasHeight());
        if (row.shows) {
            EXPECT_NE(before, after);
        }
        // The selection's handles stand a few pixels outside the button.
        const QRect allowed = Box(old).united(Box(buttons[0]->GetBounds())).adjusted(-8, -8, 8, 8);
        // With unchanged bounds of 100,120 to 259,229, the margin of 8 allows changes from 92,112
        // to 267,237.
        EXPECT_EQ(ChangeOutside(before, after, allowed), std::string());
    }
    EXPECT_EQ(buttons[0]->GetHiliteMode(), 2);
    EXPECT_EQ(buttons[0]->GetColorGroup(), 1);
    EXPECT_EQ(buttons[0]->GetTextOffset().x, 20);
    EXPECT_FALSE(buttons[0]->GetVisual()->IsEmpty());
    // Slider position 50 means 50 percent above the natural size, so 1 + 50/100.
    EXPECT_FLOAT_EQ(buttons[0]->GetVisual()->GetScale(), 1.5f);
}

TEST_F(MenuInspectorTest, ADragOrATypedCaptionIsOneUndoStep)
{
    Click({180, 175});
    ASSERT_EQ(host.GetShownPane(), pane);
    CModalResponder::Get().LoadPaths({CString(media.filePath(QStringLiteral("still.png")).toStdU16String().c_str())});
    CCtrlComboBtn& source = pane->GetVisualPage().GetSourceCombo();
    Choose(source, source.GetCount() - 1);
    Pump();
    CUndoHistory& history = project.GetUndoHistory();
    EXPECT_TRUE(OneUndoStep(history, document, [&] {
        CCtrlSlider& slider = pane->GetVisualPage().GetScaleSlider();
        // Thirty tracked positions, 2 to 60, each pumped separately, must still merge into one
        // undo step closed by SB_ENDSCROLL.
        for (int step = 1; step <= 30; ++step) {
            Scroll(pane->GetVisualPage(), slider, SB_THUMBTRACK, step * 2);
            Pump();
        }
        Scroll(pane->GetVisualPage(), slider, SB_ENDSCROLL, 60);
        Pump();
    }));
    EXPECT_TRUE(OneUndoStep(history, document, [&] {
        const CString caption = u"Play feature";
        // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
        ASSERT_EQ(caption.GetLength(), 12);
        CEdit& edit = pane->GetTextPage().GetEditor().GetEdit();
        // Each pass sets a longer prefix, "P", "Pl" and so on, giving twelve text changes that
        // must count as one step; the focus loss sent afterwards ends the typing.
        for (int n = 1; n <= caption.GetLength(); ++n) {
            edit.SetWindowText(caption.Left(n));
            Pump();
        }
        pane->GetTextPage().GetEditor().SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_EDIT, EN_KILLFOCUS),
                                                    reinterpret_cast<LPARAM>(edit.m_hWnd));
        Pump();
    }));
    EXPECT_EQ(CString(buttons[0]->GetText().GetText()), CString(u"Play feature"));
}

}  // namespace
