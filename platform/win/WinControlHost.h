#pragma once
// Folder-private: what the control hosts share.

#include "platform/mfc/CStringQt.h"
#include "platform/win/WinHost.h"

#include <QAbstractScrollArea>
#include <QString>

#include <algorithm>
#include <type_traits>

namespace wincontrol {

inline QString TextOf(LPARAM lParam)
{
    const auto* text = reinterpret_cast<LPCTSTR>(lParam);
    return text ? QString::fromUtf16(text) : QString();
}

// Copies text into a caller's buffer of count units; answers the units copied.
inline LRESULT CopyOut(const QString& text, WPARAM count, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<LPTSTR>(lParam);
    if (!buffer || count == 0)
        return 0;
    const auto n = std::min<std::size_t>(std::size_t(text.size()), count - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, buffer);
    buffer[n] = 0;
    return LRESULT(n);
}

// The text of a self-painting control lives in its widget.
template <class QtClass>
class ControlHost : public WinHost {
public:
    ControlHost(CWnd* wnd, const CREATESTRUCT& cs, QtClass* widget) : WinHost(wnd, cs, widget), m_control(widget)
    {
        widget->setFocusPolicy(Qt::StrongFocus);
        if constexpr (std::is_base_of_v<QAbstractScrollArea, QtClass>)
            WatchViewportPaint(widget->viewport());
    }

protected:
    bool PaintsItself() const override { return true; }
    UINT CtlColorMessage() const override { return m_ctlColor; }
    QtClass* m_control;
    UINT m_ctlColor = 0;  // the WM_CTLCOLOR* message the owner is asked before painting
};

}  // namespace wincontrol
