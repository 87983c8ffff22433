/*
 * Runs a system message box with a window hook around it. WithHook arms a CMsgBoxHook on its
 * stack, the box's WM_CREATE disarms it, and WM_INITDIALOG wraps the buttons found; the call
 * returns once the box has closed, and the button count is stored for LastMessageBoxButtonCount.
 * The public functions differ in where text, caption and owner come from, and
 * RegisterAppMessageBox routes the model's questions to AppMessageBox.
 */
#include "ui/controls/CMsgBoxHook.h"

#include "model/styles/AppMessageBoxHook.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CDialog.h"

#include <cwctype>

namespace {

constexpr UINT kAppTitleText = 0xE000;

int& LastButtonCount()
{
    static int count = 0;  // the UI thread's last box
    return count;
}

bool IsButtonClass(const CWnd* wnd)
{
    // The class name is read into a buffer of 10 characters, as the box's
    // buttons are looked for.
    TCHAR name[10] = {};
    ::GetClassName(wnd->m_hWnd, name, 10);
    const char16_t* expected = u"button";
    int i = 0;
    for (; name[i] && expected[i]; ++i) {
        if (std::towlower(wint_t(name[i])) != wint_t(expected[i]))
            return false;
    }
    // Both strings must end together: "Button" matches in any letter case, while "ButtonEx" stops
    // at index 6 with a letter left and fails.
    return name[i] == 0 && expected[i] == 0;
}

template <class Show>
int WithHook(Show show)
{
    CMsgBoxHook hook;
    CWnd::HookWindowCreate(&hook);
    const int result = show();
    // A box that was never created leaves the hook armed: take it back.
    CWnd::HookWindowCreate(nullptr);
    // Written after each box closes, so with nested boxes the outer one's count is what remains; a
    // box that was never created stores 0.
    LastButtonCount() = hook.GetButtonCount();
    if (hook.m_hWnd)
        hook.UnsubclassWindow();
    return result;
}

}  // namespace

CMsgBoxHook::~CMsgBoxHook()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        UnsubclassWindow();
    for (auto& button : m_buttons) {
        if (button->m_hWnd && ::IsWindow(button->m_hWnd))
            button->UnsubclassWindow();
    }
}

LRESULT CMsgBoxHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        CWnd::HookWindowCreate(nullptr);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    if (message != WM_INITDIALOG)
        return CWnd::WindowProc(message, wParam, lParam);
    // The box handles the message first, and its answer is returned unchanged after the buttons
    // are wrapped.
    const LRESULT result = Default();
    std::vector<HWND> found;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (::IsWindow(child->m_hWnd) && IsButtonClass(child))
            found.push_back(child->m_hWnd);
    }
    if (!found.empty()) {
        // Wrappers from an earlier pass let go of their live windows before clear() destroys them.
        for (auto& button : m_buttons) {
            if (button->m_hWnd && ::IsWindow(button->m_hWnd))
                button->UnsubclassWindow();
        }
        m_buttons.clear();
        for (HWND hwnd : found) {
            auto button = std::make_unique<CExtButton>();
            button->SubclassWindow(hwnd);
            m_buttons.push_back(std::move(button));
        }
    }
    return result;
}

int AppMessageBox(const CString& text, UINT type, UINT /*helpContext*/)
{
    CString caption = CLangModule::Get().LoadString(kAppTitleText);
    // With no title text in the string table, the application's name becomes the caption.
    if (caption.IsEmpty())
        caption = AfxGetAppName();
    return WithHook([&] { return ::MessageBox(nullptr, text, caption, type); });
}

int AppMessageBoxEx(CWnd* owner, const CString& text, const CString& caption, UINT type)
{
    return WithHook([&] { return ::MessageBox(owner ? owner->m_hWnd : nullptr, text, caption, type); });
}

int AppMessageBoxId(UINT textId, UINT type, UINT helpContext)
{
    return AppMessageBox(CLangModule::Get().LoadString(textId), type, helpContext);
}

int LastMessageBoxButtonCount()
{
    return LastButtonCount();
}

void RegisterAppMessageBox()
{
    SetAppMessageBoxHook([](const CString& text, UINT flags, UINT helpId) { return AppMessageBox(text, flags, helpId); });
}
