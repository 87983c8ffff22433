#include "ui/shell/CDlgSaveAs.h"

#include "core/files/CPathString.h"
#include "core/text/CResString.h"
#include "ui/controls/CMsgBoxHook.h"

namespace {

constexpr UINT kOverwriteText = 130;

// The extension of a "*.ext" pattern; empty for any other form.
CString PlainExtension(const CString& pattern)
{
    if (pattern.GetLength() < 3 || pattern.Left(2) != CString(u"*."))
        return CString();
    const CString extension = pattern.Mid(2);
    if (extension.FindOneOf(u"*?;") != -1)
        return CString();
    return extension;
}

std::vector<CString> SplitPatterns(const CString& pattern)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int end = pattern.Find(u';', start);
        parts.push_back(pattern.Mid(start, end < 0 ? pattern.GetLength() - start : end - start));
        if (end < 0)
            return parts;
        start = end + 1;
    }
}

}  // namespace

CDlgSaveAs::CDlgSaveAs(LPCTSTR title, LPCTSTR filter, LPCTSTR fileName, CWnd* parent)
    : CFileDialog(FALSE, nullptr, fileName, OFN_HIDEREADONLY, filter, parent), m_title(title ? title : u"")
{
    m_ofn.lpstrTitle = m_title;
    const CString text(filter ? filter : u"");
    for (int at = text.Find(u"|*"); at != -1; at = text.Find(u"|*", at + 1)) {
        const int end = text.Find(u'|', at + 1);
        m_patterns.push_back(text.Mid(at + 1, end < 0 ? text.GetLength() - at - 1 : end - at - 1));
    }
    m_ofn.nFilterIndex = 1;
    const CString extension = CPathString(fileName ? fileName : u"").GetExtension();
    if (!extension.IsEmpty()) {
        for (std::size_t i = 0; i < m_patterns.size(); ++i) {
            if (m_patterns[i].Find(extension) != -1) {
                m_ofn.nFilterIndex = DWORD(i + 1);
                break;
            }
        }
    }
}

CString CDlgSaveAs::ApplyPattern(const CString& name, const CString& pattern)
{
    const CString extension = CPathString(name).GetExtension();
    const std::vector<CString> parts = SplitPatterns(pattern);
    for (const CString& part : parts) {
        const CString plain = PlainExtension(part);
        if (plain.IsEmpty())
            return name;
        if (plain == extension)
            return name;
    }
    return name + u"." + PlainExtension(parts.front());
}

BOOL CDlgSaveAs::OnFileNameOK()
{
    if (CFileDialog::OnFileNameOK())
        return TRUE;
    const DWORD index = m_ofn.nFilterIndex;
    CString path = GetPathName();
    if (index >= 1 && index <= m_patterns.size()) {
        path = ApplyPattern(path, m_patterns[index - 1]);
        SetPathName(path);
    }
    if (CPathString(path).FileExists()) {
        CString question;
        question.Format(CResString(kOverwriteText), static_cast<LPCTSTR>(path));
        if (AppMessageBoxEx(nullptr, question, m_title, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return TRUE;
    }
    return FALSE;
}
