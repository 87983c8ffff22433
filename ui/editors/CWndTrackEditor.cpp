/*
 * Coordinates the windows that show one track: their reports arrive as window messages, project
 * changes arrive as hints, and both end in the preview, the scale and the rows being given the
 * track or repainted. Horizontal position lives in m_scrollPos, and ScrollTo moves the scroll bar,
 * the scale and the rows together, whoever asks for the move. Frames travel two ways through
 * UpdateTime: playback ticks read the preview and move the cursor, while marker moves seek the
 * preview. A non-zero m_timerId means playback is being followed, and ticks that arrive after it
 * is cleared are dropped. LayOut places the children and sets the scroll range, so it runs after a
 * change of size, view or remembered preview height.
 */
#include "ui/editors/CWndTrackEditor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/msg/MMTimer.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/editors/CTimeLineStreams.h"

#include <algorithm>
#include <cmath>
#include <utility>

IMPLEMENT_DYNAMIC(CWndTrackEditor, CWndProjObjEditor)

BEGIN_MESSAGE_MAP(CWndTrackEditor, CWndProjObjEditor)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_TIMER()
    ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
    ON_MESSAGE(TrackEditorMsg::WM_ITEMS_CHANGED, OnItemsChanged)
    ON_MESSAGE(TrackEditorMsg::WM_LANGUAGE_CHANGED, OnLanguageChanged)
    ON_MESSAGE(TrackEditorMsg::WM_MARKS_CHANGED, OnMarksChanged)
    ON_MESSAGE(TrackEditorMsg::WM_MARKER_MOVED, OnMarkerMoved)
    ON_MESSAGE(TrackEditorMsg::WM_PLAY_STATE, OnPlayState)
    ON_MESSAGE(TrackEditorMsg::WM_ZOOM, OnZoom)
    ON_MESSAGE(TrackEditorMsg::WM_REFITTED, OnRefit)
    ON_MESSAGE(TrackEditorMsg::WM_VIEW_SWITCH, OnViewSwitch)
    ON_MESSAGE(TrackEditorMsg::WM_DRAG_STATE, OnDragState)
    ON_MESSAGE(TrackEditorMsg::WM_MAKE_VISIBLE, OnMakeVisible)
    ON_MESSAGE(TrackEditorMsg::WM_AUDIO_HEAD_SELECTED, OnAudioHead)
    ON_MESSAGE(TrackEditorMsg::WM_SUBPIC_HEAD_SELECTED, OnSubpicHead)
    ON_MESSAGE(TrackEditorMsg::WM_VIEW_QUERY, OnViewQuery)
    ON_MESSAGE(CWndTrackEditor::WM_PLAYBACK_TICK, OnPlaybackTick)
END_MESSAGE_MAP()

namespace {

// V 8,8:rest [ 4096:22 ; 4100:nat ; 4097:4 ; V:rest [ H:nat [ 4101:180 ; 4102:nat ] ; H:nat [ 4103:nat ] ;
//   4098:4 ; V:rest [ 4104:nat ; 4099:4 ; 4105:nat ] ] ; H:nat [ 4106:180 ; 4107:rest ] ]
const ExtLayoutEntry kLayout[] = {
    {0x13, 0, MAKELONG(8, 8)},
    {1, 4096, 22},
    {4, 4100, 0},
    {1, 4097, 4},
    {0x13, 0, 0},
    {0x24, 0, 0},
    {1, 4101, 180},
    {4, 4102, 0},
    {240, 0, 0},
    {0x24, 0, 0},
    {4, 4103, 0},
    {240, 0, 0},
    {1, 4098, 4},
    {0x13, 0, 0},
    {4, 4104, 0},
    {1, 4099, 4},
    {4, 4105, 0},
    {240, 0, 0},
    {240, 0, 0},
    {0x24, 0, 0},
    {1, 4106, 180},
    {3, 4107, 0},
    {240, 0, 0},
    {240, 0, 0},
    {0, 0, 0},
};

// LayOut works from these constants, while 8, 22 and 4 also stand in kLayout for the manager the
// sizers use, so a change to one belongs in the other too.
constexpr int kMargin = 8;
constexpr int kHeaderHeight = 22;
constexpr int kSizer = 4;
constexpr int kScaleHeight = 40;
constexpr int kRow = CTimeLineBar::kRowHeight;
// Upper limit in pixels for the quarter share that LayOut gives the audio rows, and reserves for
// the subpicture rows, in the expanded view.
constexpr int kExpandedRows = 384;
// The least height of the preview in a short editor: one timeline row's.
constexpr int kPreviewLeast = kRow;

}  // namespace

CWndTrackEditor::CWndTrackEditor() : m_layout(kLayout)
{
    // Picks the finest timer period the device offers, but at least 1 ms and at most the device's
    // maximum. If the query fails, m_resolution stays 0 and StartTimer asks again.
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR)
        m_resolution = std::max(caps.wPeriodMin, 1u) < caps.wPeriodMax ? std::max(caps.wPeriodMin, 1u) : caps.wPeriodMax;
}

// The window is destroyed here, while this class is still whole, so that WM_DESTROY still reaches
// its OnDestroy and the child window members still exist. Left to a base destructor, the message
// map in force would no longer be this one.
CWndTrackEditor::~CWndTrackEditor()
{
    StopTimer();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndTrackEditor::Create(DWORD style, CWnd* parent)
{
    return CWndProjObjEditor::Create(kToolBar, kComboId, kNewId, kDeleteId, kDuplicateId, style, parent);
}

void CWndTrackEditor::GetPlaceholderText(CString& text, int mode)
{
    switch (mode) {
    case 0:
        text = CResString(208);
        break;
    case 1:
        text = CResString(712);
        break;
    case 2:
        text = CResString(713);
        break;
    default:
        text.Empty();
        break;
    }
}

int CWndTrackEditor::OnCreate(LPCREATESTRUCT cs)
{
    // The base runs first because the header used below is its own. A -1 from here or from a
    // failed scale or row creation makes the window creation fail.
    if (CWndProjObjEditor::OnCreate(cs) == -1)
        return -1;
    // A missing menu resource only costs the button; the editor is still created. The button drops
    // the first popup of the menu, or the menu itself when it has no popup.
    if (m_trackMenu.LoadMenu(kTrackMenu)) {
        m_header.SetButtonMenu(kTrackButton, m_trackMenu.GetSubMenu(0) ? m_trackMenu.GetSubMenu(0) : &m_trackMenu);
        // Its command's text is its label, as on the menu editor's button.
        m_header.SetButtonTextMode(kTrackButton, 1);
        m_header.AddButton(kTrackButton);
    }
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // The scale comes before the rows and the time display because each of them is created with a
    // pointer to it.
    if (!m_scale.Create(child, this, ID_SCALE, TrackEditorMsg::WM_MARKER_MOVED, TrackEditorMsg::WM_MARKS_CHANGED,
                        TrackEditorMsg::WM_REFITTED, TrackEditorMsg::WM_DRAG_STATE, TrackEditorMsg::WM_MAKE_VISIBLE))
        return -1;
    // Adding 0.5 before truncating rounds to the nearest whole frame: a rate of 25 gives 45000 and
    // 29.97 gives 53946. The second argument is frames per tick, the same power of two that OnZoom
    // sets, so zoom 0 starts at 1.
    m_scale.SetScale(int(std::trunc(CDvdTrack::GetDefaultFrameRate() * 1800 + 0.5)), 1 << m_zoom, 10);
    CTimeLineRowMessages messages;
    messages.trackCreated = WM_OBJ_ADDED;
    messages.trackChanged = WM_OBJ_CHANGED;
    messages.languageChanged = TrackEditorMsg::WM_LANGUAGE_CHANGED;
    messages.dragState = TrackEditorMsg::WM_DRAG_STATE;
    messages.viewQuery = TrackEditorMsg::WM_VIEW_QUERY;
    const RECT none{0, 0, 0, 0};
    if (!m_videoRows.Create(CTimeLineVideo::Factory(), 1, &m_scale, TRUE, FALSE, this, none, ID_VIDEO_ROWS, messages,
                            0, child))
        return -1;
    const DWORD scroll = m_expanded ? WS_VSCROLL : 0;
    if (!m_audioRows.Create(CTimeLineAudio::Factory(), 8, &m_scale, TRUE, TRUE, this, none, ID_AUDIO_ROWS, messages,
                            TrackEditorMsg::WM_AUDIO_HEAD_SELECTED, child | scroll))
        return -1;
    // Filled in only now, so that of the three row groups only the subpicture rows are created
    // with this message.
    messages.itemsChanged = TrackEditorMsg::WM_ITEMS_CHANGED;
    if (!m_subpicRows.Create(CTimeLineSubpic::Factory(), 8, &m_scale, TRUE, TRUE, this, none, ID_SUBPIC_ROWS,
                             messages, TrackEditorMsg::WM_SUBPIC_HEAD_SELECTED, child | scroll))
        return -1;
    m_videoRows.SetCaption(CResString(213));
    m_audioRows.SetCaption(CResString(136));
    m_subpicRows.SetCaption(CResString(199));
    m_audioRows.ShowScrollBar(m_expanded, TRUE);
    m_subpicRows.ShowScrollBar(m_expanded, TRUE);
    const UINT sizerIds[3] = {ID_SIZER_PREVIEW, ID_SIZER_ROWS, ID_SIZER_SUBPIC};
    // The sizers share m_layout, and their drags come back to the editor as resize requests in
    // OnLayoutMgr.
    for (int i = 0; i < 3; ++i)
        m_sizers[i].Create(child, this, &m_layout, sizerIds[i], i == 1, none);
    m_zoomWnd.Create(child, none, this, ID_ZOOM, TrackEditorMsg::WM_ZOOM);
    m_time.Create(&m_scale, child, RECT{0, 0, kHeadColumn, kScaleHeight}, this, TrackEditorMsg::WM_VIEW_SWITCH,
                  ID_TIME);
    m_aspect.Create(child, this, ID_ASPECT);
    m_aspect.SetAspect(4, 3);
    // The preview sits inside m_aspect, which keeps its shape, so the editor is made its owner
    // explicitly; the editor is the one that handles WM_PLAY_STATE.
    m_preview.Create(none, child, &m_aspect, 0, TrackEditorMsg::WM_PLAY_STATE);
    m_preview.SetOwner(this);
    m_aspect.SetChild(&m_preview);
    m_hscroll.Create(child | SBS_HORZ, none, this, ID_HSCROLL);
    return 0;
}

void CWndTrackEditor::OnDestroy()
{
    // The playback timer goes first: its callback must never reach a
    // window that is being taken down.
    StopTimer();
    KillTimer(kAutoScrollTimer);
    CWndProjObjEditor::OnDestroy();
}

// ---- Layout ----------------------------------------------------------------------------------------------------

int CWndTrackEditor::VideoWidth() const
{
    // The first video bar is the viewport against which scrolling is measured. Before that bar has
    // a window the width is 0, so callers must cope with an empty view.
    CTimeLineBar* bar = m_videoRows.GetBar(0);
    if (!bar || !bar->m_hWnd)
        return 0;
    CRect client;
    bar->GetClientRect(&client);
    return client.Width();
}

// Stacks the children from top to bottom with y as the running edge, then refits the scroll bar to
// the new width. Heights are shared out first, with the preview taking what the timeline leaves,
// because every later position depends on the preview's height.
void CWndTrackEditor::LayOut()
{
    CRect client;
    GetClientRect(&client);
    const int cx = client.Width();
    const int cy = client.Height();
    const int left = kMargin;
    const int width = std::max(cx - 2 * kMargin, 0);
    int y = kMargin;
    m_header.MoveWindow(left, y, width, kHeaderHeight);
    y += kHeaderHeight;
    const int bottomRow = GetSystemMetrics(SM_CYHSCROLL);
    // Top edge of the zoom and scroll bar line. It is never above y, so the available height
    // cannot turn negative in a very low window.
    const int bottom = std::max(cy - kMargin - bottomRow, y);
    const int available = bottom - y;
    // In the expanded view each group is reserved a quarter of the height, between one row and the
    // limit: 2000 available pixels give 500, cut to 384. The compact view reserves exactly one
    // row.
    const int rowsHeight = m_expanded ? std::clamp(available / 4, kRow, kExpandedRows) : kRow;
    const int timeline = kScaleHeight + kRow + kSizer + rowsHeight + kSizer + rowsHeight;
    // What remains after the scale, the three row groups and their sizers. In a low window this is
    // negative until the lower limit below is applied.
    int preview = available - kSizer - timeline;
    const auto remembered = m_sizes.find(ID_ASPECT);
    // A dragged height can only make the preview smaller than the free space, so it cannot push
    // the timeline out of the window. Without one, the expanded view stops the preview at half the
    // available height.
    if (remembered != m_sizes.end())
        preview = std::min(preview, remembered->second);
    else if (m_expanded)
        preview = std::min(preview, available / 2);
    // Short of room (a small main window with the job list shown) the
    // preview still keeps its least height out of what the scale and the
    // video row leave: the audio and subpicture rows below give up theirs.
    const int spare = std::max(available - kSizer - kScaleHeight - kRow - kSizer, 0);
    // Since spare is at least 0, this also lifts a negative remainder to a height that MoveWindow
    // can use.
    preview = std::max(preview, std::min(kPreviewLeast, spare));
    m_aspect.MoveWindow(left, y, width, preview);
    y += preview;
    m_sizers[0].MoveWindow(left, y, width, kSizer);
    y += kSizer;
    // The scale's width leaves room for the rows' scroll bar in the expanded view.
    const int scroll = m_expanded ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    m_time.MoveWindow(left, y, kHeadColumn, kScaleHeight);
    m_scale.MoveWindow(left + kHeadColumn, y, std::max(width - kHeadColumn - scroll, 0), kScaleHeight);
    y += kScaleHeight;
    m_videoRows.MoveWindow(left, y, std::max(width - scroll, 0), kRow);
    y += kRow;
    m_sizers[1].MoveWindow(left, y, width, kSizer);
    y += kSizer;
    const int rest = std::max(bottom - y - kSizer, 0);
    // With ample room the audio rows get rowsHeight and the subpicture rows the remainder. When
    // room is short the audio rows are served first: if rest is one and a half rows, audio keeps a
    // full row and the subpictures get half. A rest of a single pixel halves to 0, so it goes to
    // audio whole.
    const int audio = std::min(rowsHeight, rest / 2 > 0 ? std::max(rest / 2, std::min(rest, kRow)) : rest);
    m_audioRows.MoveWindow(left, y, width, audio);
    y += audio;
    // With no room left for the rows, no sizer between them reaches into
    // the scroll bar.
    const int lastSizer = std::clamp(bottom - y, 0, kSizer);
    m_sizers[2].MoveWindow(left, y, width, lastSizer);
    y += lastSizer;
    m_subpicRows.MoveWindow(left, y, width, std::max(bottom - y, 0));
    m_zoomWnd.MoveWindow(left, bottom, kHeadColumn, bottomRow);
    m_hscroll.MoveWindow(left + kHeadColumn, bottom, std::max(width - kHeadColumn, 0), bottomRow);
    m_audioRows.ShowScrollBar(m_expanded, FALSE);
    m_subpicRows.ShowScrollBar(m_expanded, FALSE);
    // The horizontal scroll model of the timeline, with the video bar as view.
    const int view = VideoWidth();
    const int content = m_scale.GetContentLength();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range includes its last value, hence content - 1. With a content of 1000 and a view of
    // 300 the range is 0 to 999, the page 300 and the last position 700, so an old position of 900
    // becomes 700. Content narrower than the view gives position 0.
    info.nMax = std::max(content - 1, 0);
    info.nPage = UINT(std::max(std::min(view, content), 0));
    info.nPos = std::max(0, std::min(m_scrollPos, content - int(info.nPage)));
    m_hscroll.SetScrollInfo(&info, TRUE);
    m_scale.CCtrlRuler::SetScale(-1, -1, view, -1);
    // Goes through ScrollTo so that the rows are shifted as well when the position was cut back by
    // a wider view or shorter content.
    ScrollTo(info.nPos);
}

void CWndTrackEditor::OnSize(UINT, int, int)
{
    LayOut();
}

LRESULT CWndTrackEditor::OnLayoutMgr(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    // Other kinds of request are left alone, and so are drags of the subpicture sizer, which
    // change nothing here.
    if (!request || request->kind != LayoutRequest::kResize)
        return 0;
    // A sizer was dragged: the preview takes what the timeline gives up.
    if (request->id == int(ID_SIZER_PREVIEW) || request->id == int(ID_SIZER_ROWS)) {
        CRect preview;
        m_preview.GetClientRect(&preview);
        CRect frame;
        m_aspect.GetClientRect(&frame);
        // Both sizers work by changing the preview's height, starting from its present one: a
        // height of 300 dragged by -40 is remembered as 260. LayOut applies its limits afterwards.
        m_sizes[ID_ASPECT] = std::max(frame.Height() + request->resize.dy, 0);
        LayOut();
    }
    return 0;
}

// ---- Scrolling ---------------------------------------------------------------------------------------------------

void CWndTrackEditor::ScrollTo(int position)
{
    // The rows are moved by the difference and the scale by the absolute position: going from 200
    // to 350 shifts the bars by 150. Anything that wrote m_scrollPos directly would leave the bars
    // out of step with the scale. The position is not limited here; callers do that.
    const int delta = position - m_scrollPos;
    m_scrollPos = position;
    if (m_hscroll.m_hWnd)
        m_hscroll.SetScrollPos(position, TRUE);
    if (delta) {
        m_videoRows.ScrollBars(delta);
        m_audioRows.ScrollBars(delta);
        m_subpicRows.ScrollBars(delta);
    }
    m_scale.CCtrlRuler::SetScale(-1, -1, -1, position);
    m_scale.Invalidate(FALSE);
}

// Besides the scroll bar itself, OnTimer and OnRefit call this directly. The parameter pos counts
// only for the two thumb codes.
void CWndTrackEditor::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    const int view = VideoWidth();
    // Negative when the content is narrower than the view, which is why the moves to the right
    // first test p < most.
    const int most = m_scale.GetContentLength() - view;
    const int step = m_scale.GetTickStep();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    m_hscroll.GetScrollInfo(&info, SIF_ALL);
    const int page = int(info.nPage);
    int p = m_scrollPos;
    switch (code) {
    case SB_LINELEFT:
        // Each step is cut at the end of the range: from 30 a step of 50 to the left lands on 0,
        // and from 680 with a limit of 700 the same step to the right lands on 700.
        p -= std::min(step, p);
        break;
    case SB_LINERIGHT:
        if (p < most)
            p += std::min(step, most - p);
        break;
    case SB_PAGELEFT:
        p -= std::min(page, p);
        break;
    case SB_PAGERIGHT:
        if (p < most)
            p += std::min(page, most - p);
        break;
    case SB_THUMBTRACK:
        p = int(pos);
        // While the thumb is held, UpdateTime does not bring the cursor into view; otherwise
        // playback would pull the timeline away from the user.
        m_tracking = TRUE;
        break;
    case SB_THUMBPOSITION:
        p = int(pos);
        m_tracking = FALSE;
        break;
    default:
        return;
    }
    // The final thumb position is applied even when it equals the current one, so OnRefit can use
    // this code to have the scale redrawn and m_tracking cleared in any case.
    if (p != m_scrollPos || code == SB_THUMBPOSITION)
        ScrollTo(std::max(p, 0));
}

// wParam is a pixel position in the timeline, and a position already in view causes no scrolling.
// Otherwise lParam chooses the edge where it appears: with a view of 300, position 500 scrolls to
// 500 (left edge) when lParam is non-zero and to 200 (right edge) when it is 0.
LRESULT CWndTrackEditor::OnMakeVisible(WPARAM wParam, LPARAM lParam)
{
    const int view = VideoWidth();
    const int most = std::max(m_scale.GetContentLength() - view, 0);
    const int p = std::clamp(int(wParam), 0, most);
    if (m_scrollPos <= p && p <= m_scrollPos + view)
        return 0;
    ScrollTo(lParam ? p : std::max(0, p - view));
    return 0;
}

// The scale has fitted itself to new content and asks for the scroll position in wParam. The bar's
// range and page must be renewed before OnHScroll runs, since that reads them back from the bar.
LRESULT CWndTrackEditor::OnRefit(WPARAM wParam, LPARAM)
{
    CRect client;
    GetClientRect(&client);
    const int content = m_scale.GetContentLength();
    const int width = client.Width() - GetSystemMetrics(SM_CXVSCROLL) - kHeadColumn;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = std::max(content - 1, 0);
    info.nPage = UINT(std::max(std::min(width, content), 0));
    info.nPos = std::max(0, std::min(int(wParam), content - width));
    m_hscroll.SetScrollInfo(&info, TRUE);
    m_time.ResetRate();
    // The flag is cleared as it is read, so it holds for one refit only and the next one shows the
    // time in the usual way.
    if (std::exchange(m_refitKeepsTime, false)) {
        int h = 0, m = 0, s = 0, f = 0;
        m_scale.GetTimecode(m_scale.GetCursor()->GetFrame(), h, m, s, f);
        m_time.SetTime(h, m, s, f);
    }
    OnHScroll(SB_THUMBPOSITION, UINT(info.nPos), &m_hscroll);
    return 0;
}

LRESULT CWndTrackEditor::OnDragState(WPARAM wParam, LPARAM lParam)
{
    if (wParam) {
        // The handle is kept instead of the CWnd pointer because OnTimer can ask IsWindow whether
        // it still exists, should the dragged bar's window go away in the middle of the drag.
        m_dragging = reinterpret_cast<CWnd*>(lParam) ? reinterpret_cast<CWnd*>(lParam)->m_hWnd : nullptr;
        SetTimer(kAutoScrollTimer, 25, nullptr);
    } else {
        KillTimer(kAutoScrollTimer);
        m_dragging = nullptr;
    }
    return 0;
}

void CWndTrackEditor::OnTimer(UINT_PTR id)
{
    if (id != kAutoScrollTimer) {
        CWndProjObjEditor::OnTimer(id);
        return;
    }
    // Scrolls by one step per timer tick while the mouse is beyond the left or right end of the
    // video bar. The cursor and the rectangle are both in screen coordinates.
    CTimeLineBar* bar = m_videoRows.GetBar(0);
    if (!bar)
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    CRect area;
    bar->GetWindowRect(&area);
    const int most = m_scale.GetContentLength() - VideoWidth();
    const int before = m_scrollPos;
    if (cursor.x > area.right && m_scrollPos < most)
        OnHScroll(SB_LINERIGHT, 0, &m_hscroll);
    else if (cursor.x < area.left && m_scrollPos > 0)
        OnHScroll(SB_LINELEFT, 0, &m_hscroll);
    // The distance really scrolled can be shorter than a step at either end: 10 pixels from the
    // start, a step of 50 gives -10. The dragged window is told this distance so that its drag can
    // keep up with the moved timeline.
    const int delta = m_scrollPos - before;
    if (delta && m_dragging && ::IsWindow(m_dragging))
        ::SendMessage(m_dragging, WM_SCROLL_TIMELINE(), WPARAM(INT_PTR(delta)), 0);
}

// ---- Time and playback -----------------------------------------------------------------------------------------

void CWndTrackEditor::UpdateTime(int frame, BOOL moveCursor, BOOL seekPreview)
{
    // Shows a frame's time and repaints the rows. Callers choose the direction: a marker move
    // seeks the preview without moving the cursor, while a playback tick moves the cursor without
    // seeking, since its frame came from the preview.
    int h = 0, m = 0, s = 0, f = 0;
    m_scale.GetTimecode(frame, h, m, s, f);
    m_time.SetTime(h, m, s, f);
    m_videoRows.InvalidateBars();
    m_audioRows.InvalidateBars();
    m_subpicRows.InvalidateBars();
    if (moveCursor) {
        // The scale gets copies, so h, m, s and f still hold the computed time for the seek below,
        // whatever the call does to its arguments.
        int hh = h, mm = m, ss = s, ff = f;
        m_scale.SetCursorTimecode(hh, mm, ss, ff);
    }
    if (seekPreview)
        m_preview.SeekTimecode(h, m, s, f);
    // The 1 puts a cursor that has left the view at its left edge, so playback continues with a
    // full view ahead of it.
    if (moveCursor && !m_tracking)
        OnMakeVisible(WPARAM(m_scale.GetCursor()->GetPixel(m_scale)), 1);
}

LRESULT CWndTrackEditor::OnMarkerMoved(WPARAM wParam, LPARAM)
{
    auto* marker = reinterpret_cast<CTimeLineMarker*>(wParam);
    if (marker)
        UpdateTime(marker->GetFrame(), FALSE, TRUE);
    return 0;
}

// The user value is the window handle and not the object, so this thread never touches the
// editor's members.
void CWndTrackEditor::TimerCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    // The timer's own thread: only a post crosses to the window thread.
    ::PostMessage(reinterpret_cast<HWND>(user), WM_PLAYBACK_TICK, 0, 0);
}

// Returns 0 when the timer runs, including when it already did, and 817 when the device cannot be
// queried or the timer cannot be set. A second call while running must not start another timer,
// because only one id is kept for StopTimer.
int CWndTrackEditor::StartTimer()
{
    if (m_timerId)
        return 0;
    if (!m_resolution) {
        TIMECAPS caps;
        if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
            return 817;
        m_resolution = std::max(caps.wPeriodMin, 1u) < caps.wPeriodMax ? std::max(caps.wPeriodMin, 1u) : caps.wPeriodMax;
    }
    // Each timeBeginPeriod needs a timeEndPeriod with the same value, which is why the failure
    // path below gives the period back before returning.
    timeBeginPeriod(m_resolution);
    m_timerId = timeSetEvent(100, m_resolution, &TimerCallback, reinterpret_cast<DWORD_PTR>(m_hWnd), TIME_PERIODIC);
    if (!m_timerId) {
        timeEndPeriod(m_resolution);
        return 817;
    }
    return 0;
}

// Does nothing when no timer runs, so OnDestroy and the destructor can both call it. Clearing
// m_timerId keeps the period from being ended twice and lets OnPlaybackTick recognise late ticks.
void CWndTrackEditor::StopTimer()
{
    if (!m_timerId || !m_resolution)
        return;
    timeEndPeriod(m_resolution);
    timeKillEvent(m_timerId);
    m_timerId = 0;
}

LRESULT CWndTrackEditor::OnPlayState(WPARAM wParam, LPARAM)
{
    if (wParam) {
        StartTimer();
    } else if (m_timerId) {
        // Stopping comes first, so ticks still queued cannot run after this last update. A stop
        // report that arrives with no timer running leaves the time display as it is.
        StopTimer();
        // The time display and the cursor follow the preview to the frame it
        // stopped on: the last tick named an earlier frame, and the end of
        // the clip rewinds the preview to the start after that tick.
        OnTimerTick();
    }
    return 0;
}

LRESULT CWndTrackEditor::OnPlaybackTick(WPARAM, LPARAM)
{
    // A tick posted before StopTimer can still be waiting in the queue; acting on it would move
    // the cursor after playback has ended.
    if (m_timerId)
        OnTimerTick();
    return 0;
}

void CWndTrackEditor::OnTimerTick()
{
    UpdateTime(m_preview.GetCurrentFrame(), TRUE, FALSE);
}

LRESULT CWndTrackEditor::OnZoom(WPARAM wParam, LPARAM)
{
    // Levels 0 to 9 double the frames per tick each time, from 1 to 512; level 3 gives 8.
    m_zoom = std::clamp(int(wParam), 0, 9);
    m_scale.SetFramesPerTick(1 << m_zoom);
    m_scale.Invalidate(FALSE);
    m_videoRows.InvalidateBars();
    m_audioRows.InvalidateBars();
    m_subpicRows.InvalidateBars();
    return 0;
}

LRESULT CWndTrackEditor::OnAudioHead(WPARAM wParam, LPARAM)
{
    // A negative row is ignored. Playback is stopped before the audio stream is changed, whereas
    // OnSubpicHead changes its stream without stopping.
    if (int(wParam) >= 0) {
        m_preview.Stop();
        m_preview.SetAudioStream(int(wParam));
    }
    return 0;
}

LRESULT CWndTrackEditor::OnSubpicHead(WPARAM wParam, LPARAM)
{
    if (int(wParam) >= 0)
        m_preview.SetSubpicStream(int(wParam));
    return 0;
}

// ---- Views -------------------------------------------------------------------------------------------------------

LRESULT CWndTrackEditor::SwitchView(int expanded)
{
    // Reduced to 0 or 1 so that it can be compared with m_expanded, which holds the same two
    // values. A request for the view already shown counts as allowed.
    expanded = expanded ? 1 : 0;
    if (expanded == m_expanded)
        return 1;
    std::vector<CTimeLineBar*> clear;
    if (!expanded) {
        CString names;
        for (CTimeLineBars* rows : {&m_audioRows, &m_subpicRows}) {
            // Starts at row 1 because row 0 stays visible in the compact view. The filled rows are
            // all collected before the question, so one answer covers them and a refusal leaves
            // both the rows and the view untouched.
            for (int i = 1; i < rows->GetRowCount(); ++i) {
                if (!rows->GetBar(i)->HasItems())
                    continue;
                clear.push_back(rows->GetBar(i));
                if (!names.IsEmpty())
                    names += u", ";
                names += rows->GetHead(i)->GetCaption();
            }
        }
        if (!clear.empty()) {
            CString text;
            text.Format(CResString(kCompactQuestion), LPCTSTR(names));
            if (AppMessageBoxEx(this, text, CString(CResString(kCompactCaption)), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return 0;
            for (CTimeLineBar* bar : clear)
                bar->Clear(TRUE, FALSE);
        }
    }
    m_expanded = expanded;
    m_audioRows.ShowScrollBar(m_expanded, TRUE);
    m_subpicRows.ShowScrollBar(m_expanded, TRUE);
    // A height dragged in one view does not carry over; the new view starts with LayOut's own
    // proportions.
    m_sizes.erase(ID_ASPECT);
    LayOut();
    // One change is reported for all the cleared rows together, after the new view is in place.
    if (!clear.empty())
        SendMessage(WM_OBJ_CHANGED, WPARAM(m_header.GetSelection()), 0);
    return 1;
}

// ---- Tracks and hints ----------------------------------------------------------------------------------------------

CDvdTrack* CWndTrackEditor::TrackAt(int index) const
{
    // Gives null without a project or for an index outside the list, such as -1. The callers pass
    // that null on to the children to show no track.
    CDvdProject* project = Project();
    return project && index >= 0 && index < project->GetTrackCount() ? project->GetTrackAt(index) : nullptr;
}

void CWndTrackEditor::ShowInPreview(CDvdTrack* track)
{
    m_preview.SetTrack(track);
    // Only a result of exactly 1 gives 16:9; any other answer, and no track at all, gives 4:3.
    if (track && track->IsVideoWide() == 1)
        m_aspect.SetAspect(16, 9);
    else
        m_aspect.SetAspect(4, 3);
}

// Gives the track to every child. A null track empties them and returns before the streams are
// examined, leaving the current object unchanged.
void CWndTrackEditor::ShowTrack(CDvdTrack* track, bool takeProperties)
{
    ShowInPreview(track);
    m_scale.SetTrack(track);
    m_videoRows.SetTrack(track, nullptr, TRUE);
    m_audioRows.SetTrack(track, nullptr, TRUE);
    m_subpicRows.SetTrack(track, nullptr, TRUE);
    if (!track)
        return;
    // Content in any stream after the first would be out of sight in the compact view, so finding
    // some selects the time display's second tab to change the view. Both loops end at the first
    // hit, and nothing here goes back to the compact view.
    bool extra = false;
    for (int i = 1; i < CDvdTrack::kAudioSlots && !extra; ++i) {
        int source = 0;
        extra = !track->GetAudio(source, i).IsEmpty();
    }
    for (int i = 1; i < CDvdTrack::kSubpicStreams && !extra; ++i)
        extra = track->GetSubpicList(i) && !track->GetSubpicList(i)->IsEmpty();
    if (extra && !m_expanded)
        m_time.SelectTab(1);
    // Callers that pass false want the children refreshed while the properties stay on whatever
    // object they show.
    if (takeProperties)
        CGlobal::Instance().SetCurrentObject(track->GetKindTag());
}

// A changed track gets the least work its kind of change allows: subpictures refresh the heads, a
// language needs nothing beyond the preview, and marks only repaint. The rest are handled as a
// full refresh.
void CWndTrackEditor::OnProjectChange(UINT hint, int index, LPARAM parameter)
{
    if (hint == ChangeHint::TRACK_CHANGED) {
        ShowInPreview(TrackAt(index));
        if (parameter == TrackChange::SUBPICTURES) {
            m_subpicRows.RefreshHeads();
            return;
        }
        if (parameter == TrackChange::LANGUAGE)
            return;
        if (parameter == TrackChange::MARKS) {
            m_scale.RefreshMarkers();
            m_videoRows.InvalidateBars();
            m_audioRows.InvalidateBars();
            m_subpicRows.InvalidateBars();
            return;
        }
        // Becoming a refresh means the properties move to the track only if
        // TakesPropertiesOnRefresh agrees, unlike an added, removed or selected track, which takes
        // them at once.
        hint = ChangeHint::REFRESH;
    }
    if (hint == ChangeHint::REFRESH || hint == ChangeHint::TRACK_ADDED || hint == ChangeHint::TRACK_REMOVED ||
        hint == ChangeHint::TRACK_SELECTED)
        ShowTrack(TrackAt(index), hint != ChangeHint::REFRESH || TakesPropertiesOnRefresh());
}

void CWndTrackEditor::OnMediaReadAgain(const CMediaReadAgain& files)
{
    CDvdTrack* shown = m_scale.GetTrack();
    if (!shown || !files.MadeFromOne(shown))
        return;
    // The same track from its files as they are now. What the user chose
    // stays: the properties, the cursor (within the new length), the time
    // display, the chosen row.
    ShowInPreview(shown);
    // The scale is reloaded before the cursor is read below, because a shorter track can have
    // moved the cursor back. The result tells OnRefit to keep the cursor's time on display.
    m_refitKeepsTime = m_scale.ReloadTrack();
    for (CTimeLineBars* rows : {&m_videoRows, &m_audioRows, &m_subpicRows})
        rows->SetTrack(shown, nullptr, FALSE);
    // The preview was just given the track again, so it is sent to the cursor's frame; the cursor
    // itself is not moved.
    UpdateTime(m_scale.GetCursor()->GetFrame(), FALSE, TRUE);
}

void CWndTrackEditor::OnObjectGone(const CObject* object)
{
    const CObject* shown = m_scale.GetTrack();
    // Passing null skips this test and refreshes in any case. The preview's track is compared too,
    // as it is held separately from the scale's.
    if (object && object != shown && object != m_preview.GetTrack())
        return;
    StopTimer();
    ShowTrack(TrackAt(GetCurrentIndex()), false);
}

// Hands a reported change to the children, with sender naming the one that made it so that its own
// state is not loaded over. Messages not listed need no work here.
void CWndTrackEditor::OnEditorMessage(UINT message, LPARAM lParam, int index)
{
    CDvdTrack* track = TrackAt(index);
    auto* sender = reinterpret_cast<CWnd*>(lParam);
    switch (message) {
    case WM_OBJ_SELECTED:
    case WM_OBJ_ADDED:
    case WM_OBJ_REMOVED:
        // The project learns its current track before the children are given it.
        if (CDvdProject* project = Project())
            project->SetCurrentTrack(track);
        ShowInPreview(track);
        if (track)
            CGlobal::Instance().SetCurrentObject(track->GetKindTag());
        if (sender != &m_scale)
            m_scale.SetTrack(track);
        for (CTimeLineBars* rows : {&m_videoRows, &m_audioRows, &m_subpicRows})
            rows->SetTrack(track, sender, TRUE);
        break;
    case WM_OBJ_CHANGED:
        if (sender != &m_scale)
            m_scale.SetTrack(track);
        for (CTimeLineBars* rows : {&m_videoRows, &m_audioRows, &m_subpicRows}) {
            // The row group that contains the sender already shows the change and is left alone;
            // the others load the track again.
            if (!rows->HoldsWindow(sender))
                rows->SetTrack(track, sender, TRUE);
        }
        ShowInPreview(track);
        break;
    case TrackEditorMsg::WM_ITEMS_CHANGED:
        // Item changes come from the subpicture rows only, so the scale, the video and the audio
        // are not reloaded.
        m_subpicRows.SetTrack(track, sender, FALSE);
        break;
    case TrackEditorMsg::WM_MARKS_CHANGED:
        m_videoRows.InvalidateBars();
        m_audioRows.InvalidateBars();
        m_subpicRows.InvalidateBars();
        break;
    default:
        break;
    }
}

LRESULT CWndTrackEditor::OnMarksChanged(WPARAM, LPARAM lParam)
{
    // The scale's marks changed: a change of the current track.
    return NotifyChange(WPARAM(m_header.GetSelection()), lParam, TrackEditorMsg::WM_MARKS_CHANGED);
}

void CWndTrackEditor::OnAddFailed()
{
    AppMessageBoxEx(this, CString(CResString(kTooManyTracksText)), CString(CResString(kNewTrackCaption)),
                    MB_OK | MB_ICONEXCLAMATION);
}

// ---- Commands ------------------------------------------------------------------------------------------------------

CTimeLineBars* CWndTrackEditor::RowsOfCommand(UINT id)
{
    // Null for other commands. OnCmdMsg uses the result without a test for browse and clear
    // commands, so each of those ids needs a case here.
    switch (id) {
    case ID_BROWSE_VIDEO:
    case ID_CLEAR_VIDEO:
        return &m_videoRows;
    case ID_BROWSE_AUDIO:
    case ID_CLEAR_AUDIO:
        return &m_audioRows;
    case ID_BROWSE_SUBPIC:
    case ID_CLEAR_SUBPIC:
        return &m_subpicRows;
    default:
        return nullptr;
    }
}

// Answers the preview, scale and row commands here instead of through the message map; the rest go
// to the base. MFC calls it to run a command, to update its button or menu item, and, with
// handlerInfo set, only to ask whether a handler exists.
BOOL CWndTrackEditor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    const bool scaleCommand = id >= CTimeLineScale::ID_CHAPTER_MENUS && id <= CTimeLineScale::ID_EXPORT_MARKS;
    // The browse ids are consecutive (34099 to 34101) and can be tested as a range. The clear ids
    // are not (34102, 34105, 34106), so they are compared one by one.
    const bool browse = id >= ID_BROWSE_VIDEO && id <= ID_BROWSE_SUBPIC;
    const bool clear = id == ID_CLEAR_VIDEO || id == ID_CLEAR_AUDIO || id == ID_CLEAR_SUBPIC;
    const bool preview = id == ID_PLAY || id == ID_PAUSE || id == ID_STOP;
    // The track menu's button has no handler of its own (its menu drops from
    // the arrow beside it); it is enabled as the base's commands are, else
    // the bar would show it grey.
    if (id == kTrackButton && code == CN_UPDATE_COMMAND_UI) {
        if (auto* state = static_cast<CCmdUI*>(extra); state && !handlerInfo)
            OnUpdateCommandUI(state);
        return TRUE;
    }
    if (!(scaleCommand || browse || clear || preview))
        return CWndProjObjEditor::OnCmdMsg(id, code, extra, handlerInfo);
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (state && !handlerInfo) {
            // Play is enabled only while the preview is not playing, pause and stop only while it
            // is. Scale commands need items in the selected video bar, clear commands need items
            // in their own selected bar, and browsing is always possible.
            CTimeLineBar* selected = RowsOfCommand(id) ? RowsOfCommand(id)->GetSelectedBar() : nullptr;
            CTimeLineBar* video = m_videoRows.GetSelectedBar();
            if (preview)
                state->Enable(id == ID_PLAY ? !m_preview.IsPlaying() : m_preview.IsPlaying());
            else if (scaleCommand)
                state->Enable(video && video->HasItems());
            else if (clear)
                state->Enable(selected && selected->HasItems());
            else
                state->Enable(TRUE);
        }
        return TRUE;
    }
    // A query with handlerInfo gets TRUE for a command without running it; notification codes
    // other than CN_COMMAND are reported as not handled.
    if (code != CN_COMMAND || handlerInfo)
        return code == CN_COMMAND;
    if (scaleCommand)
        m_scale.RunCommand(id);
    else if (browse)
        RowsOfCommand(id)->BrowseSelected();
    else if (clear)
        RowsOfCommand(id)->ClearSelected();
    else if (id == ID_PLAY)
        m_preview.Play();
    else if (id == ID_PAUSE)
        m_preview.Pause();
    else
        m_preview.Stop();
    return TRUE;
}

BOOL CWndTrackEditor::OnUpdateCommandUI(CCmdUI* state)
{
    if (!state)
        return FALSE;
    // Commands of the editor base need a track.
    CDvdProject* project = Project();
    // The new-track command stays enabled in an empty project, as it is the way to get a first
    // track.
    state->Enable(state->m_nID == kNewId || (project && project->GetTrackCount() > 0));
    return TRUE;
}
