/*
 * Runs one conversion at a time, with m_state deciding what a press of OK does. OnOK checks the
 * visible page, takes its fields and starts its job, whose messages come back to OnTaskProgress
 * and OnTaskEnd. Stopping is only a request: the state stays STATE_STOPPING until the end message
 * arrives. Only OnTaskEnd, or a Start that fails, makes the dialog idle again.
 */
#include "app/CDlgConvert.h"

#include "core/text/CResString.h"
#include "platform/win/WinCommonControls.h"
#include "ui/controls/CMsgBoxHook.h"

#include <algorithm>

namespace {

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr UINT kNoId = 0xFFFF;

CString StartCaption()
{
    return CString(CResString(434)) + u"...";
}

CString Padded(UINT id)
{
    return CString(u" ") + CResString(id) + u" ";
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgConvert, CDlgPropTab)
ON_MESSAGE(CProgressTask::WM_TASK_PROGRESS, OnTaskProgress)
ON_MESSAGE(CProgressTask::WM_TASK_END, OnTaskEnd)
END_MESSAGE_MAP()

CDlgConvert::CDlgConvert(CWnd* parent) : CDlgPropTab(CResString(425), parent) {}

CDlgConvert::~CDlgConvert()
{
    // The pages are members, so a job still running after this body would be using a destroyed
    // page.
    StopAndWait();
}

CDlgPropTabPage* CDlgConvert::CreatePage(int index, CString& title)
{
    // Captions and pages are matched by index, so both arrays must keep the same order. The pages
    // belong to the dialog and must not be deleted by the caller.
    static constexpr UINT kCaptions[] = {426, 438, 447};
    CConvertPage* pages[] = {&m_dat, &m_demux, &m_audio};
    if (index < 0 || index >= 3)
        return nullptr;
    title = Padded(kCaptions[index]);
    return pages[index];
}

int CDlgConvert::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgPropTab::OnCreate(create) == -1)
        return -1;
    m_ok.SetWindowText(StartCaption());
    m_cancel.SetWindowText(CResString(435));
    m_apply.ShowWindow(SW_HIDE);
    if (!m_progress.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | PBS_SMOOTH, RECT{0, 0, 0, 0}, this, kNoId))
        return -1;
    m_progress.SetRange(0, 100);
    PlaceProgress();
    // A fixed frame: the tool keeps its size.
    ModifyStyle(WS_THICKFRAME, 0);
    // A changed frame style takes effect only when the frame is recalculated, which
    // SWP_FRAMECHANGED asks for.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return 0;
}

void CDlgConvert::OnSize(UINT type, int cx, int cy)
{
    CDlgPropTab::OnSize(type, cx, cy);
    PlaceProgress();
}

void CDlgConvert::PlaceProgress()
{
    // A size message may come before OnCreate has made the bar.
    if (!::IsWindow(m_progress.m_hWnd))
        return;
    const ExtLayoutEntry* apply = m_layout.FindEntry(int(ID_APPLY));
    const ExtLayoutEntry* ok = m_layout.FindEntry(IDOK);
    if (!apply || !ok)
        return;
    // The hidden Apply button keeps no width in the layout: its left edge
    // and the row's height (the OK button's) place the bar.
    const int right = std::min(apply->left + kProgressMaxWidth, ok->left - kProgressGap);
    // With apply->left at 10 and ok->left at 180, right is min(210, 160) = 160 and the bar is 150
    // wide. When the row is too narrow the width is held at 0.
    m_progress.SetWindowPos(nullptr, apply->left, ok->top, std::max(right - apply->left, 0), ok->Height(),
                            SWP_NOZORDER);
}

void CDlgConvert::SetIdleControls(bool idle)
{
    m_ok.SetWindowText(idle ? StartCaption() : CString(CResString(436)));
    m_tabs.EnableWindow(idle);
    m_cancel.EnableWindow(idle);
}

void CDlgConvert::OnOK()
{
    auto* page = dynamic_cast<CConvertPage*>(GetPage(m_tabs.PageSelectionGet()));
    if (!page)
        return;
    switch (m_state) {
    case STATE_IDLE:
        if (!page->Prepare())
            return;
        m_progress.SetWindowText(u"");
        // State, controls and m_job are set before Start, so the end message of even a very short
        // job finds them ready and its reset to idle is not overwritten. A failed Start undoes the
        // same settings here.
        m_state = STATE_RUNNING;
        SetIdleControls(false);
        page->TakeFields();
        m_job = page;
        if (!page->Start(m_hWnd)) {
            m_state = STATE_IDLE;
            m_job = nullptr;
            SetIdleControls(true);
        }
        return;
    case STATE_RUNNING:
        // Further presses reach the default case and do nothing until the job has ended.
        m_state = STATE_STOPPING;
        if (m_job)
            m_job->Stop(0);
        return;
    default:
        return;
    }
}

void CDlgConvert::StopAndWait()
{
    for (CConvertPage* page : {static_cast<CConvertPage*>(&m_dat), static_cast<CConvertPage*>(&m_demux),
                               static_cast<CConvertPage*>(&m_audio)}) {
        if (page->IsRunning()) {
            page->Stop(0);
            // Serves the job's messages, its end message included.
            page->WaitUntilIdle();
        }
    }
}

void CDlgConvert::OnCancel()
{
    if (m_state != STATE_IDLE) {
        m_state = STATE_STOPPING;
        // The end message is handled within this wait, so the base closes a dialog that has no job
        // left.
        StopAndWait();
    }
    CDlgPropTab::OnCancel();
}

LRESULT CDlgConvert::OnTaskProgress(WPARAM position, LPARAM)
{
    const int value = int(position);
    // A negative position leaves the bar as it is; 130 is shown as 100.
    if (value >= 0)
        m_progress.SetPos(std::min(value, 100));
    return 0;
}

LRESULT CDlgConvert::OnTaskEnd(WPARAM outcome, LPARAM text)
{
    // The bar is filled whatever the outcome; the caption tells done, cancelled and failed apart.
    m_progress.SetPos(100);
    const UINT caption = outcome == CProgressTask::OUTCOME_DONE        ? 405
                         : outcome == CProgressTask::OUTCOME_CANCELLED ? 436
                                                                       : 398;
    m_progress.SetWindowText(CResString(caption));
    if (outcome == CProgressTask::OUTCOME_FAILED) {
        const auto* message = reinterpret_cast<LPCTSTR>(text);
        AppMessageBoxEx(this, message ? message : u"", CResString(398), MB_ICONERROR);
    }
    // The state turns idle only after the error box is closed, so no new job can start while it is
    // open.
    m_state = STATE_IDLE;
    m_job = nullptr;
    SetIdleControls(true);
    return 0;
}
