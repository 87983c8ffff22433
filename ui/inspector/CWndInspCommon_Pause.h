#pragma once
// CWndInspCommon_Pause: the page that edits a still time: a number of
// seconds (0 to 254) or infinite (-1). A change goes to the owner as the
// notification message with wParam the still time and lParam 0.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CExtLayoutWnd.h"

class CWndInspCommon_Pause : public CExtLayoutWnd {
public:
    static constexpr UINT ID_UNIT = 4096;
    static constexpr UINT ID_SECONDS_RADIO = 4097;
    static constexpr UINT ID_INFINITE_RADIO = 4098;
    static constexpr UINT ID_SECONDS = 4099;
    static constexpr int kMaxSeconds = 254;

    CWndInspCommon_Pause();
    /// Window name "CWndInspCommon_Pause".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT notifyMessage);

    /// A negative value shows 0 greyed with the infinite choice.
    void SetStillTime(int value);
    /// What the page shows: -1 for infinite, else the seconds.
    int GetStillTime() const;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlEditInteger& GetSecondsEdit() { return m_seconds; }
    CExtRadioButton& GetSecondsRadio() { return m_secondsRadio; }
    CExtRadioButton& GetInfiniteRadio() { return m_infiniteRadio; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnModeClicked();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CExtLabel m_unit;
    CExtRadioButton m_secondsRadio;
    CExtRadioButton m_infiniteRadio;
    CCtrlEditInteger m_seconds{9};
    UINT m_notifyMessage = WM_USER;
    /// The still time last shown or reported, which a refused entry shows again.
    int m_shown = 0;

    DECLARE_MESSAGE_MAP()
};
