#pragma once
// CCtrlProgressList: the job list. It shows what a CProgressTask reports:
// each step becomes a step row (its text in bold, or a progress bar), the
// step's log lines become rows below it, and the outcome is written into the
// last step row. When the task ends, the list posts the creator's message to
// its owner (else its parent).
//
// The task's worker sends every message with SendMessage, so each is handled
// completely, in order, on the list's thread; texts are copied while handled.

#include "core/tasks/CProgressTask.h"
#include "ui/controls/CCtrlList2.h"

class CCtrlProgressList : public CCtrlList2 {
public:
    CCtrlProgressList();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT doneMessage);
    void Clear();

    int m_stepRow = -1;
    int m_stepLines = 0;
    UINT m_doneMessage = 0;

protected:
    void WriteLine(WPARAM column, LPARAM text);
    void SizeColumns(int cx);
    /// Widens the column to show the text whole (bold: a step's text).
    void Widen(int column, const CString& text, bool bold);
    int m_widest[3] = {0, 0, 0};
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnTaskProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskText(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskLine(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskBeginStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskEndStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskEnd(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
