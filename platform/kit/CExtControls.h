#pragma once
// The kit's dialog controls over the standard ones: CExtButton (may carry a
// drop-down menu whose command goes to the button's parent; can subclass an
// existing "Button"), CExtCheckBox, CExtRadioButton, CExtLabel (paints its
// own text through an overridable call), CExtEdit, CExtComboBox, and
// CExtResizableDialog (child windows anchored in percent of the size change).

#include "platform/win/CDialog.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinControls.h"

#include <vector>

class CExtButton : public CButton {
public:
    /// The drop-down menu; the button owns it.
    CMenu m_menu;
    /// TPM_ alignment of the drop-down.
    UINT m_menuAlignment = TPM_LEFTALIGN;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    /// The focus frame of a focused button (on by default); applies to the
    /// button's window when it exists.
    void SetDrawFocusRect(BOOL draw);
    BOOL GetDrawFocusRect() const { return m_drawFocusRect; }

private:
    BOOL m_drawFocusRect = TRUE;
};

class CExtCheckBox : public CExtButton {};
class CExtRadioButton : public CExtButton {};
class CExtEdit : public CEdit {};
class CExtComboBox : public CComboBox {};

class CExtLabel : public CWnd {
public:
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// Draws the text (DT_ format from the SS_ alignment) in the rectangle.
    virtual void OnDrawLabelText(CDC& dc, const RECT& rect, const CString& text, UINT format, bool enabled);
};

class CExtResizableDialog : public CDialog {
public:
    using CDialog::CDialog;
    /// Anchors a child: each edge moves by the given percent of the dialog's
    /// growth (left/top: of the width/height change; 100 on right/bottom
    /// stretches with the dialog).
    void AddAnchor(UINT id, SIZE topLeftPercent, SIZE bottomRightPercent);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Anchor {
        UINT id;
        SIZE topLeft;
        SIZE bottomRight;
        RECT start;
    };
    std::vector<Anchor> m_anchors;
    SIZE m_startSize{-1, -1};
};
