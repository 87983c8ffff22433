#pragma once
// CWndInspCommon_Color: the page that edits the four entries of one
// subpicture colour record: per entry the key colour (the colour the
// program's views show), the palette colour (one of the record's sixteen)
// and the contrast. The page writes the record itself and then sends its
// owner (else its parent) the notification message with wParam the record.
//
// CExtColorButton2 is the key-colour button: the kit's colour grid whose
// custom-colour command opens the program's colour picker.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CExtCustomColorButton.h"
#include "ui/controls/CExtLayoutWnd.h"

class CDvdColor;

/// The shared pieces of the colour pages: a contrast list of "0" to "15",
/// its drop-down height kept after each layout (the combo's height is its
/// drop height), and the palette entry of a colour (-1 for none).
void FillContrastCombo(CExtComboBox& combo);
void KeepDropHeight(CWnd& parent, CExtComboBox& combo, int height);
int PaletteIndexOf(const COLORREF* palette, int count, COLORREF color);

class CExtColorButton2 : public CExtCustomColorButton {
public:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The colour picker on the button's colour; on OK the button takes the
    /// colour and tells its parent that a colour was finally chosen.
    void OnCustomColor(LPARAM lParam);

    COLORREF m_before = 0;  // the colour before the popup opened
};

class CWndInspCommon_Color : public CExtLayoutWnd {
public:
    static constexpr UINT ID_HEADER_KEY = 4096;
    static constexpr UINT ID_HEADER_PALETTE = 4097;
    static constexpr UINT ID_HEADER_CONTRAST = 4098;
    /// Entry k: key-colour button 4099 + 3k, palette button 4100 + 3k,
    /// contrast combo 4101 + 3k.
    static constexpr UINT ID_FIRST_ENTRY = 4099;
    static constexpr int kEntries = 4;
    static constexpr int kPaletteColors = 16;

    /// A null table gives the default table (entry 3 on top).
    explicit CWndInspCommon_Color(const ExtLayoutEntry* table = nullptr);
    /// Window name "CWndInspCommon_Color", WS_CLIPCHILDREN added.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT notifyMessage);

    /// Binds the record (not owned; null unbinds) and shows it.
    void SetColor(CDvdColor* color);
    CDvdColor* GetColor() const { return m_color; }
    /// Shows the bound record in the buttons and combos.
    void UpdateControls();

    void RecalcLayout(UINT type, int cx, int cy) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CExtColorButton2& GetKeyButton(int entry) { return m_keyButtons[entry]; }
    CExtCustomColorButton& GetPaletteButton(int entry) { return m_paletteButtons[entry]; }
    CExtComboBox& GetContrastCombo(int entry) { return m_contrast[entry]; }

protected:
    virtual int OnCreate(LPCREATESTRUCT cs);
    /// A colour finally chosen on any of the eight buttons.
    virtual LRESULT OnColorChanged(WPARAM color, LPARAM cookie);
    /// The palette buttons' custom-colour command: edits the sixteen colours.
    virtual LRESULT OnEditPalette(WPARAM wParam, LPARAM lParam);
    void OnContrastChanged();
    void ReportChange();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CExtLabel m_headers[3];
    CExtColorButton2 m_keyButtons[kEntries];
    CExtCustomColorButton m_paletteButtons[kEntries];
    CExtComboBox m_contrast[kEntries];
    CDvdColor* m_color = nullptr;  // not owned
    UINT m_notifyMessage = WM_USER;

    DECLARE_MESSAGE_MAP()
};
