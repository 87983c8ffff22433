#pragma once
// The tip of the day: one line of "Tips.txt" at a time in a panel with an
// icon strip, the read position kept between runs (and reset when the file
// changes), and the choice whether to show a tip at start-up.

#include "platform/kit/CExtControls.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CExtLayoutManager.h"

#include <cstdio>

/// The panel that shows one tip: up to ten lines of about 50 characters,
/// filled word by word.
class CWndTipText : public CWnd {
public:
    static constexpr int kMaxLines = 10;
    static constexpr int kWrapWidth = 50;
    /// A word longer than this is cut into pieces of at most this length.
    static constexpr int kMaxWord = 99;
    static constexpr int kSideWidth = 50;
    static constexpr int kRuleTop = 30;
    static constexpr int kRuleHeight = 3;
    static constexpr COLORREF kSideColor = RGB(132, 130, 132);
    static constexpr UINT kIconId = 22;
    static constexpr UINT kHeadingText = 486;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetText(const CString& text);
    int GetLineCount() const { return m_lineCount; }
    const CString& GetLine(int index) const { return m_lines[index]; }
    void ReloadIcon();

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    CString m_lines[kMaxLines];
    int m_lineCount = 0;
    HICON m_icon = nullptr;
};

class CDlgTipOfDay : public CDialog {
public:
    static constexpr UINT ID_PANEL = 4096;
    static constexpr UINT ID_STARTUP = 4097;
    static constexpr UINT ID_NEXT = 4098;
    static constexpr UINT kUnreachableText = 481;
    static constexpr UINT kNoTipsText = 482;

    explicit CDlgTipOfDay(CWnd* parent);
    ~CDlgTipOfDay() override;

    INT_PTR DoModal() override;
    bool GetShowAtStartUp() const { return m_showAtStartUp; }
    bool IsFileOpen() const { return m_file != nullptr; }
    const CString& GetTip() const { return m_tip; }
    /// The next line of the file, from its start again after the last one;
    /// text 482 (and the file closed) when it yields none.
    void NextTip(CString& tip);

    CWndTipText& GetPanel() { return m_panel; }
    CExtComboBox& GetStartUpChoice() { return m_startUp; }
    CExtButton& GetNextButton() { return m_next; }

protected:
    void CreateControls() override;
    SIZE DialogSize() const override { return SIZE{400, 300}; }
    CString DialogCaption() const override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnNext();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool ReadLine(CString& line);
    void CloseFile();
    void StoreChoice();

    CExtLayoutManager m_layout;
    CExtComboBox m_startUp;
    CExtButton m_next;
    CExtButton m_close;
    CWndTipText m_panel;
    bool m_showAtStartUp = true;
    std::FILE* m_file = nullptr;
    CString m_tip;
    bool m_unreachable = false;
};
