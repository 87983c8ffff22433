/*
 * Makes class records findable by name and answers kind tests. Registrars enter their records in a
 * shared table, FromName searches it under the same lock, and CreateObject calls the factory of
 * the record found. Kind tests follow the base pointers from record to record and do not use the
 * table.
 */
#include "platform/mfc/CObject.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct ClassTable {
    std::mutex lock; // guards byName
    // The transparent comparison lets find() take a string_view without building a std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

// Function-local so registrars in any translation unit may use it during
// static initialisation.
ClassTable& Classes()
{
    static ClassTable table;
    return table;
}

} // namespace

// The root of the base chain: its null base ends the walk in IsDerivedFrom. It has no registrar,
// so FromName tests for its name separately.
constinit const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)),
                                                       kNoSchema, nullptr, nullptr};

CClassRegistrar::CClassRegistrar(const CRuntimeClass* rc)
{
    ClassTable& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    t.byName.emplace(rc->m_lpszClassName, rc);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Starts at this record, so a class counts as derived from itself. Records are compared by
    // address, not by name, and a null base gives false.
    for (const CRuntimeClass* rc = this; rc; rc = rc->m_pBaseClass) {
        if (rc == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view className)
{
    if (className == "CObject")
        return &CObject::classCObject;
    ClassTable& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.byName.find(className);
    return it == t.byName.end() ? nullptr : it->second;
}

const CRuntimeClass* CRuntimeClass::FromName(LPCTSTR className)
{
    return FromName(CStringToAnsi(CString(className)));
}

CObject* CRuntimeClass::CreateObject(std::string_view className)
{
    const CRuntimeClass* rc = FromName(className);
    return rc ? rc->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCTSTR className)
{
    const CRuntimeClass* rc = FromName(className);
    return rc ? rc->CreateObject() : nullptr;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

bool CObject::IsKindOf(const CRuntimeClass* rc) const
{
    // GetRuntimeClass is virtual, so the walk starts at the object's actual class. A class without
    // a DECLARE_* macro answers as its nearest base that has one.
    return GetRuntimeClass()->IsDerivedFrom(rc);
}
