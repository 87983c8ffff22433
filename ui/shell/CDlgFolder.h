#pragma once
// CDlgFolder: the folder browser as a dialog class. DoModal answers IDOK
// with the chosen path, IDCANCEL for a choice without a file-system path,
// and -1 when the user cancelled.

#include "platform/win/CFileDialog.h"

class CDlgFolder : public CDialog {
public:
    static constexpr UINT kOnlyFileSystem = BIF_RETURNONLYFSDIRS;
    static constexpr UINT kStatusText = 0x0004;

    CDlgFolder(LPCTSTR title, LPCTSTR initialFolder, CWnd* parent, UINT flags);

    INT_PTR DoModal() override;
    const CString& GetPath() const { return m_path; }
    /// The browser's status line: the selected folder's path with kStatusText.
    const CString& GetStatusText() const { return m_status; }

private:
    static int BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

    CString m_title;
    CString m_initial;
    UINT m_flags;
    CString m_path;
    CString m_status;
};
