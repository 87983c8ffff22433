#pragma once
// CCtrlComboBtn: the program's drop-down chooser. A kit push button (id 4096)
// shows the chosen item; a click opens a popup menu of the items with the
// current one checked. The items live in a hidden combo box (id 0xFFFF), so
// indexes and item data mean what they mean for a combo box, and a pick
// reaches the owner as WM_COMMAND (id, CBN_SELENDOK) with lParam = this
// control's handle, exactly as from a combo box.
//
// Menu commands are 8193 + item index; an empty list shows the one grey
// placeholder 8192, text 150 in parentheses. Only 8193-12288 select, so at
// most 4095 items can be chosen from the menu.

#include "platform/kit/CExtControls.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinControls.h"

#include <map>

class CCtrlComboBtn : public CWnd {
public:
    static constexpr UINT ID_BUTTON = 4096;
    static constexpr UINT ID_LIST = 0xFFFF;
    static constexpr UINT ID_PLACEHOLDER = 8192;
    static constexpr UINT ID_FIRST_ITEM = 8193;
    static constexpr UINT ID_LAST = 12288;
    static constexpr UINT TEXT_NO_ITEMS = 150;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    /// The button's caption; the items stay as they are.
    void SetText(LPCTSTR text);
    BOOL EnableWindow(BOOL enable = TRUE);
    /// The new index, or CB_ERR / CB_ERRSPACE (then the menu stays).
    int AddString(LPCTSTR text);
    /// Empties the items; caption overrides stay for the new items.
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    /// The list's answer; -1 empties the caption, an accepted index shows
    /// the item's display text. The menu is not rebuilt.
    int SetCurSel(int index);
    /// A caption shown on the button instead of the item's list text.
    void SetItemCaption(int index, LPCTSTR text);
    /// The same from a text id of the language module (missing: empty).
    void SetItemCaption(int index, UINT textId);
    /// Override first, else list text; empty for an index past the end.
    CString GetItemText(int index) const;

    virtual void Rebuild();
    virtual void OnUpdateItemCommand(CCmdUI* cmdUI);
    virtual void OnItemCommand(UINT id);

    CExtButton m_button;
    std::map<int, CString> m_captions;
    CComboBox m_list;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
};
