/*
 * Shows a play list's facts in the inspector: a general page with the running time and the entry
 * count, inside a pane that also carries the name and end target. The pane's Update runs the
 * shared update first, then hands the current play list to the page, which sums the track
 * durations through PlayListSeconds and writes both fields. Nothing is written back to the list.
 * Unbind passes null, so that the page drops its pointer and shows zeros.
 */
#include "ui/inspector/CWndInspPlayls.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>
#include <climits>

using namespace insplayout;

namespace {

constexpr UINT kTitleText = 186;
constexpr int kUpdateMask = ChangeHint::PLAYLIST_EDITS;
constexpr UINT kGeneralTab = 159;
constexpr UINT kTimeText = 165;
constexpr UINT kCountText = 314;

using G = CWndInspPlaylsGen;

// The page's constructor is handed the address of this table, so it is static and outlives the
// call.
const ExtLayoutEntry* GeneralTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        Gap(-5),
        H(kNat), Nat(G::ID_TIME_LABEL), Gap(10), Rest(G::ID_TIME), End(),
        Gap(-15),
        H(kNat), Nat(G::ID_COUNT_LABEL), Gap(10), Rest(G::ID_COUNT), End(),
        End(),
        Stop(),
    };
    return table;
}

// Measured once and kept for the life of the program.
int g_labelWidth = -1;

}  // namespace

int PlayListSeconds(const CDvdPlayList& list, const std::function<double(const CDvdTrack&)>& duration)
{
    double sum = 0.0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        if (const auto* track = dynamic_cast<const CDvdTrack*>(list.GetNext(pos)))
            sum += duration(*track);
    }
    // Written as a negated test so that a sum that is not a number also gives 0, as an empty list
    // or one without tracks does.
    if (!(sum > 0.0))
        return 0;
    // Adding a half before the cast rounds to the nearest second: 61.2 + 58.4 = 119.6 becomes
    // 120.1 and gives 120. The cap keeps the cast within int for huge sums.
    return int(std::min(sum + 0.5, double(INT_MAX)));
}

// ---- General page ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWndInspPlaylsGen, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWndInspPlaylsGen::CWndInspPlaylsGen() : CExtLayoutWnd(GeneralTable()) {}

BOOL CWndInspPlaylsGen::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspPlaylsGen", style, rect, parent, id);
}

int CWndInspPlaylsGen::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CGlobal& global = CGlobal::Instance();
    if (!m_timeLabel.Create(CResString(kTimeText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this, ID_TIME_LABEL) ||
        !m_countLabel.Create(CResString(kCountText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                             ID_COUNT_LABEL))
        return -1;
    m_timeLabel.SetFont(global.GetFont(1, 9, true, false));
    m_countLabel.SetFont(global.GetFont(1, 9, true, false));
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_CENTER;
    m_time.Set24HourFormat(true);
    m_time.ShowSeconds(true);
    m_time.SetFrameRate(0);
    if (!m_time.Create(field, empty, this, ID_TIME) || !m_count.Create(field, empty, this, ID_COUNT))
        return -1;
    m_time.SetFont(global.GetFont(1, 9, false, false));
    m_count.SetFont(global.GetFont(1, 9, false, false));
    ShowFacts(0, 0);
    return 0;
}

void CWndInspPlaylsGen::ShowFacts(int seconds, int entries)
{
    if (!m_hWnd)
        return;
    // Splits the seconds into hours, minutes and seconds: 3725 gives 1, 62 % 60 = 2 and 5, shown
    // as 1:02:05. The frame part stays 0.
    m_time.SetTime(seconds / 3600, (seconds / 60) % 60, seconds % 60, 0);
    m_count.SetIntValue(entries);
}

void CWndInspPlaylsGen::SetPlayList(CDvdPlayList* list)
{
    m_list = list;
    if (!list) {
        ShowFacts(0, 0);
        return;
    }
    const int seconds = PlayListSeconds(*list, [](const CDvdTrack& track) { return track.GetVideoDuration(); });
    ShowFacts(seconds, int(std::min<INT_PTR>(list->GetCount(), INT_MAX)));
}

LRESULT CWndInspPlaylsGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery &&
        (id == int(ID_TIME_LABEL) || id == int(ID_COUNT_LABEL))) {
        // Both labels answer with the width of the time label, so the two fields start at the same
        // x. Before that label has a window nothing is stored, the answer is 0 and the next query
        // tries again.
        if (g_labelWidth < 0 && m_timeLabel.m_hWnd)
            g_labelWidth = int(GetWindowTextExtent(&m_timeLabel).cx);
        return AnswerSize(request, std::max(g_labelWidth, 0), 20);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspPlaylsGen::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    if (ctlType == kInspCtlColorEdit && dc) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->SetBkColor(CGlobal::Instance().GetColor(0));
        return CGlobal::Instance().GetBkBrush();
    }
    return nullptr;
}

// ---- Pane --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspPlayls, CWndInspCommon_TargetTab)

CWndInspPlayls::CWndInspPlayls()
    : CWndInspCommon_TargetTab(ChangeHint::PLAYLIST_RENAMED, ChangeHint::PLAYLIST_CHANGED, kKind, kTitleText,
                               kUpdateMask, nullptr)
{
}

int CWndInspPlayls::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTgtTab::OnCreate(cs) == -1)
        return -1;
    if (!m_general.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, this, UINT(-1)))
        return -1;
    AddPage(&m_general, kGeneralTab);
    return 0;
}

void CWndInspPlayls::Unbind()
{
    // After the shared part has let go, the page must drop its list too, because it keeps a plain
    // pointer that it does not own.
    CWndInspCommon_TargetTab::Unbind();
    m_general.SetPlayList(nullptr);
}

void CWndInspPlayls::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTgtTab::Update(hint, parameter);
    // A current object of another kind leaves the page as it was; clearing it is the work of
    // Unbind.
    if (auto* list = GetCurrentAs<CDvdPlayList>())
        m_general.SetPlayList(list);
}
