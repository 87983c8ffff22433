#include "core/state/CRegStringValue.h"

#include <vector>

CRegStringValue::CRegStringValue(LPCTSTR path, LPCTSTR defaultText, bool alwaysRead, HKEY root)
    : m_root(root), m_default(defaultText), m_alwaysRead(alwaysRead)
{
    CString full(path);
    full.TrimLeft(u'\\');
    const int last = full.ReverseFind(u'\\');
    if (last < 0) {
        m_valueName = full;
    } else {
        m_keyPath = full.Left(last);
        m_keyPath.TrimRight(u'\\');
        m_valueName = full.Mid(last + 1);
    }
    m_valueName.Trim(u'\\');
    Read();
}

CString CRegStringValue::Get()
{
    if (m_hasRead && !m_alwaysRead)
        return m_text;
    return Read();
}

CString CRegStringValue::Read()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(m_root, m_keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return m_default;
    DWORD size = 0;
    if (RegQueryValueEx(key, m_valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return m_default;
    }
    // Only whole 16-bit units count; the text ends at the first NUL or the data's end.
    std::vector<BYTE> data(std::size_t(size) + 2, 0);
    if (RegQueryValueEx(key, m_valueName, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return m_default;
    }
    RegCloseKey(key);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < std::size_t(size); i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    m_text = CString(std::move(text));
    m_hasRead = true;
    return m_text;
}
