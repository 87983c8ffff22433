/*
 * Archives object and string lists as a count followed by the elements from head to tail. Loading
 * appends them in the same order after whatever the list already holds.
 */
#include "platform/mfc/CObList.h"

#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)

void CObList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(GetCount()));
        // GetNext returns the current element and moves p on; p becomes null after the tail, which
        // ends the loop.
        for (POSITION p = GetHeadPosition(); p;)
            ar << GetNext(p);
        return;
    }
    ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, 2); // every reference takes at least its 16-bit tag
    while (count-- > 0)
        AddTail(ar.ReadObject(nullptr));
}

void CStringList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(GetCount()));
        for (POSITION p = GetHeadPosition(); p;)
            ar << GetNext(p);
        return;
    }
    ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, 1); // an 8-bit empty string is one byte
    CString s;
    while (count-- > 0) {
        ar >> s;
        AddTail(s);
    }
}
