#pragma once
// The application's message boxes. Each wrapper shows the windowing layer's
// message box with the same arguments and result, but catches the box while
// it is created and turns its push buttons into the kit's themed buttons.
// Only the box itself is caught: the hook lets go of the thread's create
// hook on the box's WM_CREATE, so the next window stays as it is.

#include "platform/kit/CExtControls.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <vector>

class CMsgBoxHook : public CWnd {
public:
    CMsgBoxHook() = default;
    ~CMsgBoxHook() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The kit buttons the box's push buttons were subclassed into.
    int GetButtonCount() const { return int(m_buttons.size()); }

private:
    std::vector<std::unique_ptr<CExtButton>> m_buttons;
};

/// The application's box: caption the application title (text 0xE000).
int AppMessageBox(const CString& text, UINT type, UINT helpContext = 0);
int AppMessageBoxEx(CWnd* owner, const CString& text, const CString& caption, UINT type);
/// The text from the string table (empty when the id has none).
int AppMessageBoxId(UINT textId, UINT type, UINT helpContext = 0);
/// The number of kit buttons of the last box shown (for tests).
int LastMessageBoxButtonCount();
/// Puts AppMessageBox behind the model's questions; the application calls it
/// once at start-up.
void RegisterAppMessageBox();
