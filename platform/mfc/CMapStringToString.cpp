/*
 * Finds the stored text of a key and archives the string map as a count followed by key and value
 * pairs, read back in the order they were written.
 */
#include "platform/mfc/CMapStringToString.h"

#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)

bool CMapStringToString::LookupKey(LPCTSTR key, LPCTSTR& storedKey) const
{
    const Assoc* a = Find(key);
    // storedKey keeps its old value when the key is absent.
    if (a)
        storedKey = a->key;
    return a != nullptr;
}

void CMapStringToString::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(GetCount()));
        ForEach([&ar](const CString& key, const CString& value) { ar << key << value; });
        return;
    }
    ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, 2); // two strings of at least one byte each
    CString key;
    CString value;
    while (count-- > 0) {
        ar >> key >> value;
        SetAt(key, value);
    }
}
