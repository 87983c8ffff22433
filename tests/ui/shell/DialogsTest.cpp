// The chapter-mark, folder and save dialogs.

#include "tests/ui/shell/ShellTestSupport.h"

#include "ui/shell/CDlgChapterMarks.h"
#include "ui/shell/CDlgFolder.h"
#include "ui/shell/CDlgSaveAs.h"
#include "ui/shell/FileCommands.h"

#include "core/text/CResString.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

using namespace shelltest;

namespace {

void Click(CWnd* dialog, int id)
{
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
}

// Types text into the count field and confirms it with Enter.
void EnterCount(CWnd* dialog, LPCTSTR text)
{
    auto* marks = static_cast<CDlgChapterMarks*>(dialog);
    marks->CountField().SetWindowText(text);
    dialog->SendMessage(CCtrlEdit::EditEnterMessage(), VK_RETURN, CDlgChapterMarks::ID_COUNT);
}

} // namespace

TEST(ChapterMarksDialogTest, DefaultsAndTheEnterRule)
{
    CDlgChapterMarks unchanged;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* d) { Click(d, IDOK); });
    ASSERT_EQ(unchanged.DoModal(), IDOK);
    EXPECT_EQ(unchanged.m_count, 9);
    EXPECT_TRUE(unchanged.m_even);
    EXPECT_DOUBLE_EQ(unchanged.m_interval, 300.0);

    for (const char16_t* typed : {u"", u"0"}) {
        CDlgChapterMarks dialog;
        CString shown;
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
            EnterCount(d, typed);
            static_cast<CDlgChapterMarks*>(d)->CountField().GetWindowText(shown);
            Click(d, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, CString(u"1")) << CString(typed).ToUtf8();
        EXPECT_EQ(dialog.m_count, 9);  // Cancel keeps the defaults
    }

    // The fixed interval, and OK with an empty count: the count is 1.
    CDlgChapterMarks fixed;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* d) {
        auto* marks = static_cast<CDlgChapterMarks*>(d);
        marks->CountField().SetWindowText(u"");
        marks->IntervalField().SetWindowText(u"12.5");
        Click(d, CDlgChapterMarks::ID_FIXED);
        static_cast<CButton*>(d->GetDlgItem(CDlgChapterMarks::ID_FIXED))->SetCheck(BST_CHECKED);
        static_cast<CButton*>(d->GetDlgItem(CDlgChapterMarks::ID_EVEN))->SetCheck(BST_UNCHECKED);
        Click(d, IDOK);
    });
    ASSERT_EQ(fixed.DoModal(), IDOK);
    EXPECT_EQ(fixed.m_count, 1);
    EXPECT_FALSE(fixed.m_even);
    EXPECT_DOUBLE_EQ(fixed.m_interval, 12.5);
}

class ChapterMarksCommandTest : public ShellMediaTest {};

TEST_F(ChapterMarksCommandTest, OkWithAnEmptyCountKeepsAStartMark)
{
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* d) {
        static_cast<CDlgChapterMarks*>(d)->CountField().SetWindowText(u"");
        Click(d, IDOK);
    });
    ASSERT_EQ(CreateChapterMarksDlg(track), 1);
    ASSERT_EQ(track->GetMarkCount(), 1);
    EXPECT_EQ(track->GetMarkAt(track->GetFirstMarkPosition())->GetFrame(), 0);

    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* d) { Click(d, IDOK); });
    ASSERT_EQ(CreateChapterMarksDlg(track), 1);
    EXPECT_EQ(track->GetMarkCount(), 9);

    CDvdTrack* noVideo = bound.project.AddTrack(-1, nullptr);
    EXPECT_EQ(CreateChapterMarksDlg(noVideo), 0);  // no dialog without a video
}

TEST(SaveAsDialogTest, PatternsAndTheExtensionRule)
{
    CDlgSaveAs dialog(u"Save", u"Pictures|*.jpg;*.jpeg|Bitmaps|*.bmp|All|*.*||", u"shot.bmp");
    EXPECT_EQ(dialog.GetPatterns(), (std::vector<CString>{u"*.jpg;*.jpeg", u"*.bmp", u"*.*"}));
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 2u);  // the entry naming the initial extension
    EXPECT_EQ(CDlgSaveAs(u"S", u"A|*.a|B|*.b||", u"x").m_ofn.nFilterIndex, 1u);

    struct Row {
        const char16_t* name;
        const char16_t* pattern;
        const char16_t* result;
    };
    const Row rows[] = {
        {u"/d/still", u"*.bmp", u"/d/still.bmp"},
        {u"/d/still.BMP", u"*.bmp", u"/d/still.BMP.bmp"},
        {u"/d/still.bmp", u"*.bmp", u"/d/still.bmp"},
        {u"/d.x/still", u"*.bmp", u"/d.x/still.bmp"},
        {u"/d/still", u"*.*", u"/d/still"},
        {u"/d/still.png", u"*.*", u"/d/still.png"},
        {u"/d/a.jpeg", u"*.jpg;*.jpeg", u"/d/a.jpeg"},
        {u"/d/a.jpg", u"*.jpg;*.jpeg", u"/d/a.jpg"},
        {u"/d/a.png", u"*.jpg;*.jpeg", u"/d/a.png.jpg"},
        {u"/d/a", u"*.jpg;*.jpeg", u"/d/a.jpg"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CDlgSaveAs::ApplyPattern(row.name, row.pattern).ToUtf8(), CString(row.result).ToUtf8())
            << CString(row.name).ToUtf8() << " " << CString(row.pattern).ToUtf8();
}

class SaveAsOverwriteTest : public ShellMediaTest {};

TEST_F(SaveAsOverwriteTest, NoToTheQuestionAsksAgain)
{
    assettest::WriteText(Media("taken.txt"), "keep");
    CDlgSaveAs dialog(u"Export", u"Lists|*.txt||", nullptr);
    AnswerFile(Media("taken"));  // becomes taken.txt, which exists
    AnswerBox(IDNO);
    AnswerFile(Media("fresh"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName().ToUtf8(), Media("fresh.txt"));
    CString question;
    question.Format(CResString(130), static_cast<LPCTSTR>(CString::FromUtf8(Media("taken.txt"))));
    EXPECT_EQ(LastBox().text, question);
    EXPECT_EQ(LastBox().caption, CString(u"Export"));
    EXPECT_EQ(LastBox().type, UINT(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    // The dialog came back with the corrected name.
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::File).text.ToUtf8(), Media("taken.txt"));

    AnswerFile(Media("taken.txt"));
    AnswerBox(IDYES);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(assettest::ReadText(Media("taken.txt")), "keep");  // the dialog only chooses
}

TEST(FolderDialogTest, CancelIsMinusOne)
{
    CDlgFolder cancelled(u"Pick", u"/tmp", nullptr, CDlgFolder::kOnlyFileSystem);
    CModalResponder::Get().LoadFolder(CString());
    EXPECT_EQ(cancelled.DoModal(), -1);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::Folder).text, CString(u"/tmp"));

    CDlgFolder chosen(u"Pick", nullptr, nullptr, CDlgFolder::kOnlyFileSystem | CDlgFolder::kStatusText);
    CModalResponder::Get().LoadFolder(u"/var");
    EXPECT_EQ(chosen.DoModal(), IDOK);
    EXPECT_EQ(chosen.GetPath(), CString(u"/var"));
    EXPECT_EQ(chosen.GetStatusText(), CString(u"/var"));
}
