// The properties host: which pane it shows for the current object, when it
// refreshes the pane, where the dock pane's caption comes from and how the
// panes' reports travel.

#include "InspectorTestSupport.h"

#include "core/state/CDvdKindTag.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "ui/inspector/CWndInspPlayls.h"
#include "ui/inspector/CWndInspTrack.h"
#include "ui/inspector/CWndInspTxt.h"
#include "platform/win/WinHost.h"

#include <QTest>

using namespace insptest;

namespace {

// Drives the host by making an object's kind tag current or by delivering change hints, then reads
// back the pane shown, its name field and the frame's caption. Many tests rename the model object
// behind the pane's back: the old name still in the field means the pane was only shown, the new
// one means it was refreshed. Reports going the other way, from a pane through the host, are read
// from the recorded changes, the document's modified count and the undo count. The fixture's play
// list is named before it is first made current, so the first showing always reads "Feature".
CString NameShown(CWndInspCommon_NameTgtTab* pane)
{
    CString text;
    pane->GetNameEdit().GetWindowText(text);
    return text;
}

struct PropertiesHostTest : HostFixture {
    CDvdPlayList* list = nullptr;
    CWndInspPlayls* listPane = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        list = project.AddPlayList(-1, nullptr);
        ASSERT_NE(list, nullptr);
        list->SetName(u"Feature");
        listPane = HostPane<CWndInspPlayls>();
        ASSERT_NE(listPane, nullptr);
    }
};

TEST(KindTagTest, EveryTagKnowsTheObjectItIsPartOf)
{
    // A plain test with its own project, as tags need neither the host nor a window.
    CDvdProject project;
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    CDvdTrackMark* mark = track->AddMark(0, 100, u"");
    CDvdMenuText prototype;
    CDvdMenuObj* text = menu->AddItem(&prototype, -1);
    CDvdTrackSubpic item(track);
    // Stops here on a failed add, since the table below dereferences these pointers.
    ASSERT_TRUE(menu && track && list && mark && text);
    const std::pair<CDvdKindTag*, CObject*> rows[] = {
        {project.GetProjectTag(), &project}, {menu->GetKindTag(), menu},      {track->GetKindTag(), track},
        {list->GetKindTag(), list},          {mark->GetKindTag(), mark},      {text->GetKindTag(), text},
        {item.GetKindTag(), &item},          {menu->GetBackground()->GetKindTag(), menu->GetBackground()},
    };
    for (const auto& [tag, owner] : rows) {
        SCOPED_TRACE(tag->GetKind());
        EXPECT_EQ(tag->GetOwner(), owner);
    }
    // A copied tag belongs to nobody until its holder says so.
    const CDvdKindTag copy(*track->GetKindTag());
    EXPECT_EQ(copy.GetOwner(), nullptr);
}

TEST_F(PropertiesHostTest, WithoutCurrentObjectTheProjectBecomesCurrent)
{
    CGlobal::Instance().SetCurrentObject(nullptr);
    host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    // The host itself put the project's tag in place of the null current object.
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), project.GetProjectTag());
    // The disc pane, when the host has one; nothing else shows.
    EXPECT_EQ(host.GetShownPane(), FindInspectorForObject(project.GetProjectTag()));
    EXPECT_FALSE(listPane->IsWindowVisible());
}

TEST_F(PropertiesHostTest, MenuBackgroundHidesTheShownPane)
{
    MakeCurrent(list->GetKindTag());
    ASSERT_EQ(host.GetShownPane(), listPane);
    EXPECT_TRUE(listPane->IsWindowVisible());
    EXPECT_EQ(NameShown(listPane), CString(u"Feature"));

    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    MakeCurrent(menu->GetBackground()->GetKindTag());
    // The background has a kind tag but no pane, so the host ends with none shown instead of
    // keeping the previous one.
    EXPECT_EQ(host.GetShownPane(), nullptr);
    EXPECT_FALSE(listPane->IsWindowVisible());
}

TEST_F(PropertiesHostTest, HintsOutsideThePaneMaskOnlyShowIt)
{
    MakeCurrent(list->GetKindTag());
    // Setting the name on the model tells the host nothing, so the field stays stale until a hint
    // makes the pane read it again.
    list->SetName(u"Renamed behind the pane");
    // The play-list selection hint is outside the pane's mask.
    host.OnProjectChange(nullptr, ChangeHint::PLAYLIST_SELECTED, 0);
    EXPECT_EQ(NameShown(listPane), CString(u"Feature"));
    EXPECT_TRUE(listPane->IsWindowVisible());
    // This hint is inside the mask, so the pane reloads; the general refresh below does so too.
    host.OnProjectChange(nullptr, ChangeHint::PLAYLIST_RENAMED, 0);
    EXPECT_EQ(NameShown(listPane), CString(u"Renamed behind the pane"));
    list->SetName(u"Again");
    host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(NameShown(listPane), CString(u"Again"));
}

TEST_F(PropertiesHostTest, SelectionHintOnATrackPaneOnlyShowsIt)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    track->SetName(u"Main");
    MakeCurrent(track->GetKindTag());
    auto* pane = HostPane<CWndInspTrack>();
    ASSERT_EQ(host.GetShownPane(), pane);
    track->SetName(u"Renamed");
    // Hidden behind the host's back, so that being visible afterwards can only come from the hint.
    pane->ShowWindow(SW_HIDE);
    host.OnProjectChange(nullptr, ChangeHint::TRACK_SELECTED, 0);
    EXPECT_TRUE(pane->IsWindowVisible());
    EXPECT_EQ(NameShown(pane), CString(u"Main"));
    host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(NameShown(pane), CString(u"Renamed"));
}

TEST_F(PropertiesHostTest, CaptionFollowsOnlyWhenOnePaneReplacesAnother)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CDvdMenuText prototype;
    CDvdMenuObj* text = menu->AddItem(&prototype, -1);
    ASSERT_NE(text, nullptr);
    auto caption = [&] {
        CString shown;
        frame.GetWindowText(shown);
        return shown;
    };
    MakeCurrent(list->GetKindTag());
    // The first pane shown replaces no other, so the frame keeps its own caption; the two switches
    // below each put the new pane's title there.
    EXPECT_EQ(caption(), CString(u"Properties"));
    MakeCurrent(text->GetKindTag());
    EXPECT_EQ(host.GetShownPane(), HostPane<CWndInspTxt>());
    EXPECT_EQ(caption(), HostPane<CWndInspTxt>()->GetTitle());
    MakeCurrent(list->GetKindTag());
    EXPECT_EQ(caption(), listPane->GetTitle());
}

TEST_F(PropertiesHostTest, APaneEditComesBackOnlyWhenAskedFor)
{
    MakeCurrent(list->GetKindTag());
    list->SetName(u"Changed");
    // With FALSE the change is broadcast and marks the document, but the pane that sent it is not
    // refreshed and still shows "Feature". With TRUE the same report also comes back and reloads
    // the field.
    listPane->NotifyOwner(ChangeHint::PLAYLIST_RENAMED, 0, FALSE);
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::PLAYLIST_RENAMED, 0}}));
    EXPECT_EQ(NameShown(listPane), CString(u"Feature"));
    EXPECT_EQ(document.modified, 1);
    listPane->NotifyOwner(ChangeHint::PLAYLIST_RENAMED, 0, TRUE);
    EXPECT_EQ(NameShown(listPane), CString(u"Changed"));
}

TEST_F(PropertiesHostTest, ForwardedChangeFromAPaneOfAnotherKindIsIgnored)
{
    MakeCurrent(list->GetKindTag());
    // The text pane is not the one shown for the play list, so its report is dropped before it
    // reaches a listener or the document.
    HostPane<CWndInspTxt>()->SendMessage(CWndInspector::WM_FORWARD_CHANGE, ChangeHint::MENU_CHANGED, 0);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(document.modified, 0);
    // From the shown pane the hint and its parameter, here 7, are passed on unchanged.
    listPane->SendMessage(CWndInspector::WM_FORWARD_CHANGE, ChangeHint::PLAYLIST_RENAMED, 7);
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::PLAYLIST_RENAMED, 7}}));
}

TEST_F(PropertiesHostTest, ASecondHostAfterTheFirstShowsItsPanes)
{
    MakeCurrent(list->GetKindTag());
    host.DestroyWindow();
    // Destroying the host takes the pane's window with it, but the pane object lives on and is
    // given a new window by the second host.
    EXPECT_EQ(listPane->m_hWnd, nullptr);
    CWndProperties second;
    ASSERT_TRUE(second.Create(&frame, RECT{0, 0, 300, 540}, WS_CHILD | WS_VISIBLE));
    CGlobal::Instance().SetListener(&second, 2);
    // A new name shows that the second host loaded the pane, not just that old text survived.
    list->SetName(u"Second");
    second.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(second.GetShownPane(), listPane);
    EXPECT_EQ(listPane->GetParent(), &second);
    EXPECT_TRUE(listPane->IsWindowVisible());
    EXPECT_EQ(NameShown(listPane), CString(u"Second"));
    // The second host is a local about to be destroyed, so the fixture's host must be the listener
    // again before the scope ends.
    CGlobal::Instance().SetListener(&host, 2);
}

TEST_F(PropertiesHostTest, ShowingAPaneTakesNoUndoStep)
{
    const int before = UndoCount();
    MakeCurrent(list->GetKindTag());
    host.OnProjectChange(nullptr, ChangeHint::PLAYLIST_RENAMED, 0);
    // Runs what is still queued, so that a late report would be counted before the checks.
    Pump();
    EXPECT_EQ(UndoCount(), before);
    EXPECT_EQ(document.modified, 0);
}

// Files read again from disk that made the one object given, or nothing.
struct FilesMaking : CMediaReadAgain {
    explicit FilesMaking(const CObject* made) : made(made) {}
    // The null test matters when nothing was made: without it, a null object would equal the null
    // member and count as a match.
    bool MadeFromOne(const CObject* object) const override { return object && object == made; }
    const CObject* made;
};

TEST_F(PropertiesHostTest, FilesReadAgainRefreshOnlyAPaneMadeFromThemAndNeverOverTyping)
{
    MakeCurrent(list->GetKindTag());
    const int undo = UndoCount();
    const auto readAgain = [](const CObject* made) {
        // This lives only until the lambda returns, so its parameter is good for the length of the
        // notification and must not be kept.
        const FilesMaking files(made);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MEDIA_READ_AGAIN, files.AsParameter());
    };
    list->SetName(u"Behind");
    readAgain(nullptr);
    EXPECT_EQ(NameShown(listPane), CString(u"Feature")) << "nothing the pane shows was read again";
    // The same notification now names the list, so the pane reloads, still without a modified mark
    // or an undo step.
    readAgain(list);
    EXPECT_EQ(NameShown(listPane), CString(u"Behind"));
    EXPECT_EQ(document.modified, 0);
    EXPECT_EQ(UndoCount(), undo);

    // Typing in the name field stays through a file read again, an edit in
    // progress with the caret where it was.
    QWidget* field = WinHost::FromWnd(&listPane->GetNameEdit())->Widget();
    listPane->GetNameEdit().SetFocus();
    // Leaves nothing selected, so the keys add to "Behind" instead of replacing it.
    listPane->GetNameEdit().SetSel(-1, -1);
    QTest::keyClicks(field, QStringLiteral("abc"));
    ASSERT_TRUE(CGlobal::Instance().HasEditInProgress());
    readAgain(list);
    // One more key after the files were read again: a reloaded field would have lost "abc", and a
    // moved caret would put the "d" elsewhere.
    QTest::keyClicks(field, QStringLiteral("d"));
    EXPECT_EQ(NameShown(listPane), CString(u"Behindabcd"));
    EXPECT_TRUE(CGlobal::Instance().HasEditInProgress());
    EXPECT_EQ(UndoCount(), undo);
    // Enter takes it as one step.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(list->GetName(), CString(u"Behindabcd"));
    // The four keys and the notification between them add up to a single step, taken when Enter
    // commits the field.
    EXPECT_EQ(UndoCount(), undo + 1);
}

}  // namespace
