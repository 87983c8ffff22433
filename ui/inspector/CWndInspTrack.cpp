/*
 * Shows and edits one track through three tabbed pages. The pane's Update fetches the current
 * track and binds the pages to it, and Unbind takes the pointers back. On the general page
 * SetTrack reads the video into a TrackVideoFacts and ShowVideo displays it, while the two edit
 * handlers write to the model first and then call PostChange, which reports to the pane. A display
 * mode chosen there is written to all tracks of the project, but the still time goes to the bound
 * track alone.
 */
#include "ui/inspector/CWndInspTrack.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kTitleText = 207;
constexpr int kUpdateMask = ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS;
constexpr UINT kGeneralTab = 159;
constexpr UINT kRemoteTab = 188;
constexpr UINT kUopTab = 211;
// The order follows the control ids: entry i is the caption of control ID_MODES_LABEL + i, so text
// 217 labels the display modes and text 153 the still time.
constexpr UINT kLabelTexts[6] = {217, 213, 190, 158, 137, 153};  // 4098 .. 4103
// The same order as kModes, because the selected item's index is used directly as the index into
// that table.
constexpr UINT kModeTexts[3] = {60, 65, 57};
constexpr UINT kNotWideText = 218;
constexpr UINT kNoVideoText = 175;
constexpr UINT kMpeg2Text = 171, kMpeg1Text = 170, kPalText = 181, kNtscText = 176;
constexpr DWORD kSsSunken = 0x1000;

using G = CWndInspTrackGen;

const ExtLayoutEntry* GeneralTable()
{
    // Static, so that the pointer handed to the layout base class stays valid after this function
    // returns.
    static const ExtLayoutEntry table[] = {
        V(kRest, 8, 8),
        H(kNat), Nat(G::ID_FORMAT_LABEL), Gap(4), Rest(G::ID_FORMAT), End(),
        Gap(-10),
        H(kNat), Nat(G::ID_SIZE_LABEL), Gap(4), Rest(G::ID_SIZE), End(),
        Gap(-10),
        // The 16:9 modes under their label: beside it their longest choice
        // ("Letterbox and pan and scan") was cut at the pane's width.
        Nat(G::ID_MODES_LABEL),
        Gap(2),
        Px(G::ID_MODES, 22),
        Gap(-10),
        H(kNat), Nat(G::ID_RATE_LABEL), Gap(4), Rest(G::ID_RATE), End(),
        Gap(-10),
        H(kNat), Nat(G::ID_BITRATE_LABEL), Gap(4), Rest(G::ID_BITRATE), End(),
        Gap(-20),
        H(kNat), Nat(G::ID_STILL_LABEL), Gap(4), Rest(G::ID_STILL), End(),
        End(),
        Stop(),
    };
    return table;
}

// The display-mode pair of each item of the choice.
constexpr BOOL kModes[3][2] = {{TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};

// Finds the item for a pair of flags; any non-zero BOOL counts as TRUE. Both flags set give item
// 2. Both clear match no row and give -1, which the combo box takes as no selection.
int ModeItem(BOOL letterbox, BOOL panScan)
{
    for (int i = 0; i < 3; ++i)
        if (kModes[i][0] == (letterbox ? TRUE : FALSE) && kModes[i][1] == (panScan ? TRUE : FALSE))
            return i;
    return -1;
}

}  // namespace

// ---- General page ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWndInspTrackGen, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(CWndInspTrackGen::ID_MODES, OnModeChosen)
    ON_MESSAGE(WM_USER, OnStillTime)
END_MESSAGE_MAP()

CWndInspTrackGen::CWndInspTrackGen() : CExtLayoutWnd(GeneralTable()) {}

BOOL CWndInspTrackGen::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspTrackGen", style, rect, parent, id);
}

int CWndInspTrackGen::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    // Creation order is id order, 4098 to 4103. The empty rectangles are placeholders until the
    // layout table places the controls by id.
    for (int i = 0; i < 6; ++i) {
        if (!m_labels[i].Create(CResString(kLabelTexts[i]), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                                ID_MODES_LABEL + UINT(i)))
            return -1;
        m_labels[i].SetFont(bold);
    }
    // Value i gets id ID_FORMAT + i, and ShowVideo fills texts[i] in the same order: format, size,
    // frame rate, bit rate.
    for (int i = 0; i < 4; ++i) {
        if (!m_values[i].Create(u"", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER | kSsCenterImage | kSsSunken, empty,
                                this, ID_FORMAT + UINT(i)))
            return -1;
        m_values[i].SetFont(CGlobal::Instance().GetFont(1, 9, false, false));
    }
    if (!m_modes.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_MODES))
        return -1;
    for (UINT text : kModeTexts)
        m_modes.AddString(CResString(text));
    m_modes.SetText(CResString(kNotWideText));
    m_modes.EnableWindow(FALSE);
    if (!m_still.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_STILL, WM_USER))
        return -1;
    // Runs last because it writes to the value fields and the mode box, which must exist by now.
    // The page thus starts in its no-video state.
    ShowVideo(nullptr, TRUE, FALSE);
    return 0;
}

void CWndInspTrackGen::ShowVideo(const TrackVideoFacts* facts, BOOL letterbox, BOOL panScan)
{
    if (!m_hWnd)
        return;
    CString texts[4];
    if (facts) {
        // The comparison is exact: a rate of 25.0 reads as PAL and every other rate, 29.97 or
        // 23.976 alike, as NTSC.
        texts[0].Format(u"%s %s", static_cast<LPCTSTR>(CResString(facts->mpeg2 ? kMpeg2Text : kMpeg1Text)),
                        static_cast<LPCTSTR>(CResString(facts->frameRate == 25.0 ? kPalText : kNtscText)));
        texts[1].Format(u"%dx%d", facts->width, facts->height);
        texts[2].Format(u"%.2f", facts->frameRate);
        // Bits per second become whole kilobits by truncation, so 4999999 shows as 4999 kbps.
        texts[3].Format(u"%d kbps", int(facts->bitRate / 1000.0));
    } else {
        for (CString& text : texts)
            text = CResString(kNoVideoText);
    }
    for (int i = 0; i < 4; ++i) {
        m_values[i].SetWindowText(texts[i]);
        m_values[i].EnableWindow(facts != nullptr);
    }
    if (facts && facts->wide) {
        m_modes.EnableWindow(TRUE);
        // A wide video with neither mode set gives -1 here: the box is enabled but has no item
        // selected.
        m_modes.SetCurSel(ModeItem(letterbox, panScan));
    } else {
        m_modes.SetCurSel(-1);
        // The note is set as the box's own text and not added as an item, so the item indices stay
        // in step with kModes.
        m_modes.SetText(CResString(kNotWideText));
        m_modes.EnableWindow(FALSE);
    }
}

void CWndInspTrackGen::SetTrack(CDvdTrack* track)
{
    // Stored before the checks, so null unbinds at once. The fields then keep their last content,
    // but the edit handlers see no track and do nothing.
    m_track = track;
    if (!track || !m_hWnd)
        return;
    BOOL letterbox = FALSE, panScan = FALSE;
    track->GetWideDisplayModes(letterbox, panScan);
    CMpegVideo* video = track->GetVideoInfo();
    if (video && video->HasVideo()) {
        TrackVideoFacts facts;
        int code = 0;
        facts.mpeg2 = video->IsMpeg2();
        facts.frameRate = video->GetPlaybackFrameRate(code);
        video->GetSize(facts.width, facts.height);
        facts.bitRate = video->GetBitRate(code);
        facts.wide = video->IsWide();
        ShowVideo(&facts, letterbox, panScan);
    } else {
        // A track without usable video still has a still time, so only the video part of the page
        // is disabled.
        ShowVideo(nullptr, letterbox, panScan);
    }
    m_still.SetStillTime(int(track->GetStillTime()));
}

// The bound track only serves as a check that the page is in use; the loop writes the chosen pair
// to each track of the project that differs from it.
void CWndInspTrackGen::OnModeChosen()
{
    const int item = m_modes.GetCurSel();
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    // The range check guards the index into kModes, since no selection gives -1.
    if (!m_track || item < 0 || item > 2 || !project)
        return;
    bool changed = false;
    // There is no step expression because GetNext moves pos on, also for the objects skipped by
    // continue.
    for (POSITION pos = project->GetFirstTrackPosition(); pos;) {
        auto* track = dynamic_cast<CDvdTrack*>(project->GetNext(CDvdProject::TYPE_TRACK, pos));
        if (!track)
            continue;
        BOOL letterbox = FALSE, panScan = FALSE;
        track->GetWideDisplayModes(letterbox, panScan);
        // Tracks that already have the pair are left alone, so choosing a mode that is set
        // everywhere reports no change.
        if ((letterbox ? TRUE : FALSE) == kModes[item][0] && (panScan ? TRUE : FALSE) == kModes[item][1])
            continue;
        track->SetWideDisplayModes(kModes[item][0], kModes[item][1]);
        changed = true;
    }
    // One report covers the whole batch, however many tracks were changed.
    if (changed)
        PostChange();
}

LRESULT CWndInspTrackGen::OnStillTime(WPARAM value, LPARAM)
{
    // An equal value ends here, so a report that merely echoes what SetTrack put into the control
    // does not count as an edit.
    if (!m_track || LONG(value) == m_track->GetStillTime())
        return 0;
    m_track->SetStillTime(LONG(value));
    PostChange();
    return 0;
}

void CWndInspTrackGen::PostChange()
{
    ReportPageChange(*this, m_reportMessage, ChangeHint::TRACK_CHANGED, 0);
}

LRESULT CWndInspTrackGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    // Relies on the label ids being consecutive. All six labels get the same width, which lines up
    // the value fields beside them.
    if (request && request->kind == LayoutRequest::kSizeQuery && id >= int(ID_MODES_LABEL) &&
        id <= int(ID_STILL_LABEL)) {
        // Negative means not measured yet. The widest caption is measured on the first query and
        // kept, so a widest text of 70 pixels makes each label 74 wide.
        if (m_labelWidth < 0) {
            m_labelWidth = 0;
            for (CExtLabel& label : m_labels)
                if (label.m_hWnd)
                    m_labelWidth = std::max<int>(m_labelWidth, GetWindowTextExtent(&label).cx);
        }
        return AnswerSize(request, m_labelWidth + 4, id == int(ID_STILL_LABEL) ? 40 : 20);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspTrackGen::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

// ---- Pane --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspTrack, CWndInspCommon_TargetTab)

CWndInspTrack::CWndInspTrack()
    : CWndInspCommon_TargetTab(ChangeHint::TRACK_RENAMED, ChangeHint::TRACK_CHANGED, kKind, kTitleText, kUpdateMask,
                               nullptr),
      m_remote(CWndInspCommon_Remote::KeyTable()),
      m_generalScroll(0, 0, CGlobal::Instance().GetColor(0)),
      m_remoteScroll(0, 0, CGlobal::Instance().GetColor(0))
{
}

int CWndInspTrack::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTgtTab::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    // Without this the page would report under its default WM_USER instead of the message the pane
    // forwards.
    m_general.SetReportMessage(WM_FORWARD_CHANGE);
    if (!m_generalScroll.Create(WS_CHILD | WS_VISIBLE, this, UINT(-1), WM_FORWARD_CHANGE) ||
        !m_general.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, UINT(-1)))
        return -1;
    m_generalScroll.SetContentSize(195, 210, 230, 300);
    m_generalScroll.SetChild(&m_general);
    AddPage(&m_generalScroll, kGeneralTab);

    if (!m_remoteScroll.Create(WS_CHILD | WS_VISIBLE, this, UINT(-1), WM_FORWARD_CHANGE) ||
        !m_remote.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WM_FORWARD_CHANGE))
        return -1;
    m_remoteScroll.SetContentSize(195, 210, 230, 300);
    m_remoteScroll.SetChild(&m_remote);
    AddPage(&m_remoteScroll, kRemoteTab);

    if (!m_uop.Create(WS_CHILD | WS_VISIBLE, empty, this, UINT(-1)))
        return -1;
    m_uop.SetReport(ChangeHint::TRACK_CHANGED, 0);
    AddPage(&m_uop, kUopTab);
    // The page sends its report to GetOwner, which falls back to the parent when no owner is set.
    // Naming the pane keeps the report coming here whatever parent the page has after AddPage.
    m_uop.SetOwner(this);
    return 0;
}

void CWndInspTrack::Unbind()
{
    // The pages hold plain pointers to the track or its parts and own none of them, so each has to
    // let go before the track can disappear.
    CWndInspCommon_TargetTab::Unbind();
    m_general.SetTrack(nullptr);
    m_uop.SetObject(nullptr);
    m_remote.SetRemote(nullptr);
}

void CWndInspTrack::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTgtTab::Update(hint, parameter);
    auto* track = GetCurrentAs<CDvdTrack>();
    // Without a current track the pages are left as they are; clearing them is the work of Unbind.
    if (!track)
        return;
    m_general.SetTrack(track);
    m_uop.SetObject(track);
    m_remote.SetRemote(&track->GetRemoteCtrl());
}

LRESULT CWndInspTrack::OnTargetPicked(WPARAM target, LPARAM controlId)
{
    const LRESULT result = CWndInspCommon_NameTgtTab::OnTargetPicked(target, controlId);
    // Read again after the base class has handled the pick, so the general page shows the track as
    // it is now. SetTrack accepts null if there is none.
    m_general.SetTrack(GetCurrentAs<CDvdTrack>());
    return result;
}
