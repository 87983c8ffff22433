#pragma once
// The colour picker: a popup of the shared table of 40 colours in 8 x 5
// cells of 20 pixels, with a default button above and a custom button below;
// CExtColorButton opens it and shows the chosen colour. Choosing posts the
// registered messages below to the receiver: wParam the colour, lParam the
// cookie the caller gave. The geometry, hit test, painting and keys are
// virtual so a derived popup can change them.

#include "platform/kit/CExtControls.h"

#include <array>

struct ExtColorEntry {
    COLORREF color;
    const char16_t* name;
};
/// The shared table: 40 colours with their names, row by row.
const std::array<ExtColorEntry, 40>& ExtColorTable();

class CExtPopupColorMenuWnd : public CWnd {
public:
    static UINT g_nMsgNotifyColorChanged();
    static UINT g_nMsgNotifyColorChangedFinally();
    static UINT g_nMsgNotifyCustColor();

    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;
    static constexpr int kCell = 20;
    static constexpr int kButtonHeight = 22;
    /// Hit-test answers beside a cell index 0..39.
    static constexpr int HT_NONE = -1;
    static constexpr int HT_DEFAULT = -2;
    static constexpr int HT_CUSTOM = -3;

    LPARAM m_lParamCookie = 0;
    UINT m_trackFlags = 0;  // the flags of the last tracking
    COLORREF m_clrDefault = RGB(0, 0, 0);
    COLORREF m_clrInitial = RGB(0, 0, 0);
    /// Where the chosen colour is also stored (optional).
    COLORREF* m_pClrResult = nullptr;
    bool m_bEnableBtnColorDefault = true;
    bool m_bEnableBtnColorCustom = true;

    /// Shows the popup at a screen point (in test mode the responder's colour
    /// answer is the choice); answers whether a colour was chosen.
    virtual BOOL TrackColorPickerMenu(HWND receiver, POINT screen);
    /// As above with the menu flags (the low four bits say where the popup opens
    /// beside the excluded area: 1 right of it, 3 left of it, 6 above it, else below;
    /// 0x20 and 0x40 are kept for the caller) and an area the popup must not cover.
    BOOL TrackColorPickerMenu(HWND receiver, POINT screen, UINT flags, const RECT* exclude);
    UINT GetTrackFlags() const { return m_trackFlags; }

    virtual SIZE MeasureSize() const;
    virtual int HitTest(POINT client) const;
    virtual void PaintPicker(CDC& dc);
    /// Arrows move the hot cell, Enter chooses it, Esc closes.
    virtual bool OnPickerKey(UINT vk);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    RECT CellRect(int index) const;
    void Choose(COLORREF color);
    HWND m_receiver = nullptr;
    int m_hot = 0;
    bool m_done = false;
    bool m_chosen = false;
};

/// The name of a colour: the shared table's name where it holds the
/// colour, else its channels ("RGB(12, 34, 56)").
CString ExtColorName(COLORREF color);

/// A push button that shows m_clrSelected as a swatch over its face (read
/// each time it paints), with the colour's name as its tool tip, and opens the
/// picker when clicked.
class CExtColorButton : public CExtButton {
public:
    COLORREF m_clrSelected = RGB(0, 0, 0);
    COLORREF m_clrDefault = RGB(0, 0, 0);
    LPARAM m_lParamCookie = 0;
    /// The picker's default-colour ("Automatic") button is offered only
    /// where a caller switches it on.
    bool m_bEnableBtnColorDefault = false;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_swatch = false;  // the swatch is on the button's face
};
