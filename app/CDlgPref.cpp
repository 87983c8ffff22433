/*
 * Supplies the five preference pages, which are members of the dialog, and links the palette page
 * to the colour page.
 */
#include "app/CDlgPref.h"

#include "core/text/CResString.h"

CDlgPref::CDlgPref(CWnd* parent) : CDlgPropTab(CResString(331), parent) {}

CDlgPropTabPage* CDlgPref::CreatePage(int index, CString& title)
{
    // Both arrays follow the order of the Page enum.
    static constexpr UINT kCaptions[] = {159, 345, 182, 143, 350};
    CDlgPropTabPage* pages[] = {&m_general, &m_folders, &m_palette, &m_colors, &m_tools};
    if (index < 0 || index >= 5)
        return nullptr;
    title = CString(u" ") + CResString(kCaptions[index]) + u" ";
    return pages[index];
}

int CDlgPref::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgPropTab::OnCreate(create) == -1)
        return -1;
    // CDlgPrefClr::WindowProc answers WM_USER by reading the saved palette again.
    m_palette.SetNotifyTarget(&m_colors, WM_USER);
    return 0;
}
