#pragma once
// The base of every project object: a named object with a rectangle that
// can copy itself and write itself to an archive.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>

class CArchive;

class CDvdProjObj : public CObject {
    DECLARE_SERIAL(CDvdProjObj)
public:
    /// An empty name, an all-zero rectangle and an identity of its own.
    CDvdProjObj();
    ~CDvdProjObj() override;
    CDvdProjObj(const CDvdProjObj&) = delete;
    CDvdProjObj& operator=(const CDvdProjObj&) = delete;

    /// Name, then left, top, right, bottom as signed 32-bit values.
    void Serialize(CArchive& ar) override;

    /// A new object of the same class, owned by the caller. The base copies
    /// the name only; the copy's rectangle is all zero.
    virtual CDvdProjObj* Clone() const;
    /// The name's characters, valid while the object lives and keeps its name.
    virtual LPCTSTR GetName() const;
    /// Null stores an empty name.
    virtual void SetName(LPCTSTR name);
    virtual CString GetDisplayName() const;
    virtual RECT GetRect() const;
    /// Null makes all four values 0.
    virtual void SetRect(const RECT* rect);

    /// A number no other object made in this run holds (a copy gets its own).
    /// It lives in memory only: undo and redo hand it to the object they
    /// read back, so "the same menu" survives a restore; files never hold it.
    std::uint64_t GetIdentity() const { return m_identity; }
    void SetIdentity(std::uint64_t identity) { m_identity = identity; }

protected:
    CString m_strName;
    RECT m_rect{0, 0, 0, 0};

private:
    std::uint64_t m_identity;
};
