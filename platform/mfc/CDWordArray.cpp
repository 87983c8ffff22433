#include "platform/mfc/CDWordArray.h"

#include "platform/mfc/CArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

void CDWordArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(GetSize()));
        for (const DWORD v : m_data)
            ar << v;
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, sizeof(DWORD));
    // Grow as the values arrive, so a count the file could not vouch for
    // never allocates ahead of the data.
    m_data.clear();
    m_data.reserve(static_cast<std::size_t>(std::min<ULONGLONG>(count, 1u << 16)));
    for (ULONGLONG k = 0; k < count; ++k) {
        DWORD v;
        ar >> v;
        m_data.push_back(v);
    }
}

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(GetSize()));
        for (const CString& s : m_data)
            ar << s;
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, 1); // an 8-bit empty string is one byte
    m_data.clear();
    m_data.reserve(static_cast<std::size_t>(std::min<ULONGLONG>(count, 1u << 16)));
    for (ULONGLONG k = 0; k < count; ++k) {
        CString s;
        ar >> s;
        m_data.push_back(std::move(s));
    }
}
