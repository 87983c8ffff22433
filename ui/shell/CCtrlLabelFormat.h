#pragma once
// CCtrlLabelFormat: the kit's label drawn with chosen text-format flags (33:
// single line centred, 40: single line at the bottom) in the font it was
// given, where the kit's label would wrap its text from the top.

#include "platform/kit/CExtControls.h"

class CCtrlLabelFormat : public CExtLabel {
public:
    void SetFormat(UINT format) { m_format = format; }
    UINT GetFormat() const { return m_format; }

protected:
    void OnDrawLabelText(CDC& dc, const RECT& rect, const CString& text, UINT format, bool enabled) override;

private:
    UINT m_format = 0;
};
