#pragma once
// CDlgSaveAs: the save-file dialog that puts the chosen filter's extension
// on the file name and asks before it overwrites a file (the system's own
// overwrite prompt stays off, so the question comes after the extension).

#include "platform/win/CFileDialog.h"

#include <vector>

class CDlgSaveAs : public CFileDialog {
public:
    /// filter as "Name|*.ext|Name|*.a;*.b||"; fileName (or null) the
    /// initial entry, whose extension chooses the initial filter.
    CDlgSaveAs(LPCTSTR title, LPCTSTR filter, LPCTSTR fileName, CWnd* parent = nullptr);

    /// The pattern of each filter entry, in filter order.
    const std::vector<CString>& GetPatterns() const { return m_patterns; }
    /// The file name `name` becomes under the entry's pattern: a single
    /// "*.ext" appends ".ext" unless the name's extension is exactly "ext";
    /// "*.*" (or any other wildcard form) leaves it; several patterns leave
    /// a name that matches one of them and otherwise append the first one's.
    static CString ApplyPattern(const CString& name, const CString& pattern);

protected:
    BOOL OnFileNameOK() override;

private:
    CString m_title;
    std::vector<CString> m_patterns;
};
