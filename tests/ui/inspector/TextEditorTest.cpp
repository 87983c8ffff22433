// The text editor panel: what it shows of a record, what each control
// writes back and posts, and that showing a record changes nothing.

#include "ControlsTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "core/state/CGlobal.h"
#include "model/menus/CDvdText.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CExtComboBox2.h"
#include "ui/inspector/CWndTextEditor.h"
#include "platform/win/WinResources.h"
#include "ui/shell/CDlgColorWnd.h"
#include "platform/win/CModalResponder.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace {

// Hosts the text editor panel in a test window that logs every message it receives, and binds it
// to a text record whose owner counts changes. An edit then leaves three traces to compare: the
// record's new value, the owner's count and the posted notifications, which carry this message
// number. The parameter is 1 for a keystroke and 0 for a finished change. As notifications are
// posted, not sent, the queue has to run before the log is read or cleared. Set-up fills and binds
// the record but does not show it; each test calls SetTextObject() itself when its record is
// ready.
constexpr UINT kNotify = WM_USER + 77;

// The bound project of the model tests, with a document that records the
// modified flag the change notification sets.
class BoundDocument : public BoundProject, public CGlobalDocument {
public:
    // Registers itself as the current document on construction, so a test only needs to declare
    // one.
    BoundDocument() { CGlobal::Instance().SetDocument(this, this); }
    void SetModifiedFlag(BOOL modified) override { this->modified = modified != 0; }
    CString GetPathName() const override { return CString(); }

    bool modified = false;
};

// Counts the record's change callbacks, whatever part they name, so that a test can tell a write
// to the record from a mere notification.
struct CountingOwner : CPartOwner {
    int changes = 0;
    void OnPartChanged(UINT) override { ++changes; }
};

struct TextEditorFixture : ::testing::Test {
    TestParent parent;
    CWndTextEditor editor;
    CDvdText text;
    CountingOwner owner;

    void SetUp() override
    {
        ASSERT_TRUE(parent.Make(500, 300));
        ASSERT_TRUE(editor.Create(&parent, RECT{0, 0, 480, 200}, CWndTextEditor::OPT_COLOR | CWndTextEditor::OPT_VALIGN,
                                  WS_CHILD | WS_VISIBLE, kNotify, 100));
        text.SetText(u"Hello");
        text.SetFaceName(u"DejaVu Sans");
        text.SetSize(12);
        text.SetStyle(CDvdText::STYLE_DEFAULT);
        text.BindPart(&owner, CPart::kPartVisual);
        // Counting starts after the preparation, so only what the panel writes is seen.
        owner.changes = 0;
    }
    // The record is declared after the editor and so is destroyed before it; letting go here keeps
    // the editor from holding a dead record.
    void TearDown() override { editor.SetTextObject(nullptr); }

    // The notifications posted to the owner since the log was last cleared.
    std::vector<WPARAM> Posted()
    {
        // Delivers what is still queued; without this the log would lack the latest notifications.
        // The log itself is not cleared, so a second call returns the same ones again.
        QApplication::processEvents();
        std::vector<WPARAM> posted;
        for (const Received& r : parent.log)
            if (r.message == kNotify)
                posted.push_back(r.wParam);
        return posted;
    }
    void ClearLog()
    {
        // Queued messages are delivered first, or they would arrive after the clearing and be
        // counted as results of the next step.
        QApplication::processEvents();
        parent.log.clear();
    }
    CString SelectedText(CExtComboBox2* combo)
    {
        // Stays empty when the combo has no selection.
        CString selected;
        if (combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), selected);
        return selected;
    }
    bool Checked(UINT id) { return editor.GetToolBar().IsButtonChecked(id); }
    void Press(UINT id)
    {
        QToolButton* button = editor.GetToolBar().ButtonWidget(id);
        ASSERT_NE(button, nullptr);
        button->click();
    }
};

TEST_F(TextEditorFixture, ShowsTheRecordAndInsertsAnUnlistedSize)
{
    // 13 is not in the list and belongs between 12 and 14, which shows that the size is inserted
    // in order and not put at the end.
    text.SetSize(13);
    editor.SetTextObject(&text);
    CExtComboBox2* sizes = editor.GetSizeCombo();
    ASSERT_EQ(sizes->GetCount(), 19);  // the 18 listed sizes and 13
    const int at = sizes->GetCurSel();
    ASSERT_GT(at, 0);
    EXPECT_EQ(SelectedText(sizes), CString(u"13 px"));
    EXPECT_EQ(sizes->GetItemData(at), 13u);
    EXPECT_EQ(sizes->GetItemData(at - 1), 12u);
    EXPECT_EQ(sizes->GetItemData(at + 1), 14u);
    EXPECT_EQ(sizes->GetItemData(sizes->GetCount() - 1), 0u);  // the list's final 0 stays last

    CString shown;
    editor.GetEdit().GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"Hello"));
    EXPECT_EQ(SelectedText(editor.GetFaceCombo()), CString(u"DejaVu Sans"));
    // Centred and bottom-aligned: exactly those two style buttons down.
    for (const CWndTextEditor::StyleButton& button : CWndTextEditor::kStyleButtons)
        EXPECT_EQ(Checked(button.id), button.id == 32780 || button.id == 32779) << button.id;

    // Each family once; a face that is not installed shows as the family
    // drawn in its place, and the record keeps the name it has.
    std::set<std::u16string> faces;
    CExtComboBox2* faceCombo = editor.GetFaceCombo();
    for (int i = 0; i < faceCombo->GetCount(); ++i) {
        CString face;
        faceCombo->GetLBText(i, face);
        // Inserting into the set fails on a name already there, which is how a repeated family is
        // found.
        EXPECT_TRUE(faces.insert(std::u16string(face.View())).second) << face.ToUtf8();
    }
    text.SetFaceName(u"No Such Face Anywhere");
    editor.Refresh();
    // Asks the font matching itself for the substitute, as it depends on the fonts of the machine.
    const CString drawnIn = MatchedFontFace(u"No Such Face Anywhere");
    EXPECT_FALSE(drawnIn.IsEmpty());
    EXPECT_EQ(SelectedText(faceCombo), drawnIn);
    EXPECT_EQ(CString(text.GetFaceName()), CString(u"No Such Face Anywhere"));

    // Without a record: empty text, 10 px, nothing checked.
    editor.SetTextObject(nullptr);
    editor.GetEdit().GetWindowText(shown);
    EXPECT_TRUE(shown.IsEmpty());
    EXPECT_EQ(SelectedText(sizes), CString(u"10 px"));
    for (const CWndTextEditor::StyleButton& button : CWndTextEditor::kStyleButtons)
        EXPECT_FALSE(Checked(button.id)) << button.id;
}

TEST_F(TextEditorFixture, BindingARecordChangesNothingAndPostsNothing)
{
    BoundDocument document;
    // The owner broadcasts every notification, as an inspector page does.
    parent.answer = [](UINT message, WPARAM, LPARAM, LRESULT*) {
        // Any notification posted while binding would thus mark the document and add an undo step,
        // so the checks below would show it.
        if (message == kNotify)
            CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MENU_CHANGED, 0);
        return false;
    };
    ClearLog();
    const int undo = document.GetUndoHistory().GetUndoCount();
    // Two lines with a carriage return and line feed: if showing the text wrote it back with other
    // line ends, the comparison below would fail.
    text.SetText(u"Line one\r\nLine two");
    owner.changes = 0;
    editor.SetTextObject(&text);
    editor.Refresh();
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(owner.changes, 0);
    EXPECT_EQ(text.GetText(), CString(u"Line one\r\nLine two"));
    EXPECT_EQ(text.GetStyle(), CDvdText::STYLE_DEFAULT);
    EXPECT_FALSE(document.modified);
    EXPECT_EQ(document.GetUndoHistory().GetUndoCount(), undo);

    // A real edit does reach the document.
    Press(32776);
    EXPECT_EQ(Posted(), std::vector<WPARAM>{0});
    EXPECT_TRUE(document.modified);
    EXPECT_EQ(document.GetUndoHistory().GetUndoCount(), undo + 1);
}

TEST_F(TextEditorFixture, TypingPostsOnePerKeystrokeAndZeroOnFocusLoss)
{
    text.SetText(u"");
    editor.SetTextObject(&text);
    editor.GetEdit().SetFocus();
    // After the focus is set, so that nothing posted by gaining it is counted with the keys.
    ClearLog();
    owner.changes = 0;
    QTest::keyClicks(WinHost::FromWnd(&editor.GetEdit())->Widget(), QStringLiteral("abc"));
    EXPECT_EQ(Posted(), (std::vector<WPARAM>{1, 1, 1}));
    EXPECT_EQ(text.GetText(), CString(u"abc"));
    EXPECT_EQ(owner.changes, 3);
    // The queue was just run by Posted(), so clearing the log is enough here.
    parent.log.clear();
    parent.SetFocus();
    EXPECT_EQ(Posted(), std::vector<WPARAM>{0});
}

TEST_F(TextEditorFixture, StyleButtonsToggleAndKeepOneOfEachGroup)
{
    struct Row {
        const char* name;
        std::vector<UINT> presses;
        UINT expectedStyle;
    };
    // The start style is left and bottom, 0x010 | 0x200 = 0x210. In the first row centre replaces
    // left, so 0x010 gives way to 0x020 and the bottom bit stays: 0x220. The vertical group
    // changes just as separately, while bold, italic and underline are free toggles.
    const Row rows[] = {
        {"centre after left", {32801, 32780}, 0x020 | 0x200},
        {"left then right", {32801, 32814}, 0x040 | 0x200},
        {"top then middle", {32824, 32809}, 0x010 | 0x100},
        {"bold on", {32776}, 0x002 | 0x010 | 0x200},
        {"bold twice is off", {32776, 32776}, 0x010 | 0x200},
        {"italic and underline", {32799, 32825}, 0x004 | 0x008 | 0x010 | 0x200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        text.SetStyle(0x010 | 0x200);
        editor.SetTextObject(&text);
        ClearLog();
        for (UINT id : row.presses)
            Press(id);
        EXPECT_EQ(text.GetStyle(), row.expectedStyle);
        // Each press posts one 0, even on the alignment button that is already down.
        EXPECT_EQ(Posted(), std::vector<WPARAM>(row.presses.size(), 0));
        for (const CWndTextEditor::StyleButton& button : CWndTextEditor::kStyleButtons)
            EXPECT_EQ(Checked(button.id), (row.expectedStyle & button.flag) != 0) << button.id;
    }
}

TEST_F(TextEditorFixture, CombosWriteFaceAndSize)
{
    editor.SetTextObject(&text);
    ClearLog();
    CExtComboBox2* sizes = editor.GetSizeCombo();
    sizes->SetCurSel(sizes->FindStringExact(-1, u"36 px"));
    // Selecting from code sends no notification, so the message of a user's choice is sent by
    // hand.
    editor.SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_SIZE, CBN_SELENDOK), LPARAM(sizes->m_hWnd));
    EXPECT_EQ(text.GetSize(), 36u);
    CExtComboBox2* faces = editor.GetFaceCombo();
    const int other = faces->FindStringExact(-1, u"DejaVu Serif");
    ASSERT_GE(other, 0);
    faces->SetCurSel(other);
    editor.SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_FACE, CBN_SELENDOK), LPARAM(faces->m_hWnd));
    EXPECT_EQ(text.GetFaceName(), CString(u"DejaVu Serif"));
    EXPECT_EQ(Posted(), (std::vector<WPARAM>{0, 0}));
}

TEST_F(TextEditorFixture, ColourButtonWritesANewColourChosenWithOk)
{
    text.SetColor(RGB(1, 2, 3));
    editor.SetTextObject(&text);
    struct Row {
        const char* name;
        const char16_t* red;  // typed into the red field; null keeps it
        int button;
        COLORREF expected;
        std::vector<WPARAM> posted;
    };
    // The rows run in turn on one record: the first turns red from 1 to 200, and the others must
    // leave that value and post nothing.
    const Row rows[] = {
        {"new colour with OK", u"200", IDOK, RGB(200, 2, 3), {0}},
        {"same colour with OK", nullptr, IDOK, RGB(200, 2, 3), {}},
        {"new colour cancelled", u"9", IDCANCEL, RGB(200, 2, 3), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearLog();
        // Loaded before the button is pressed, because the press does not return until the modal
        // dialog is closed.
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&row](CWnd* d) {
            auto* dialog = static_cast<CDlgColorPopup*>(d);
            if (row.red) {
                CCtrlEditInteger& red = dialog->GetPane()->Field(0);
                red.SetFocus();
                red.SetWindowText(row.red);
                // Moving the focus off the red field and running the queue lets the typed value be
                // taken before the dialog's button is pressed.
                dialog->GetPane()->Field(1).SetFocus();
                QApplication::processEvents();
            }
            d->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(row.button), BN_CLICKED), 0);
        });
        Press(CWndTextEditor::ID_COLOR);
        EXPECT_EQ(text.GetColor(), row.expected);
        EXPECT_EQ(Posted(), row.posted);
    }
}

TEST_F(TextEditorFixture, WithoutARecordTheHandlersDoNothing)
{
    editor.SetTextObject(nullptr);
    ClearLog();
    for (const CWndTextEditor::StyleButton& button : CWndTextEditor::kStyleButtons) {
        Press(button.id);
        // A click would leave a checkable button down, so the panel has to put it back when there
        // is no record to hold the style.
        EXPECT_FALSE(Checked(button.id)) << button.id;
    }
    editor.GetEdit().SetWindowText(u"typed");
    // Sends both edit notifications directly, so the handlers are reached whatever the edit sends
    // on its own.
    editor.SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_EDIT, EN_CHANGE), LPARAM(editor.GetEdit().m_hWnd));
    editor.SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_EDIT, EN_KILLFOCUS), LPARAM(editor.GetEdit().m_hWnd));
    for (CExtComboBox2* combo : {editor.GetFaceCombo(), editor.GetSizeCombo()}) {
        combo->SetCurSel(1);
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELENDOK), LPARAM(combo->m_hWnd));
    }
    EXPECT_TRUE(Posted().empty());
}

TEST_F(TextEditorFixture, OptionsAndExtraButtons)
{
    struct Row {
        int options;
        bool color, valign, edit;
    };
    // The options are bits: 1 shows the colour button, 2 the three vertical alignment buttons, and
    // 4 takes the edit away. Bold stays with all of them.
    const Row rows[] = {{0, false, false, true}, {1, true, false, true}, {2, false, true, true}, {4, false, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        CWndTextEditor panel;
        ASSERT_TRUE(panel.Create(&parent, RECT{0, 0, 400, 120}, row.options, WS_CHILD | WS_VISIBLE, kNotify, 101));
        EXPECT_EQ(panel.GetToolBar().IsButtonVisible(CWndTextEditor::ID_COLOR), row.color);
        for (UINT id : {32824u, 32809u, 32779u})
            EXPECT_EQ(panel.GetToolBar().IsButtonVisible(id), row.valign);
        EXPECT_TRUE(panel.GetToolBar().IsButtonVisible(32776));
        // Reads the edit's own style bit, which does not depend on whether its parents are
        // visible.
        EXPECT_EQ((panel.GetEdit().GetStyle() & WS_VISIBLE) != 0, row.edit);
    }

    // An extra button's command reaches the owner before the panel's routing.
    editor.AddButton(40123, 0);
    ClearLog();
    QToolButton* extra = editor.GetToolBar().ButtonWidget(40123);
    ASSERT_NE(extra, nullptr);
    extra->click();
    int commands = 0;
    // The log is read without running the queue: the command must have arrived during the click,
    // and only once.
    for (const Received& r : parent.log)
        commands += r.message == WM_COMMAND && LOWORD(r.wParam) == 40123 ? 1 : 0;
    EXPECT_EQ(commands, 1);
}

TEST_F(TextEditorFixture, EscapeDoesNotCloseTheDialogHoldingThePanel)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(0, nullptr));
    CWndTextEditor panel;
    ASSERT_TRUE(panel.Create(&dialog, RECT{0, 0, 300, 120}, 0, WS_CHILD | WS_VISIBLE, kNotify, 102));
    CEdit plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, RECT{0, 130, 100, 150}, &dialog, 103));
    panel.GetEdit().SetFocus();
    QTest::keyClick(WinHost::FromWnd(&panel.GetEdit())->Widget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.IsWindowVisible());
    // The same key in the dialog's own edit does close it.
    plain.SetFocus();
    // The counter-check: it shows that Escape does reach and close this dialog, so the first half
    // did not pass merely because the key had no effect.
    QTest::keyClick(WinHost::FromWnd(&plain)->Widget(), Qt::Key_Escape);
    QApplication::processEvents();
    // Closing may destroy the window or only hide it, and either counts as closed.
    EXPECT_FALSE(::IsWindow(dialog.m_hWnd) && dialog.IsWindowVisible());
}

}  // namespace
