/*
 * Normalises asset token paths to backslashes, joins paths relative to another token's folder, and
 * hashes and archives the result.
 */
#include "assets/core/CAssetToken.h"

#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CAssetToken, CObject, 0)

namespace {

CString ToTokenSeparators(LPCTSTR path)
{
    CString text(path);
    text.Replace(u'/', u'\\');
    return text;
}

} // namespace

CAssetToken::CAssetToken(LPCTSTR path) : m_path(ToTokenSeparators(path)) {}

CAssetToken::CAssetToken(const CString& path) : m_path(ToTokenSeparators(path)) {}

CAssetToken::CAssetToken(const CAssetToken& base, LPCTSTR path)
{
    const CString given = ToTokenSeparators(path);
    if (given.GetAt(0) == u'\\') {
        m_path = given;
        return;
    }
    // The base's last component is cut off: "img/b.png" against "\proj\3\a.def" gives
    // "\proj\3\img\b.png". A base without a backslash leaves the folder empty, so the result is a
    // backslash and the name.
    const int cut = base.m_path.ReverseFind(u'\\');
    CString folder = cut >= 0 ? base.m_path.Left(cut) : CString();
    // Exactly one backslash between the folder and the name.
    while (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) == u'\\')
        folder.Truncate(folder.GetLength() - 1);
    int skip = 0;
    while (given.GetAt(skip) == u'\\')
        ++skip;
    m_path = folder + u'\\' + given.Mid(skip);
}

UINT CAssetToken::HashText(const CString& text)
{
    UINT hash = 0;
    // Order matters: "ab" gives 97 * 33 + 98 = 3299, "ba" 3331.
    for (char16_t unit : text.View())
        hash = hash * 33u + unit;
    return hash;
}

void CAssetToken::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_path;
    else
        ar >> m_path;
}
