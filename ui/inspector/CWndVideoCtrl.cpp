/*
 * Keeps a bound CVisualMotion, the controls and the rendered preview in step. SetValue takes the
 * preview size from the video, Refresh reads its frame count and rate, and ShowRange fills the
 * controls. Slider scrolling, marker messages, Enter in a time edit and clicks on the range box
 * then update the description, render a frame where the view moves and tell the parent. Frame
 * numbers are the common unit; the time edits are converted to and from them.
 */
#include "ui/inspector/CWndVideoCtrl.h"

#include "assets/filters/CFilterResizeStretch.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CVisualSource.h"
#include "platform/imaging/PLTextException.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>
#include <cmath>

using namespace insplayout;

namespace {

constexpr UINT kLabelTexts[3] = {197, 151, 165};
constexpr UINT kRangeText = 169;
constexpr COLORREF kStartMarker = 0x00FF00;
constexpr COLORREF kEndMarker = 0x0000FF;

// The position edit sits above the slider in a nested column beside the range box. The table is
// static because its address goes to the base class.
const ExtLayoutEntry* VideoTable()
{
    using W = CWndVideoCtrl;
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        H(kNat), Nat(W::ID_RANGE), Gap(4), V(kRest), Rest(W::ID_POSITION), Gap(4), Nat(W::ID_SLIDER), End(), End(),
        Gap(10),
        H(kNat), Nat(W::ID_START_LABEL), Gap(4), Rest(W::ID_START), End(),
        Gap(10),
        H(kNat), Nat(W::ID_END_LABEL), Gap(4), Rest(W::ID_END), End(),
        Gap(10),
        H(kNat), Nat(W::ID_LENGTH_LABEL), Gap(4), Rest(W::ID_LENGTH), End(),
        End(),
        Stop(),
    };
    return table;
}

/// The picture every panel decodes into, kept for the program's life.
PLBmp& SharedFrame()
{
    // Built on first use and shared between panels, so its pixels last just until another
    // RenderFrame; RenderFrame therefore copies what it needs into m_image.
    static PLBmp frame;
    return frame;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndVideoCtrl, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndVideoCtrl, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_HSCROLL()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(4104, OnRangeClicked)
END_MESSAGE_MAP()

CWndVideoCtrl::CWndVideoCtrl() : CExtLayoutWnd(VideoTable()) {}

BOOL CWndVideoCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"Video Controls", style, rect, parent, id);
}

// Children start with empty rectangles, since the layout places them later. Refresh comes last
// because it touches them, and it shows a description that was bound before the window existed.
int CWndVideoCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    for (int i = 0; i < 3; ++i) {
        const DWORD visible = i == 2 ? 0 : WS_VISIBLE;
        if (!m_labels[i].Create(CResString(kLabelTexts[i]), WS_CHILD | visible | kSsCenterImage, empty, this,
                                ID_START_LABEL + UINT(i)))
            return -1;
        m_labels[i].SetFont(bold);
    }
    for (int i = 0; i < 4; ++i) {
        const DWORD visible = i == 3 ? 0 : WS_VISIBLE;
        if (!m_times[i].Create(WS_CHILD | visible | WS_BORDER | ES_CENTER, empty, this, ID_POSITION + UINT(i)))
            return -1;
        m_times[i].Set24HourFormat(true);
        m_times[i].SetFrameRate(25);
    }
    if (!m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, empty, this, ID_SLIDER, WM_MARKER_DRAG, WM_MARKER_RELEASE))
        return -1;
    m_slider.SetRange(0, 100);
    m_slider.SetMarkerColors(kStartMarker, kEndMarker);
    if (!m_range.Create(CResString(kRangeText), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | kBsFlat, empty,
                        this, ID_RANGE))
        return -1;
    Refresh();
    return 0;
}

// Looked up afresh on each call; null when nothing is bound or the description's interface is not
// an MPEG video.
CMpegVideo* CWndVideoCtrl::Video() const
{
    return m_motion ? dynamic_cast<CMpegVideo*>(m_motion->GetInterface()) : nullptr;
}

// The time edits count whole frames per second: 29.97 gives 30. The floor of 1 keeps ShowFrames
// from dividing by zero while m_rate is 0.
int CWndVideoCtrl::Fps() const
{
    return std::max(1, int(std::lround(m_rate)));
}

void CWndVideoCtrl::SetValue(CVisualMotion* motion)
{
    m_motion = motion;
    // A description whose video cannot be reached counts as none.
    if (m_motion && !Video())
        m_motion = nullptr;
    if (CMpegVideo* video = Video()) {
        int width = 0;
        int height = 0;
        video->GetSize(width, height);
        m_previewWidth = width;
        // The height follows the display shape, not the stored one: a width of 720 gives 405 for
        // wide video and 540 otherwise.
        m_previewHeight = video->IsWide() ? width * 9 / 16 : width * 3 / 4;
    }
    Refresh();
}

// At 25 frames a second 00:01:02:05 is 62 * 25 + 5 = 1555; the added 0.5 rounds to the nearest
// frame when the rate is fractional.
int CWndVideoCtrl::EditFrames(int index) const
{
    const CCtrlEditTime& edit = m_times[index];
    const double seconds = edit.GetHour() * 3600.0 + edit.GetMinute() * 60.0 + edit.GetSecond();
    return int(seconds * m_rate + edit.GetFrame() + 0.5);
}

// Splits by whole frames per second: 1555 at 25 gives 62 seconds and 5 frames, shown as
// 00:01:02:05. Negative counts show as zero, and hours wrap at 24.
void CWndVideoCtrl::ShowFrames(int index, int frames)
{
    const int fps = Fps();
    frames = std::max(frames, 0);
    const int seconds = frames / fps;
    m_times[index].SetTime(seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, frames % fps);
}

// Does nothing before the window exists. Without a video the count and rate drop to zero and the
// controls are disabled, though the edits keep their text.
void CWndVideoCtrl::Refresh()
{
    if (!m_hWnd)
        return;
    CMpegVideo* video = Video();
    if (!video) {
        m_frameCount = 0;
        m_rate = 0.0;
        for (CCtrlEditTime& edit : m_times)
            edit.EnableWindow(FALSE);
        m_slider.EnableWindow(FALSE);
        m_range.EnableWindow(FALSE);
        m_slider.EnableRangeMarkers(FALSE);
        return;
    }
    int code = 0;
    m_frameCount = std::max(0, video->GetFrameCount(code));
    m_rate = video->GetPlaybackFrameRate(code);
    m_slider.SetRange(0, m_frameCount, TRUE);
    for (CCtrlEditTime& edit : m_times)
        edit.SetFrameRate(Fps());
    m_times[0].EnableWindow(TRUE);
    m_slider.EnableWindow(TRUE);
    m_range.EnableWindow(TRUE);
    ShowRange(m_motion->m_bMotion != FALSE);
}

// Needs a bound description, and m_frameCount and m_rate already set by Refresh. It changes the
// controls and the preview, not the description.
void CWndVideoCtrl::ShowRange(bool on)
{
    int length = 0;
    if (on) {
        const int start = int(m_motion->m_nStartFrame);
        // An end frame below 1 stands for the end of the video: with 250 frames, 0 becomes 250.
        const int end = m_motion->m_nEndFrame < 1 ? m_frameCount : int(m_motion->m_nEndFrame);
        ShowFrames(1, start);
        ShowFrames(2, end);
        m_slider.EnableRangeMarkers(TRUE);
        m_slider.SetRangeMarkers(start, end);
        ShowFrames(0, 0);
        m_slider.SetPos(0);
        RenderFrame(0);
        // A stored duration in seconds wins over the span: 4.0 at 25 frames a second gives 100
        // frames, whatever start and end say.
        length = m_motion->m_dDuration > 0.0 ? int(std::lround(m_motion->m_dDuration * m_rate)) : end - start;
        m_range.SetCheck(BST_CHECKED);
    } else {
        m_slider.EnableRangeMarkers(FALSE);
        ShowFrames(1, 0);
        ShowFrames(2, m_frameCount);
        int position = int(m_motion->m_nPosterFrame);
        if (position >= m_frameCount || position < 0)
            position = 0;
        ShowFrames(0, position);
        m_slider.SetPos(position);
        RenderFrame(position);
        length = m_frameCount;
        m_range.SetCheck(BST_UNCHECKED);
    }
    ShowFrames(3, length);
    for (int i = 1; i < 4; ++i)
        m_times[i].EnableWindow(on ? TRUE : FALSE);
}

// Decodes into the shared picture, then stretches a copy to the preview size. On a failure it
// returns without WM_PREVIEW, so the parent hears just of frames that are ready.
void CWndVideoCtrl::RenderFrame(int frame)
{
    CMpegVideo* video = Video();
    if (!video || m_previewWidth < 1 || m_previewHeight < 1)
        return;
    PLBmp& shared = SharedFrame();
    if (video->DecodeFrame(frame, shared) != 0 || shared.IsEmpty())
        return;
    try {
        m_image.CreateFilteredCopy(shared, CFilterResizeStretch(m_previewWidth, m_previewHeight));
    } catch (const PLTextException&) {
        return;
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_PREVIEW, WPARAM(GetDlgCtrlID()), 0);
}

void CWndVideoCtrl::SendChanged(bool dragging)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CHANGED, WPARAM(GetDlgCtrlID()), dragging ? 1 : 0);
}

// With the range on, the slider just browses the preview; with it off, its position becomes the
// poster frame. Until the gesture ends the change is announced as dragging.
void CWndVideoCtrl::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    if (!m_motion || reinterpret_cast<CWnd*>(bar) != &m_slider)
        return;
    const int position = m_slider.GetPos();
    RenderFrame(position);
    ShowFrames(0, position);
    if (m_motion->m_bMotion)
        return;
    m_motion->m_nPosterFrame = position;
    SendChanged(!CCtrlSlider::IsGestureEnd(code));
}

// In which, 1 means the start marker and 2 the end marker; with 3 both take the same frame. The
// position, slider and preview follow the marker.
void CWndVideoCtrl::MarkerMoved(WPARAM which, LPARAM frame, bool dragging)
{
    if (!m_motion)
        return;
    if (which & 1) {
        ShowFrames(1, int(frame));
        m_motion->m_nStartFrame = LONG(frame);
    }
    if (which & 2) {
        ShowFrames(2, int(frame));
        m_motion->m_nEndFrame = LONG(frame);
    }
    ShowFrames(0, int(frame));
    m_slider.SetPos(int(frame));
    RenderFrame(int(frame));
    SendChanged(dragging);
}

LRESULT CWndVideoCtrl::OnMarkerDrag(WPARAM which, LPARAM frame)
{
    MarkerMoved(which, frame, true);
    return 0;
}

LRESULT CWndVideoCtrl::OnMarkerRelease(WPARAM which, LPARAM frame)
{
    MarkerMoved(which, frame, false);
    return 0;
}

// lParam is the edit's control id. The length edit, index 3, is turned away along with unrelated
// ids.
LRESULT CWndVideoCtrl::OnEditEnter(WPARAM, LPARAM id)
{
    const int index = int(id) - int(ID_POSITION);
    if (!m_motion || index < 0 || index > 2)
        return 0;
    const int frames = EditFrames(index);
    ShowFrames(0, frames);
    m_slider.SetPos(frames);
    RenderFrame(frames);
    if (index == 0 && !m_motion->m_bMotion)
        m_motion->m_nPosterFrame = frames;
    if (index == 1) {
        m_slider.SetRangeMarkers(frames, -1);
        m_motion->m_nStartFrame = frames;
    }
    if (index == 2) {
        m_slider.SetRangeMarkers(-1, frames);
        m_motion->m_nEndFrame = frames;
    }
    SendChanged(false);
    return 0;
}

// The message map binds this by number: 4104 is ID_RANGE. The flag is stored before ShowRange,
// whose WM_PREVIEW reaches the parent while this still runs.
void CWndVideoCtrl::OnRangeClicked()
{
    if (!m_motion)
        return;
    const bool on = m_range.GetCheck() == BST_CHECKED;
    m_motion->m_bMotion = on ? TRUE : FALSE;
    ShowRange(on);
    SendChanged(false);
}

LRESULT CWndVideoCtrl::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    if (id >= int(ID_START_LABEL) && id <= int(ID_LENGTH_LABEL)) {
        // Measured on the first query and kept. The widest label sets the width for the others
        // too, so the edits beside them line up.
        if (m_labelWidth < 0) {
            m_labelWidth = 0;
            for (CExtLabel& label : m_labels)
                if (label.m_hWnd)
                    m_labelWidth = std::max<int>(m_labelWidth, GetWindowTextExtent(&label).cx);
        }
        return AnswerSize(request, m_labelWidth, 20);
    }
    if (id == int(ID_POSITION))
        return AnswerSize(request, m_times[0].m_hWnd ? int(GetWindowTextExtent(&m_times[0]).cx) : 0, 20);
    if (id == int(ID_SLIDER))
        return AnswerSize(request, -1, 16);
    if (id == int(ID_RANGE))
        return AnswerSize(request, (m_range.m_hWnd ? int(GetWindowTextExtent(&m_range).cx) : 0) + 20, 20);
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndVideoCtrl::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

// The marker messages have the same numbers as WM_PREVIEW and WM_CHANGED, but they come in from
// the slider while those go out to the parent.
LRESULT CWndVideoCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MARKER_DRAG)
        return OnMarkerDrag(wParam, lParam);
    if (message == WM_MARKER_RELEASE)
        return OnMarkerRelease(wParam, lParam);
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}
