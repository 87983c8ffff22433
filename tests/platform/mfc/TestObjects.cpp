/*
 * Registers the test classes and streams their members; one Serialize serves both directions, so
 * loading must read in the order storing wrote.
 */
#include "tests/platform/mfc/TestObjects.h"

IMPLEMENT_SERIAL(CTestShape, CObject, 0)
IMPLEMENT_SERIAL(CLeaf, CTestShape, 0)
IMPLEMENT_SERIAL(CHolder, CTestShape, 0)
IMPLEMENT_SERIAL(CChain, CObject, 0)
IMPLEMENT_DYNAMIC(CAbstractish, CObject)
IMPLEMENT_SERIAL(CSchemaTwo, CObject, 2)
IMPLEMENT_SERIAL(CAnySchema, CObject, VERSIONABLE_SCHEMA | 3)

void CTestShape::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_name;
    else
        ar >> m_name;
}

void CLeaf::Serialize(CArchive& ar)
{
    CTestShape::Serialize(ar);
    if (ar.IsStoring())
        ar << m_value;
    else
        ar >> m_value;
}

CHolder::~CHolder()
{
    if (m_owns) {
        // Both pointers may name one object, which must be deleted once.
        if (m_second != m_first)
            delete m_second;
        delete m_first;
    }
}

void CHolder::Serialize(CArchive& ar)
{
    CTestShape::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_first << m_second;
    } else {
        // Set before the reads, so that if the second one throws, the destructor still frees what
        // the first one loaded.
        m_owns = true;
        ar >> m_first >> m_second;
    }
}

void CChain::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_next;
    else
        ar >> m_next;
}

void CAnySchema::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        m_seenSchema = ar.GetObjectSchema();
}
