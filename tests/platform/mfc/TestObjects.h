#pragma once
// Small serializable classes for the archive and run-time class tests.

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CObject.h"

#include <ostream>

// Lets test failures show CString values as text.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}

// A base with a name; CLeaf and CHolder derive from it.
class CTestShape : public CObject {
    DECLARE_SERIAL(CTestShape)
public:
    void Serialize(CArchive& ar) override;
    CString m_name;
};

class CLeaf : public CTestShape {
    DECLARE_SERIAL(CLeaf)
public:
    void Serialize(CArchive& ar) override;
    int m_value = 0;
};

// Holds two references that may point at the same object.
class CHolder : public CTestShape {
    DECLARE_SERIAL(CHolder)
public:
    ~CHolder() override;
    void Serialize(CArchive& ar) override;
    CObject* m_first = nullptr;
    CObject* m_second = nullptr;
    bool m_owns = false;
};

// Each link holds the next one in full: a chain nests one level per link.
class CChain : public CObject {
    DECLARE_SERIAL(CChain)
public:
    ~CChain() override { delete m_next; }
    void Serialize(CArchive& ar) override;
    CChain* m_next = nullptr;
};

// Registered but not creatable by name.
class CAbstractish : public CObject {
    DECLARE_DYNAMIC(CAbstractish)
};

// Schema 2, and a class that accepts any stored schema.
class CSchemaTwo : public CObject {
    DECLARE_SERIAL(CSchemaTwo)
};

class CAnySchema : public CObject {
    DECLARE_SERIAL(CAnySchema)
public:
    void Serialize(CArchive& ar) override;
    UINT m_seenSchema = 0;
};
