#pragma once
// The arrays the system archives.

#include "platform/mfc/ArrayBase.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

class CArchive;

// Archive form: count, then the 32-bit values (little-endian). Loading
// replaces the contents.
class CDWordArray : public CObject, public mfc_detail::ArrayBase<DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    void Serialize(CArchive& ar) override;
};

// Archive form: count, then the strings. Loading replaces the contents.
class CStringArray : public CObject, public mfc_detail::ArrayBase<CString> {
    DECLARE_SERIAL(CStringArray)
public:
    using ArrayBase::Add;
    INT_PTR Add(LPCTSTR s) { return ArrayBase::Add(CString(s)); }
    void Serialize(CArchive& ar) override;
};
