/*
 * Edits one chapter mark of a track: its name, jump target, position, still time and further
 * settings on a second tab. The pane, CWndInspMarker, gets the current mark in Update and hands it
 * to both pages; the general page, CWndInspMarkerGen, changes the mark itself and then reports to
 * its owner. The pane answers such a report by refilling the name combo and notifying its own
 * owner. Both classes work on borrowed marks, so a deleted mark has to be dropped before anything
 * is reported.
 */
#include "ui/inspector/CWndInspMarker.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/FileCommands.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace insplayout;

namespace {

constexpr UINT kTitleText = 141;
constexpr int kUpdateMask = ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS;
constexpr UINT kChapterText = 142;
constexpr UINT kGeneralTab = 159;
constexpr UINT kUopTab = 211;
constexpr UINT kStillText = 153;
constexpr UINT kPositionText = 206;
// Differs from WM_USER because the general page's WindowProc swallows WM_USER before the message
// map sees it.
constexpr UINT kStillReport = WM_USER + 1;
constexpr UINT kPositionTakenText = 651;
constexpr UINT kPositionRangeText = 652;

// The CMD_PAGE_ ids go to the general page's message map; the others are handled by the pane in
// RunCommand.
enum : UINT {
    CMD_DELETE = 32803,
    CMD_DELETE_ALL = 32804,
    CMD_IMPORT = 32805,
    CMD_NEXT = 32806,
    CMD_PREVIOUS = 32807,
    CMD_EXPORT_STILL = 32808,
    CMD_EXPORT_LIST = 34047,
    CMD_PAGE_DELETE = 32787,
    CMD_PAGE_DELETE_ALL = 32788,
    CMD_PAGE_EXPORT_STILL = 32815,
};

using M = CWndInspMarker;
using G = CWndInspMarkerGen;

const ExtLayoutEntry* PaneTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        Px(M::ID_TOOLBAR, 22),
        Gap(4),
        H(kNat), Nat(M::ID_NAME_LABEL), Gap(4), Rest(M::ID_NAME_COMBO), Gap(4), End(),
        Gap(8),
        H(kNat), Nat(M::ID_TARGET_LABEL), Gap(4), Rest(M::ID_TARGET), Gap(4), End(),
        Gap(8),
        Rest(M::ID_TABS),
        End(),
        Stop(),
    };
    return table;
}

const ExtLayoutEntry* GeneralTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        Gap(-15),
        H(kNat), Nat(G::ID_POSITION_LABEL), Gap(8), Rest(G::ID_POSITION), Gap(4), End(),
        Gap(-25),
        H(kNat), Nat(G::ID_STILL_LABEL), Gap(8), Rest(G::ID_STILL), End(),
        End(),
        Stop(),
    };
    return table;
}

// A null mark, or one that belongs to no track, gets the default rate, so callers need no check of
// their own.
double RateOf(const CDvdTrackMark* mark)
{
    const CDvdTrack* track = mark ? mark->GetTrack() : nullptr;
    return track ? track->GetFrameRate() : CDvdTrack::GetDefaultFrameRate();
}

bool HasVideo(const CDvdTrack* track)
{
    return track && !track->GetVideo().IsEmpty();
}

}  // namespace

// ---- General page ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspMarkerGen, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspMarkerGen, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(kStillReport, OnStillTime)
    ON_COMMAND(CMD_PAGE_DELETE, OnDelete)
    ON_COMMAND(CMD_PAGE_DELETE_ALL, OnDeleteAll)
    ON_COMMAND(CMD_PAGE_EXPORT_STILL, OnExportStill)
END_MESSAGE_MAP()

CWndInspMarkerGen::CWndInspMarkerGen() : CExtLayoutWnd(GeneralTable()) {}

BOOL CWndInspMarkerGen::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT reportMessage)
{
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspMarkerGen", style, rect, parent, id);
}

int CWndInspMarkerGen::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    if (!m_stillLabel.Create(CResString(kStillText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                             ID_STILL_LABEL) ||
        !m_positionLabel.Create(CResString(kPositionText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                                ID_POSITION_LABEL))
        return -1;
    m_stillLabel.SetFont(bold);
    m_positionLabel.SetFont(bold);
    m_position.Set24HourFormat(true);
    m_position.ShowSeconds(true);
    // The control counts whole frames per second, so the rate is rounded: 29.97 becomes int(30.47)
    // = 30.
    m_position.SetFrameRate(int(CDvdTrack::GetDefaultFrameRate() + 0.5));
    if (!m_position.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_CENTER, empty, this, ID_POSITION))
        return -1;
    m_position.SetFont(CGlobal::Instance().GetFont(2, 9, false, false));
    m_position.SetTime(0, 0, 0, 0);
    if (!m_still.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_STILL, kStillReport))
        return -1;
    return 0;
}

// Writes the mark's frame into the position field as a time code. It also serves to undo a refused
// entry, since it overwrites whatever was typed.
void CWndInspMarkerGen::ShowPosition()
{
    if (!m_mark || !m_hWnd)
        return;
    const double rate = RateOf(m_mark);
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    FramesToTimeCode(rate, m_mark->GetFrame(), hours, minutes, seconds, frames);
    // Marks of different tracks may have different rates, so the field's rate is set anew along
    // with the time.
    m_position.SetFrameRate(int(rate + 0.5));
    m_position.SetTime(hours, minutes, seconds, frames);
}

// Binds the page to a borrowed mark. Null leaves the old values in the fields, but edits and
// commands then do nothing, as each handler tests m_mark first.
void CWndInspMarkerGen::SetMark(CDvdTrackMark* mark)
{
    m_mark = mark;
    if (!mark || !m_hWnd)
        return;
    ShowPosition();
    m_still.SetStillTime(int(mark->GetStillTime()));
}

// Moves the mark to the typed position. The entry becomes a frame number, is checked against the
// length of the video, is moved to a key frame and is compared with the other chapters; only a
// position that passes all this is stored and reported. Each refusal puts the old time code back.
void CWndInspMarkerGen::CommitPosition()
{
    if (!m_mark)
        return;
    CDvdTrack* track = m_mark->GetTrack();
    const double rate = RateOf(m_mark);
    if (m_mark->IsLocked() || !track) {
        ShowPosition();
        return;
    }
    const double seconds = double(m_position.GetHour()) * 3600.0 + m_position.GetMinute() * 60.0 + m_position.GetSecond();
    // The time is multiplied by the exact rate, not the rounded one, and 0.5 rounds to the nearest
    // frame. At 29.97, 0:01:02 and 10 frames give 62 * 29.97 + 10 + 0.5 = 1868.64, hence frame
    // 1868.
    const double exact = m_position.GetFrame() + seconds * rate + 0.5;
    // Converting a double beyond the range of int is undefined in C++, so large values stop at
    // INT_MAX.
    const int frame = exact < double(INT_MAX) ? int(exact) : INT_MAX;
    CMpegVideo* video = track->GetVideoInfo();
    // Stays 0 without video information, which turns the range check below off.
    int count = 0;
    if (video) {
        int code = 0;
        count = video->GetFrameCount(code);
    }
    // A chapter past the video's last frame would hold no picture.
    if (count > 0 && frame >= count) {
        // Frames count from 0, so with 1500 frames 1499 is the last one accepted and the last one
        // named in the message.
        ShowPosition();
        CString text;
        text.Format(static_cast<LPCTSTR>(CResString(kPositionRangeText)), static_cast<LPCTSTR>(TimeCodeText(rate, 0)),
                    static_cast<LPCTSTR>(TimeCodeText(rate, count - 1)));
        AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A chapter starts at a key frame: the mark goes to the one nearest to
    // the position typed now, not later when the timeline shows it (showing
    // changes nothing). One that lands on another chapter's frame, or on
    // where another chapter kept from an older project would land, is taken.
    const std::vector<int> keyFrames = TrackKeyFrames(track);
    // With key frames at 0, 12 and 24, a typed frame 14 goes to 12. A mark already at 12 is then
    // left alone and no change is reported.
    const int at = MarkFrameFor(keyFrames, frame);
    if (at == m_mark->GetFrame()) {
        ShowPosition();
        return;
    }
    for (POSITION pos = track->GetFirstMarkPosition(); pos;) {
        const CDvdTrackMark* other = track->GetNextMark(pos);
        // The other mark's frame is moved to its key frame as well, so two marks that differ now
        // but would meet on one key frame count as a clash. The mark itself is skipped, or it
        // could block its own move.
        if (other != m_mark && MarkFrameFor(keyFrames, other->GetFrame()) == at) {
            ShowPosition();
            AppMessageBox(CResString(kPositionTakenText), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // The frame is set first, so that InsertMark works with the new position.
    m_mark->SetFrame(at);
    track->InsertMark(m_mark, TRUE);
    // Shows the key frame actually taken, which may differ from the time typed.
    ShowPosition();
    Report();
}

LRESULT CWndInspMarkerGen::OnStillTime(WPARAM value, LPARAM)
{
    // The still time travels as an unsigned WPARAM; the cast to LONG brings the infinite value
    // back as -1. An unchanged value is not reported.
    if (!m_mark || LONG(value) == m_mark->GetStillTime())
        return 0;
    m_mark->SetStillTime(LONG(value));
    Report();
    return 0;
}

void CWndInspMarkerGen::OnDelete()
{
    CDvdTrack* track = m_mark ? m_mark->GetTrack() : nullptr;
    if (!track || !track->DeleteMark(m_mark, FALSE))
        return;
    // Cleared before the report, because the owner reads GetMark while handling it and takes null
    // to mean that the mark is gone. If DeleteMark fails, the mark stays bound and nothing is
    // reported.
    m_mark = nullptr;
    Report();
}

void CWndInspMarkerGen::OnDeleteAll()
{
    CDvdTrack* track = m_mark ? m_mark->GetTrack() : nullptr;
    if (!track)
        return;
    track->RemoveAllMarks(TRUE);
    // The track has just removed its marks, so the pointer must go before the owner is told.
    m_mark = nullptr;
    Report();
}

void CWndInspMarkerGen::OnExportStill()
{
    if (m_mark)
        ExportStillImage(m_mark, this);
}

// Carries no details: the owner looks at GetMark to tell a deletion from an edit.
void CWndInspMarkerGen::Report()
{
    CWnd* owner = GetOwner();
    if (owner && owner->m_hWnd)
        owner->SendMessage(m_reportMessage, 0, 0);
}

LRESULT CWndInspMarkerGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery &&
        (id == int(ID_STILL_LABEL) || id == int(ID_POSITION_LABEL))) {
        // Measured only once both labels exist. Until then the width stays -1, the answer is 0 + 4
        // = 4 pixels, and a later query tries again.
        if (m_labelWidth < 0 && m_stillLabel.m_hWnd && m_positionLabel.m_hWnd)
            m_labelWidth = std::max<int>(GetWindowTextExtent(&m_stillLabel).cx, GetWindowTextExtent(&m_positionLabel).cx);
        return AnswerSize(request, std::max(m_labelWidth, 0) + 4, id == int(ID_STILL_LABEL) ? 40 : 20);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspMarkerGen::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

LRESULT CWndInspMarkerGen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Enter in the position field is what commits a typed time; leaving the field does not call
    // CommitPosition here. The same message from another control goes on to the base class.
    if (message == CCtrlEdit::EditEnterMessage() && UINT(lParam) == ID_POSITION) {
        m_position.SetSel(0, -1);
        m_position.ScrollCaret();
        CommitPosition();
        return 0;
    }
    if (message == WM_USER)
        return 0;
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}

// ---- Pane --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspMarker, CWndInspCommon_TargetTab)

BEGIN_MESSAGE_MAP(CWndInspMarker, CWndInspCommon_TargetTab)
    ON_CBN_EDITCHANGE(CWndInspMarker::ID_NAME_COMBO, OnNameEditChange)
    ON_CBN_KILLFOCUS(CWndInspMarker::ID_NAME_COMBO, OnNameKillFocus)
    ON_CBN_SELENDOK(CWndInspMarker::ID_NAME_COMBO, OnNameChosen)
END_MESSAGE_MAP()

CWndInspMarker::CWndInspMarker()
    : CWndInspCommon_TargetTab(ChangeHint::TRACK_CHANGED, ChangeHint::TRACK_CHANGED, kKind, kTitleText, kUpdateMask,
                               PaneTable()),
      m_scroll(0, 0, CGlobal::Instance().GetColor(0))
{
}

int CWndInspMarker::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTgtTab::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    if (!m_toolBar.Create(IDR_TOOLBAR, WS_CHILD | WS_VISIBLE, this, ID_TOOLBAR, 0, 0))
        return -1;
    m_nameCombo.SetCreateParams(0, 80, ID_NAME_COMBO, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_HASSTRINGS | CBS_AUTOHSCROLL);
    if (!m_nameCombo.CreateOnBar(this))
        return -1;
    m_nameCombo.SetFont(CGlobal::Instance().GetFont(1, 9, false, false));
    // The combo reports its keys with this message, which WindowProc routes to OnEditEnter.
    m_nameCombo.SetKeyNotifyMessage(WM_NAME_KEY);
    // The base's name edit exists but is not laid out.
    m_nameEdit.ShowWindow(SW_HIDE);

    if (!m_scroll.Create(WS_CHILD | WS_VISIBLE, this, UINT(-1), WM_FORWARD_CHANGE) ||
        !m_general.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, UINT(-1), WM_GENERAL_REPORT))
        return -1;
    m_scroll.SetContentSize(165, 200, 230, 300);
    m_scroll.SetChild(&m_general);
    AddPage(&m_scroll, kGeneralTab);
    if (!m_uop.Create(WS_CHILD | WS_VISIBLE, empty, this, UINT(-1)))
        return -1;
    // Uses the same pair of change codes that the pane sends for its own edits.
    m_uop.SetReport(ChangeHint::TRACK_CHANGED, TrackChange::MARKS);
    AddPage(&m_uop, kUopTab);
    m_uop.SetOwner(this);
    return 0;
}

// The pages hold the mark themselves, so both are cleared too; a late command on the general page
// then finds no mark.
void CWndInspMarker::Unbind()
{
    CWndInspCommon_TargetTab::Unbind();
    m_general.SetMark(nullptr);
    m_uop.SetObject(nullptr);
}

CDvdTrackMark* CWndInspMarker::Mark() const
{
    return GetCurrentAs<CDvdTrackMark>();
}

void CWndInspMarker::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTgtTab::Update(hint, parameter);
    CDvdTrackMark* mark = Mark();
    if (!mark)
        return;
    FillNameCombo();
    m_general.SetMark(mark);
    m_uop.SetObject(mark);
}

// Rebuilds the combo with a single entry, the default caption, and then shows the mark's own name
// over it if there is one. An index of 2 gives the number 3; a negative index gives the caption
// without a number.
void CWndInspMarker::FillNameCombo()
{
    CDvdTrackMark* mark = Mark();
    if (!m_nameCombo.m_hWnd)
        return;
    // While this is set, the edit and selection handlers ignore notifications caused by the
    // filling itself.
    m_filling = true;
    m_nameCombo.ResetContent();
    CString caption = CResString(kChapterText);
    const int index = mark ? mark->GetIndex() : -1;
    if (index >= 0)
        caption.Format(u"%s %d", static_cast<LPCTSTR>(CResString(kChapterText)), index + 1);
    m_nameCombo.AddString(caption);
    m_nameCombo.SetCurSel(0);
    if (mark && *mark->GetName())
        m_nameCombo.SetWindowText(mark->GetName());
    // The text now comes from the mark, so losing the focus must not write it back as a typed
    // name.
    m_nameEdited = 0;
    m_filling = false;
}

void CWndInspMarker::OnNameEditChange()
{
    if (!m_filling)
        m_nameEdited = 1;
}

void CWndInspMarker::OnNameKillFocus()
{
    if (!m_nameEdited)
        return;
    // Cleared before the commit, so that a further loss of focus during the notification does not
    // commit twice.
    m_nameEdited = 0;
    CommitName();
}

// Stores the text as it stands. An empty text removes the name, and the next FillNameCombo shows
// the default caption again.
void CWndInspMarker::CommitName()
{
    CDvdTrackMark* mark = Mark();
    if (!mark)
        return;
    CString text;
    m_nameCombo.GetWindowText(text);
    mark->SetName(text);
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, FALSE);
}

void CWndInspMarker::OnNameChosen()
{
    if (m_filling)
        return;
    // Drops any half-typed text: otherwise the next loss of focus would store the chosen caption
    // as a fixed name.
    m_nameEdited = 0;
    CDvdTrackMark* mark = Mark();
    if (!mark)
        return;
    // The only list entry is the default caption, so choosing it means having no name of its own;
    // the number shown then follows the mark's index.
    mark->SetName(u"");
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, FALSE);
}

LRESULT CWndInspMarker::OnEditEnter(WPARAM key, LPARAM controlId)
{
    if (UINT(controlId) != ID_NAME_COMBO)
        return CWndInspCommon_NameTgtTab::OnEditEnter(key, controlId);
    if (key != VK_RETURN)
        return 0;
    m_nameCombo.SetEditSel(0, -1);
    // Enter without an edit only selects the text. After a commit the flag is clear, so leaving
    // the combo later does not store the name again.
    if (m_nameEdited) {
        m_nameEdited = 0;
        CommitName();
    }
    return 0;
}

LRESULT CWndInspMarker::OnTargetPicked(WPARAM target, LPARAM)
{
    CDvdTrackMark* mark = Mark();
    auto* picked = reinterpret_cast<CDvdTgtProjObj*>(target);
    // Picking the target the mark already has is not a change and sends nothing.
    if (!mark || picked == mark->GetTarget())
        return 0;
    mark->SetTarget(picked);
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, FALSE);
    return 0;
}

LRESULT CWndInspMarker::OnGeneralReport(WPARAM, LPARAM)
{
    // Moving a mark past another chapter can change its index and with it the number in the
    // default caption.
    FillNameCombo();
    // A mark the page deleted is no longer current: the host shows again.
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, Mark() && m_general.GetMark() ? FALSE : TRUE);
    return 0;
}

// Answers for the toolbar state, and RunCommand asks it again before deleting. Ids without a case
// are enabled, so their handlers have to check for a track themselves.
BOOL CWndInspMarker::IsCommandEnabled(UINT id) const
{
    CDvdTrackMark* mark = Mark();
    CDvdTrack* track = mark ? mark->GetTrack() : nullptr;
    switch (id) {
    case CMD_DELETE: return mark && !mark->IsLocked();
    case CMD_IMPORT:
    case CMD_EXPORT_STILL: return HasVideo(track);
    case CMD_NEXT: return mark && mark->GetNextMark() != nullptr;
    case CMD_PREVIOUS: return mark && mark->GetPrevMark() != nullptr;
    default: return TRUE;
    }
}

// Makes a neighbouring mark the current one: first the mark is set current, then its kind is
// selected globally, and only then is the owner told. At either end of the list the mark is null
// and nothing happens.
void CWndInspMarker::Step(CDvdTrackMark* mark)
{
    if (!mark)
        return;
    mark->SetCurrent(TRUE);
    CGlobal::Instance().SetCurrentObject(mark->GetKindTag());
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, FALSE);
}

// Returns true for an id it knows even if there was nothing to do, which keeps OnCmdMsg from
// passing the command on; false lets the base class try.
bool CWndInspMarker::RunCommand(UINT id)
{
    CDvdTrackMark* mark = Mark();
    CDvdTrack* track = mark ? mark->GetTrack() : nullptr;
    switch (id) {
    case CMD_DELETE:
        // The check is repeated here because a command can arrive without the button's state
        // having been updated, for example when the mark is locked.
        if (track && IsCommandEnabled(id) && track->DeleteMark(mark, FALSE))
            NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, TRUE);
        return true;
    case CMD_DELETE_ALL:
        if (track) {
            track->RemoveAllMarks(TRUE);
            NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, TRUE);
        }
        return true;
    case CMD_IMPORT:
        // A result of 0 from the import sends no notification.
        if (HasVideo(track) && ImportChapterMarks(track, this) != 0)
            NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::MARKS, FALSE);
        return true;
    case CMD_NEXT:
        Step(mark ? mark->GetNextMark() : nullptr);
        return true;
    case CMD_PREVIOUS:
        Step(mark ? mark->GetPrevMark() : nullptr);
        return true;
    case CMD_EXPORT_STILL:
        if (HasVideo(track))
            ExportStillImage(mark, this);
        return true;
    case CMD_EXPORT_LIST:
        if (track)
            ExportChapterMarks(track, this);
        return true;
    default:
        return false;
    }
}

BOOL CWndInspMarker::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // A non-null handlerInfo is only a query for a handler, so such calls skip both branches and
    // go to the base class.
    if (code == CN_UPDATE_COMMAND_UI && extra && !handlerInfo) {
        static_cast<CCmdUI*>(extra)->Enable(IsCommandEnabled(id));
        return TRUE;
    }
    if (code == CN_COMMAND && !handlerInfo && RunCommand(id))
        return TRUE;
    return CWndInspCommon_NameTgtTab::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CWndInspMarker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These two messages are caught here because the pane's message map has no entries for them.
    if (message == WM_NAME_KEY)
        return OnEditEnter(wParam, lParam);
    if (message == WM_GENERAL_REPORT)
        return OnGeneralReport(wParam, lParam);
    return CWndInspCommon_NameTgtTab::WindowProc(message, wParam, lParam);
}
