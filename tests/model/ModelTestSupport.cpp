/*
 * Turns archive writes into byte vectors and byte vectors back into loading archives, so that
 * tests can compare records or build them by hand. It also holds the counters and the list
 * handling of the two counted classes.
 */
#include "ModelTestSupport.h"

#include "model/objects/ProjArchive.h"

IMPLEMENT_SERIAL(CCountedTarget, CDvdTgtProjObj, 0)
IMPLEMENT_SERIAL(CTestOwner, CDvdTgtProjObj, 0)

int CCountedTarget::s_live = 0;
int CTestOwner::s_live = 0;

Bytes StoreBytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // The archive buffers its output, so it is closed before the file's length and buffer are
        // read.
        ar.Close();
    }
    const auto n = static_cast<std::size_t>(file.GetLength());
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

void LoadBytes(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    // CMemFile works on a writable buffer, so it gets a copy and the caller's bytes stay const.
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

void PutWord(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutDword(Bytes& b, std::uint32_t v)
{
    // Low word first: 0xFFFFFFF0 is appended as F0 FF FF FF.
    PutWord(b, static_cast<std::uint16_t>(v));
    PutWord(b, static_cast<std::uint16_t>(v >> 16));
}

CTestOwner::~CTestOwner()
{
    // The children go while the owner's base part still exists.
    ProjArchive::DeleteOwnedList<CDvdProjObj>(m_children);
    --s_live;
}

void CTestOwner::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ProjArchive::WriteList<CDvdProjObj>(ar, m_children);
        return;
    }
    ProjArchive::ReadOwnedList<CDvdProjObj>(ar, *this, m_children);
}
