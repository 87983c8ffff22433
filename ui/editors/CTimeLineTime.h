#pragma once
// The two small windows beside the time scale of the track editor:
// CTimeLineTime shows the cursor's time code in an edit (Enter moves the
// cursor there) above a two-tab strip that switches the editor between its
// compact and its expanded stream view; before a tab changes it asks its
// owner (message, wParam new tab, lParam old tab; non-zero allows).
// CTimeLineZoom is the zoom slider: ten levels, posted to the owner as
// 9 - position (level 0, one frame per tick, at the right end).

#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CCtrlEditTime.h"
#include "ui/controls/CCtrlSlider.h"
#include "ui/editors/TrackEditorMessages.h"

class CTimeLineScale;

class CTimeLineTime : public CWnd {
    DECLARE_DYNAMIC(CTimeLineTime)
public:
    static constexpr UINT kCompactText = 195;
    static constexpr UINT kExpandedText = 131;
    static constexpr UINT kEditId = 1;
    static constexpr UINT kTabsId = 2;

    CTimeLineTime();
    ~CTimeLineTime() override;

    BOOL Create(CTimeLineScale* scale, DWORD style, const RECT& rect, CWnd* parent, UINT message, UINT id);
    /// Shows the time, unless the edit holds typing not yet taken: the
    /// typed time stays until Enter or a focus loss takes it, or Escape
    /// drops it and shows the cursor's time again.
    void SetTime(int hours, int minutes, int seconds, int frames);
    /// Escape in the edit while it holds typing: the typed time is dropped
    /// and the cursor's shown; the key goes no further.
    BOOL PreTranslateMessage(MSG* msg) override;
    /// The edit holds what the user typed (CGlobal::WM_EDIT_TYPED from it),
    /// not yet taken.
    bool HoldsTyping() const { return m_typing; }
    /// Asks the owner first; the tab changes only when it allows.
    void SelectTab(int index);
    int GetTab() const { return m_tab; }
    /// The edit counts frames at the scale's rate (rounded) and shows
    /// 00:00:00:00 (as SetTime, never over typing).
    void ResetRate();
    CCtrlEditTime& GetEdit() { return m_edit; }
    CExtTabWnd& GetTabs() { return m_tabs; }

protected:
    // Tabs a quarter of the strip wide, or as wide as their captions.
    class CTabs : public CExtTabWnd {
    public:
        int OnTabWndQueryItemExtent(int index, int proposed) const override;
    };

    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
    LRESULT OnEditEnter(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditTyped(WPARAM wParam, LPARAM lParam);
    void OnTabChanging(NMHDR* header, LRESULT* result);
    BOOL AskOwner(int to);

    CTimeLineScale* m_scale = nullptr;
    UINT m_message = TrackEditorMsg::WM_VIEW_SWITCH;
    CCtrlEditTime m_edit;
    CTabs m_tabs;
    int m_tab = 0;
    bool m_typing = false;  // typed since the edit's time was last taken or shown

    DECLARE_MESSAGE_MAP()
};

class CTimeLineZoom : public CWnd {
    DECLARE_DYNAMIC(CTimeLineZoom)
public:
    static constexpr UINT kSliderId = 4096;
    static constexpr UINT kTipText = 328;
    static constexpr int kLevels = 10;

    CTimeLineZoom();
    ~CTimeLineZoom() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT message);
    CCtrlSlider& GetSlider() { return m_slider; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);

    UINT m_message = TrackEditorMsg::WM_ZOOM;
    CCtrlSlider m_slider;
    CString m_tip;
    int m_lastPos = kLevels - 1;

    DECLARE_MESSAGE_MAP()
};
