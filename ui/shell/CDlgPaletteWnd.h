#pragma once
// CDlgPaletteWnd: a 16-colour subpicture palette on the colour picker pane:
// a title and two rows of eight swatches above the pane; the selected
// swatch takes every colour the pane picks. CDlgPalettePopup is the modal
// dialog around it, with a check box to keep the palette as the default.

#include "ui/shell/CDlgColorWnd.h"

class CDlgPaletteWnd : public CDlgColorWnd {
public:
    enum : UINT { ID_TITLE = 4111, ID_FIRST_SWATCH = 4112 };
    static constexpr int kEntries = 16;
    static constexpr int kPerRow = 8;

    explicit CDlgPaletteWnd(COLORREF initial);

    void SetPalette(const COLORREF colors[kEntries]);
    void GetPalette(COLORREF colors[kEntries]) const;
    /// As a click on the entry's swatch.
    void SelectEntry(int index);
    int GetSelectedEntry() const { return m_selected; }
    void SetTitle(LPCTSTR text);
    CCtrlColor& Swatch(int index) { return m_swatches[index]; }

    LRESULT OnEditEnter(WPARAM code, LPARAM id) override;
    LRESULT OnColorChanged(WPARAM code, LPARAM notification) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSwatchClicked(UINT id);

    DECLARE_MESSAGE_MAP()

private:
    CFont* m_titleFont = nullptr;
    CExtLabel m_title;
    CCtrlColor m_swatches[kEntries];
    int m_selected = -1;
};

class CDlgPalettePopup : public CDlgColorPopup {
public:
    enum : UINT { ID_KEEP = 4097 };
    static constexpr int kHeight = 400;

    CDlgPalettePopup(const COLORREF palette[CDlgPaletteWnd::kEntries], CWnd* parent);

    /// After DoModal answered IDOK: the 16 colours.
    void GetPalette(COLORREF colors[CDlgPaletteWnd::kEntries]) const;
    /// 1 when the check box was left checked.
    int GetStoreAsDefault() const { return m_storeAsDefault; }

    BOOL OnInitDialog() override;

protected:
    CDlgColorWnd* CreatePane(COLORREF initial) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    SIZE DialogSize() const override { return SIZE{kWidth, kHeight}; }
    void OnKeepClicked();

    DECLARE_MESSAGE_MAP()

private:
    CExtCheckBox m_keep;
    int m_storeAsDefault = 0;
    COLORREF m_palette[CDlgPaletteWnd::kEntries];
};
