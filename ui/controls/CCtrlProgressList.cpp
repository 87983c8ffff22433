/*
 * Turns the messages of a running task into rows of a three-column report. m_stepRow is the
 * current step's row (-1 before the first) and m_stepLines counts the rows added below it, so
 * their sum is the row that takes the next text. A new step moves m_stepRow past those rows, while
 * progress and outcome go into column 1 of the step row itself. Texts written to the outer columns
 * pass through Widen, which records the widest in m_widest and lets SizeColumns share out the
 * width again.
 */
#include "ui/controls/CCtrlProgressList.h"

#include "core/text/CResString.h"
#include "platform/win/WinDC.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CCtrlProgressList, CCtrlList2)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(CProgressTask::WM_TASK_PROGRESS, OnTaskProgress)
ON_MESSAGE(CProgressTask::WM_TASK_TEXT, OnTaskText)
ON_MESSAGE(CProgressTask::WM_TASK_LINE, OnTaskLine)
ON_MESSAGE(CProgressTask::WM_TASK_BEGINSTEP, OnTaskBeginStep)
ON_MESSAGE(CProgressTask::WM_TASK_ENDSTEP, OnTaskEndStep)
ON_MESSAGE(CProgressTask::WM_TASK_END, OnTaskEnd)
END_MESSAGE_MAP()

CCtrlProgressList::CCtrlProgressList() = default;

BOOL CCtrlProgressList::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT doneMessage)
{
    m_doneMessage = doneMessage;
    if (!CCtrlList2::Create(style | LVS_REPORT | LVS_SHOWSELALWAYS, rect, parent, id))
        return FALSE;
    SetExtendedStyle(LVS_EX_FULLROWSELECT);
    return TRUE;
}

int CCtrlProgressList::OnCreate(LPCREATESTRUCT cs)
{
    if (CCtrlList2::OnCreate(cs) == -1)
        return -1;
    InsertColumn(0, CResString(408), LVCFMT_LEFT);
    InsertColumn(1, CResString(409), LVCFMT_CENTER);
    InsertColumn(2, CResString(410), LVCFMT_LEFT);
    return 0;
}

void CCtrlProgressList::OnSize(UINT, int cx, int)
{
    Default();
    SizeColumns(cx);
}

void CCtrlProgressList::SizeColumns(int cx)
{
    // The steps take a third, the messages the rest; neither narrower than
    // its widest text (the list scrolls sideways then). Narrow lists give the
    // text columns nothing rather than negative widths.
    const int first = std::max({0, (cx - 100) / 3, m_widest[0]});
    // With cx 400 and no texts yet, the first column gets (400 - 100) / 3 = 100 and the last 400 -
    // 100 - 101 = 199. Together with the fixed 100 in the middle that is 399, one pixel less than
    // the list.
    const int last = std::max({0, cx - first - 101, m_widest[2]});
    // Capped at 0x7FFF because a larger value would turn negative in the cast to SHORT.
    SetColumnWidth(0, SHORT(std::min(first, 0x7FFF)));
    SetColumnWidth(1, 100);
    SetColumnWidth(2, SHORT(std::min(last, 0x7FFF)));
}

// Measures the text in the list's font, or a bold copy of it, and adds 12 pixels. A column's
// record only grows here; Clear is what sets it back.
void CCtrlProgressList::Widen(int column, const CString& text, bool bold)
{
    if (text.IsEmpty() || !m_hWnd)
        return;
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    CFont heavy;
    if (bold) {
        LOGFONT log;
        if (CFont* current = dc.GetCurrentFont())
            current->GetLogFont(&log);
        log.lfWeight = FW_BOLD;
        heavy.CreateFontIndirect(&log);
        dc.SelectObject(&heavy);
    }
    const int width = int(dc.GetTextExtent(text).cx) + 12;
    if (old)
        dc.SelectObject(old);
    if (width <= m_widest[column])
        return;
    m_widest[column] = width;
    RECT client;
    GetClientRect(&client);
    SizeColumns(client.right - client.left);
}

void CCtrlProgressList::Clear()
{
    DeleteAllItems();
    // With -1 and 0 the next step lands on row -1 + 0 + 1 = 0.
    m_stepRow = -1;
    m_stepLines = 0;
    m_widest[0] = m_widest[2] = 0;
    RECT client;
    GetClientRect(&client);
    SizeColumns(client.right - client.left);
}

LRESULT CCtrlProgressList::OnTaskProgress(WPARAM wParam, LPARAM)
{
    const int position = int(wParam);
    if (m_stepRow < 0)
        return 0;
    int value = position;
    // A negative position means progress of unknown extent: the cell is marked busy and each
    // message moves the bar on by 4, wrapping after 100, so 98 is followed by 102 % 101 = 1.
    if (position < 0) {
        SetCellProgressBusy(m_stepRow, 1, TRUE);
        value = (GetCellProgress(m_stepRow, 1) + 4) % 101;
    } else {
        SetCellProgressBusy(m_stepRow, 1, FALSE);
    }
    SetCellProgress(m_stepRow, 1, std::min(value, 100));
    // Paints now rather than when the message queue runs empty, so each report becomes visible
    // before the handler returns.
    UpdateWindow();
    return 0;
}

void CCtrlProgressList::WriteLine(WPARAM column, LPARAM text)
{
    const auto* chars = reinterpret_cast<LPCTSTR>(text);
    const CString copy = chars ? CString(chars) : CString();
    // The task's column 1 is the list's column 2, since the list's own column 1 holds the progress
    // or outcome. Other column numbers are ignored.
    if (column == 0) {
        SetItemText(m_stepRow + m_stepLines, 0, copy);
        Widen(0, copy, false);
    } else if (column == 1) {
        SetItemText(m_stepRow + m_stepLines, 2, copy);
        Widen(2, copy, false);
    }
}

LRESULT CCtrlProgressList::OnTaskText(WPARAM wParam, LPARAM lParam)
{
    WriteLine(wParam, lParam);
    return 0;
}

LRESULT CCtrlProgressList::OnTaskLine(WPARAM wParam, LPARAM lParam)
{
    WriteLine(wParam, lParam);
    // The line just written is finished: the count moves on and an empty row is opened for the
    // next text. OnTaskText leaves the count alone, so repeated texts overwrite the same row.
    ++m_stepLines;
    InsertItem(m_stepRow + m_stepLines, u"");
    return 0;
}

LRESULT CCtrlProgressList::OnTaskBeginStep(WPARAM wParam, LPARAM)
{
    const auto* chars = reinterpret_cast<LPCTSTR>(wParam);
    const CString text = chars ? CString(chars) : CString();
    // Skips the previous step's row and the rows below it: a step on row 0 with two added lines
    // puts the next one on row 0 + 2 + 1 = 3. m_stepLines must still hold the old count here, so
    // it is reset afterwards.
    m_stepRow += m_stepLines + 1;
    m_stepLines = 0;
    InsertItem(m_stepRow, u"");
    // A step with a text shows it in bold; one without gets a progress bar in column 1 instead.
    if (!text.IsEmpty()) {
        SetItemText(m_stepRow, 0, text);
        SetCellAttribute(m_stepRow, 0, TRUE);
        Widen(0, text, true);
    } else {
        ShowCellProgress(m_stepRow, 1, FALSE, TRUE, nullptr);
    }
    EnsureVisible(m_stepRow, FALSE);
    return 0;
}

LRESULT CCtrlProgressList::OnTaskEndStep(WPARAM, LPARAM)
{
    if (m_stepRow >= 0) {
        HideCellProgress(m_stepRow, 1);
        SetItemText(m_stepRow, 1, CResString(405));
    }
    return 0;
}

LRESULT CCtrlProgressList::OnTaskEnd(WPARAM wParam, LPARAM lParam)
{
    // The task may end before any step began, or after the rows were removed; then there is no row
    // for the outcome.
    if (m_stepRow >= 0 && m_stepRow < GetItemCount()) {
        HideCellProgress(m_stepRow, 1);
        switch (int(wParam)) {
        case CProgressTask::OUTCOME_DONE:
            SetItemText(m_stepRow, 1, CResString(405));
            break;
        case CProgressTask::OUTCOME_CANCELLED:
            SetItemText(m_stepRow, 1, CResString(436));
            break;
        case CProgressTask::OUTCOME_FAILED: {
            SetItemText(m_stepRow, 1, CResString(398));
            const auto* chars = reinterpret_cast<LPCTSTR>(lParam);
            const CString message = chars ? CString(chars) : CString();
            // The failure message goes beside the step's latest line, not on the step row, unless
            // the step has no lines.
            SetItemText(m_stepRow + m_stepLines, 2, message);
            Widen(2, message, false);
            break;
        }
        default:
            break;
        }
    }
    // Outside the row check, so the owner hears of the end even when no step was shown. The
    // message is posted, so this handler returns without waiting for the owner's reaction.
    CWnd* owner = GetOwner() ? GetOwner() : GetParent();
    if (owner && owner->m_hWnd)
        owner->PostMessage(m_doneMessage, 0, 0);
    return 0;
}
