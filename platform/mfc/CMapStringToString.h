#pragma once
// The hashed maps the system keeps (see MapBase.h for the bucket order that
// iteration follows).

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/MapBase.h"

#include <cstdint>

class CArchive;

namespace mfc_detail {

struct StringKeyTraits {
    // hash = hash * 33 + unit over the 16-bit units up to the first NUL.
    static UINT Hash(LPCTSTR key)
    {
        if (!key)
            throw CInvalidArgException();
        UINT hash = 0;
        while (*key)
            hash = (hash << 5) + hash + *key++;
        return hash;
    }
    static bool Equal(const CString& a, LPCTSTR b) { return a == b; }
};

struct PtrKeyTraits {
    static UINT Hash(void* key) { return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key) >> 4); }
    static bool Equal(void* a, void* b) { return a == b; }
};

} // namespace mfc_detail

// Keys compare exactly (case-sensitive). Archive form: count, then key and
// value strings in iteration order; loading adds to what is there.
class CMapStringToString : public CObject,
                          public mfc_detail::MapBase<CString, CString, LPCTSTR, mfc_detail::StringKeyTraits> {
    DECLARE_SERIAL(CMapStringToString)
public:
    using MapBase::Lookup;
    // Points key at the stored key text; false when absent.
    bool LookupKey(LPCTSTR key, LPCTSTR& storedKey) const;
    static UINT HashKey(LPCTSTR key) { return mfc_detail::StringKeyTraits::Hash(key); }
    void Serialize(CArchive& ar) override;
};

// Plain pointers both ways; it has no archive form.
class CMapPtrToPtr : public CObject, public mfc_detail::MapBase<void*, void*, void*, mfc_detail::PtrKeyTraits> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    static UINT HashKey(void* key) { return mfc_detail::PtrKeyTraits::Hash(key); }
};
