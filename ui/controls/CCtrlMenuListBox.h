#pragma once
// CCtrlMenuListBox: an owner-drawn list box whose entries look like popup
// menu items: an icon band on the left, the text beside it and the menu's
// highlight on the selected entry. Entry i (an empty string) is drawn from
// record i; an entry without a record (added with LB_ADDSTRING directly)
// draws and measures as an empty item.
//
// The looks come from the kit's paint manager: the menu entry with its icon
// band and highlight, the normal font and colours 1005 (selected text) and
// 1010 (text). Icons are bitmaps (the kit has no command icons of its own).

#include "platform/win/WinCommonControls.h"

#include <memory>
#include <vector>

struct MenuListItem {
    CString text;
    HWND window = nullptr;
    std::unique_ptr<CBitmap> icon;
};

class CCtrlMenuListBox : public CListBox {
public:
    CCtrlMenuListBox();
    ~CCtrlMenuListBox() override;

    /// Appends a record (a copy of the icon, which may be null) and an empty
    /// entry; the entry's index.
    int AddItem(const CBitmap* icon, LPCTSTR text, HWND window);
    void ResetContent();
    const MenuListItem* GetItem(int index) const;
    /// Widest icon + 10 (10 without records).
    int BandWidth() const;

    /// The whole box as WM_PAINT draws it: the menu background with its band,
    /// then every visible entry through DrawItem.
    void PaintTo(CDC* dc);

    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

protected:
    void Repaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint();
    DECLARE_MESSAGE_MAP()

    std::vector<std::unique_ptr<MenuListItem>> m_items;
};
