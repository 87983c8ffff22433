#pragma once
// The lists the system keeps and archives. None of them owns what its
// pointers point at: whoever fills a CObList deletes its objects.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/ListBase.h"

class CArchive;

// Archive form: count, then an object reference per element in list order.
// Loading appends, reading the elements without a class check.
class CObList : public CObject, public mfc_detail::ListBase<CObject*> {
    DECLARE_SERIAL(CObList)
public:
    void Serialize(CArchive& ar) override;
};

// Holds plain pointers; it has no archive form.
class CPtrList : public CObject, public mfc_detail::ListBase<void*> {
    DECLARE_DYNAMIC(CPtrList)
};

// Archive form: count, then the strings. Loading appends.
class CStringList : public CObject, public mfc_detail::ListBase<CString> {
    DECLARE_SERIAL(CStringList)
public:
    using ListBase::AddHead;
    using ListBase::AddTail;
    POSITION AddHead(LPCTSTR s) { return ListBase::AddHead(CString(s)); }
    POSITION AddTail(LPCTSTR s) { return ListBase::AddTail(CString(s)); }
    void Serialize(CArchive& ar) override;
};
