/*
 * Runs the shell's folder browser and keeps its outcome. DoModal passes this object through
 * lParam, so the static callback can preselect the initial folder and, with kStatusText, record
 * the selected path.
 */
#include "ui/shell/CDlgFolder.h"

CDlgFolder::CDlgFolder(LPCTSTR title, LPCTSTR initialFolder, CWnd* parent, UINT flags)
    : m_title(title ? title : u""), m_initial(initialFolder ? initialFolder : u""), m_flags(flags)
{
    m_pParentWnd = parent;
}

int CDlgFolder::BrowseCallback(HWND, UINT message, LPARAM lParam, LPARAM data)
{
    auto* self = reinterpret_cast<CDlgFolder*>(data);
    if (message == BFFM_INITIALIZED) {
        if (!self->m_initial.IsEmpty())
            SetBrowseSelection(self->m_initial);
    } else if (message == BFFM_SELCHANGED && (self->m_flags & kStatusText)) {
        const auto* path = reinterpret_cast<LPCTSTR>(lParam);
        if (path && *path)
            self->m_status = path;
    }
    return 0;
}

INT_PTR CDlgFolder::DoModal()
{
    BROWSEINFO info;
    info.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    info.lpszTitle = m_title;
    info.ulFlags = m_flags;
    info.lpfn = &CDlgFolder::BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    const CString chosen = SHBrowseForFolder(&info);
    // An empty result gives -1 and leaves m_path alone, so GetPath still returns the path of an
    // earlier successful run.
    if (chosen.IsEmpty())
        return -1;
    m_path = chosen;
    return IDOK;
}
