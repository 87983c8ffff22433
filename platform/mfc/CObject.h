#pragma once
// CObject and CRuntimeClass: run-time class records with a name, a schema and
// a base, kind tests, creation by name and the hook the archive uses to write
// and read an object.
//
// A class takes part with a macro pair:
//   class CDvdMenu : public CDvdTgtProjObj {
//       DECLARE_SERIAL(CDvdMenu)
//       ...
//   };
//   IMPLEMENT_SERIAL(CDvdMenu, CDvdTgtProjObj, 0)      // in the .cpp
// DECLARE_DYNAMIC/IMPLEMENT_DYNAMIC give a record only; DECLARE_DYNCREATE/
// IMPLEMENT_DYNCREATE add creation by name; DECLARE_SERIAL/IMPLEMENT_SERIAL add
// a schema so the archive can write the class. The records are constant data
// (no start-up code), and each IMPLEMENT_* adds one registrar that enters its
// record in a function-local table, so start-up order between files never
// matters. A class is found by name only when its object file is linked in:
// a class that nothing else references must be referenced by its program.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

class CArchive;
class CObject;

// Set in a class's schema to accept every stored schema; the reader then asks
// CArchive::GetObjectSchema which one it got.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// The schema of a class that cannot be written to an archive.
constexpr UINT kNoSchema = 0xFFFFu;

struct CRuntimeClass {
    const char* m_lpszClassName;      // 8-bit, as it stands in archives
    int m_nObjectSize;
    UINT m_wSchema;                   // kNoSchema when not serializable
    CObject* (*m_pfnCreateObject)();  // null when not creatable by name
    const CRuntimeClass* m_pBaseClass; // null only for CObject

    // A new object of this class, or null when the class is not creatable.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    bool IsSerializable() const { return (m_wSchema & 0xFFFFu) != kNoSchema; }

    // Registered classes by their exact (case-sensitive) name; null when none.
    static const CRuntimeClass* FromName(std::string_view className);
    static const CRuntimeClass* FromName(LPCTSTR className);
    static CObject* CreateObject(std::string_view className);
    static CObject* CreateObject(LPCTSTR className);
};

// Enters a record in the name table. Used by the IMPLEMENT_* macros; safe to
// run from any static initialiser. A second class of the same name is refused.
struct CClassRegistrar {
    explicit CClassRegistrar(const CRuntimeClass* rc);
};

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Writes or reads the object's own fields; the base has none.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* rc) const;
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static const CRuntimeClass classCObject;
    static constexpr const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    // Derived classes may copy; outside code cannot slice a CObject.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    CObject(CObject&&) noexcept = default;
    CObject& operator=(CObject&&) noexcept = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                                                       \
public:                                                                                   \
    static const CRuntimeClass class##class_name;                                         \
    static constexpr const CRuntimeClass* GetThisClass() { return &class##class_name; }      \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##class_name; }

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)              \
    constinit const CRuntimeClass class_name::class##class_name = {                    \
        #class_name, static_cast<int>(sizeof(class_name)), (schema), (create),         \
        RUNTIME_CLASS(base_name)};                                                     \
    static const CClassRegistrar tq_registrar_##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_name, kNoSchema, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                          \
    CObject* class_name::CreateObject() { return new class_name; }           \
    TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_name, kNoSchema, &class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                     \
    CObject* class_name::CreateObject() { return new class_name; }           \
    TQ_IMPLEMENT_RUNTIMECLASS(class_name, base_name, (schema), &class_name::CreateObject)
