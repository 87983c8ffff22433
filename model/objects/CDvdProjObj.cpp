/*
 * Numbers each project object at construction and stores its name and rectangle; while a load
 * scope is active, reading and destruction both report the object to it.
 */
#include "model/objects/CDvdProjObj.h"

#include "model/objects/CProjLoadScope.h"
#include "platform/mfc/CArchive.h"

#include <atomic>

IMPLEMENT_SERIAL(CDvdProjObj, CObject, 0)

namespace {
// Objects are also made on the build's thread (its private copy).
std::atomic<std::uint64_t> s_lastIdentity{0};
}  // namespace

// Incrementing before use makes the first identity 1, so 0 stays free to mean none, as
// CDvdProject::FindObject takes it.
CDvdProjObj::CDvdProjObj() : m_identity(++s_lastIdentity) {}

CDvdProjObj::~CDvdProjObj()
{
    if (CProjLoadScope* scope = CProjLoadScope::Active())
        scope->Forget(this);
}

void CDvdProjObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strName;
        ar << m_rect;
        return;
    }
    // Comes before the first field is read, so the scope has been told of an object whose read
    // throws halfway.
    if (CProjLoadScope* scope = CProjLoadScope::Active())
        scope->Started(this);
    ar >> m_strName;
    ar >> m_rect;
}

CDvdProjObj* CDvdProjObj::Clone() const
{
    auto* copy = new CDvdProjObj;
    copy->m_strName = m_strName;
    return copy;
}

LPCTSTR CDvdProjObj::GetName() const
{
    return m_strName;
}

void CDvdProjObj::SetName(LPCTSTR name)
{
    m_strName = name; // null gives an empty text
}

CString CDvdProjObj::GetDisplayName() const
{
    return m_strName;
}

RECT CDvdProjObj::GetRect() const
{
    return m_rect;
}

void CDvdProjObj::SetRect(const RECT* rect)
{
    m_rect = rect ? *rect : RECT{0, 0, 0, 0};
}
