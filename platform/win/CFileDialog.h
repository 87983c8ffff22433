#pragma once
// The common dialogs, through CModalResponder: CFileDialog (filters
// "Name|*.a;*.b|...||", OFN_ flags, default extension, OnFileNameOK,
// multi-select), SHBrowseForFolder (BFFM_ callback) and CPageSetupDialog
// (Qt's page setup; nothing prints).

#include "platform/win/CDialog.h"

#include <vector>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

struct OPENFILENAME {
    DWORD Flags = 0;
    CString lpstrInitialDir;
    CString lpstrTitle;
    DWORD nFilterIndex = 1;
};

class CFileDialog : public CDialog {
public:
    CFileDialog(BOOL openDialog, LPCTSTR defaultExt = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    /// Multi-select: iterate the chosen paths.
    const std::vector<CString>& GetPaths() const { return m_paths; }
    /// The filter patterns of each "name|patterns" pair, in order.
    const std::vector<std::pair<CString, CString>>& GetFilters() const { return m_filters; }
    OPENFILENAME m_ofn;

protected:
    /// FALSE accepts the chosen name; TRUE refuses it: the dialog stays open
    /// with the name as it then stands (in test mode the next loaded answer
    /// is the user's next choice). m_ofn.nFilterIndex is the chosen filter.
    virtual BOOL OnFileNameOK() { return FALSE; }
    /// Replaces the chosen (first) path, as OnFileNameOK may.
    void SetPathName(const CString& path);

private:
    CString WithDefaultExtension(const CString& path) const;
    std::vector<CString> RunQtDialog();
    BOOL m_bOpenFileDialog;
    CString m_defaultExt;
    CString m_fileName;
    std::vector<std::pair<CString, CString>> m_filters;
    std::vector<CString> m_paths;
};

// SHBrowseForFolder.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTION = WM_USER + 103;
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);
struct BROWSEINFO {
    HWND hwndOwner = nullptr;
    LPCTSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
};
/// The chosen folder, or an empty string when cancelled. The callback gets
/// BFFM_INITIALIZED (it may answer with a starting folder through
/// SetBrowseSelection) and BFFM_SELCHANGED with the chosen folder's path.
CString SHBrowseForFolder(BROWSEINFO* info);

/// A filter as the dialog's type list shows it: the name, then its patterns
/// (";"-separated) once in parentheses, even where the name shows them too.
CString FileDialogFilterText(const CString& name, const CString& patterns);
/// During BFFM_INITIALIZED: the folder to start in.
void SetBrowseSelection(const CString& folder);

class CPageSetupDialog {
public:
    explicit CPageSetupDialog(CWnd* parent = nullptr) : m_pParent(parent) {}
    INT_PTR DoModal();

private:
    CWnd* m_pParent;
};
