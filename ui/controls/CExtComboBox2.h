#pragma once
// CExtComboBox2: the kit's combo box for tool bars. It keeps what the bar
// needs to create it later (width, drop-down height, id, style), tells its
// owner about Enter, Esc, Up and Down through a message the bar chooses, and
// selects list items from command ids 1024 + index, which menu items use.

#include "platform/kit/CExtControls.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/mfc/CString.h"

class CExtComboBox2 : public CExtComboBox {
public:
    static constexpr UINT kFirstItemCommand = 1024;

    explicit CExtComboBox2(const CString& caption = CString());

    void SetCreateParams(int width, int dropHeight, UINT id, DWORD style);
    /// Creates the window as the bar does: style plus WS_CHILD | WS_VISIBLE,
    /// (0, 0, width, drop-down height).
    BOOL CreateOnBar(CWnd* parent);
    /// 0 stops the key notifications.
    void SetKeyNotifyMessage(UINT message) { m_keyMessage = message; }
    const CString& GetCaption() const { return m_caption; }

    /// The list as a submenu titled with the caption, appended to popup:
    /// items 1024 + i, the selected one checked, each sent to this combo.
    void PutToPopupMenu(CExtPopupMenuWnd* popup);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    /// Item commands are always enabled.
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

private:
    CWnd* NotifyTarget() const;

    CString m_caption;
    int m_width = 0;
    int m_dropHeight = 0;
    UINT m_id = 0;
    DWORD m_style = 0;
    UINT m_keyMessage = 0;
};

/// The kit's popup menu that shows the check marks of the menu it was
/// built from.
class CExtPopupMenuWnd2 : public CExtPopupMenuWnd {
public:
    BOOL UpdateFromMenu(HWND receiver, CMenu* menu);
    /// Gives every item, in submenus too, the check of its menu item.
    static void ApplyChecks(CExtPopupMenuWnd& popup, CMenu& menu);
};
