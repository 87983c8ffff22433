#pragma once
// Small helpers the preference and conversion pages share: their column
// labels (bold Arial 9, one line, vertically centred), fonts, the width of a
// column of label texts, and size answers for the layout manager.

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/win/WinControls.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/shell/CCtrlLabelFormat.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace pagectl {

constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT;

inline CFont* LabelFont()
{
    return CGlobal::Instance().GetFont(1, 9, true, false);
}

inline CFont* FieldFont()
{
    return CGlobal::Instance().GetFont(1, 9, false, false);
}

inline void SetFont(CWnd& wnd, CFont* font)
{
    wnd.SendMessage(WM_SETFONT, WPARAM(font ? HFONT(font->GetSafeHandle()) : nullptr), FALSE);
}

/// A column label in the bold label font.
inline BOOL CreateLabel(CCtrlLabelFormat& label, const CString& text, CWnd* parent, UINT id)
{
    if (!label.Create(text, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, RECT{0, 0, 0, 0}, parent, id))
        return FALSE;
    SetFont(label, LabelFont());
    label.SetFormat(kLabelFormat);
    return TRUE;
}

/// The widest of the texts in the bold label font, in pixels.
inline int WidestText(std::initializer_list<CString> texts)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(LabelFont());
    int widest = 0;
    for (const CString& text : texts)
        widest = std::max(widest, int(dc.GetTextExtent(text).cx));
    if (old)
        dc.SelectObject(old);
    return widest;
}

/// A stored list of colours; values the stored text lacks come from the
/// setting's default list.
inline void ReadSettingColors(int id, COLORREF* colors, int count)
{
    std::vector<int> values(std::size_t(count), 0);
    CGlobal::Instance().GetSettingIntArrayFilled(id, values.data(), count);
    for (int i = 0; i < count; ++i)
        colors[i] = COLORREF(values[std::size_t(i)]);
}

/// Answers a size query with a minimum (and natural) size.
inline LRESULT AnswerMinimum(LayoutRequest* request, int width, int height)
{
    LayoutSizeInfo& size = request->size;
    if (width >= 0)
        size.naturalWidth = size.minWidth = width;
    if (height >= 0)
        size.naturalHeight = size.minHeight = height;
    return 1;
}

}  // namespace pagectl
