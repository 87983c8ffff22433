/*
 * Turns values, strings and object graphs into a little-endian byte stream over a CFile and back,
 * through one buffer whose cursor serves either storing or loading, as the mode decides. Values
 * funnel into Read and Write, which refill or empty the buffer. Objects and classes draw numbers
 * from one running counter, so both directions must number them in the same order: class first,
 * then object, then the object's contents. Storing looks numbers up by pointer in m_storeMap;
 * loading uses them as positions in m_loadArray, whose size therefore stays equal to m_nMapCount.
 * Close must run before destruction if write errors matter.
 */
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Indices from here on need the long form: 0x7FFF | 0x8000 would be 0xFFFF, which already means a
// new class.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Keeps every index clear of bit 31, which marks a class in the 32-bit tag.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
// Longer class names are not ours: the reader refuses them as unknown.
constexpr WORD kMaxClassNameLength = 63;
// Where the file cannot tell its length, long strings are read in pieces of
// this many units so a corrupt length cannot make one huge allocation.
constexpr std::size_t kReadChunk = 1 << 16;

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_pFile(file), m_nMode(mode)
{
    if (!file)
        throw CInvalidArgException();
    // A small or negative bufferSize still gives 128 bytes, so a single number always fits once
    // the buffer has been emptied.
    m_buffer.resize(static_cast<std::size_t>(std::max(bufferSize, 128)));
    m_strFileName = file->GetFilePath();
    m_loadArray.emplace_back(); // index 0: no object
}

CArchive::~CArchive()
{
    // A loading archive passes here too: its Flush hands unread bytes back, so the file ends up at
    // the logical read position.
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report; Close() is the way to see the error.
        }
    }
}

void CArchive::Throw(int cause) const
{
    throw CArchiveException(cause, m_strFileName);
}

void CArchive::CheckStoring() const
{
    // A closed or aborted archive has no file, and that is reported before a wrong direction is.
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (IsLoading())
        Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (IsStoring())
        Throw(CArchiveException::writeOnly);
}

CFile* CArchive::GetFile()
{
    if (m_pFile)
        Flush();
    return m_pFile;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        if (m_nBufCur > 0) {
            const auto n = static_cast<UINT>(m_nBufCur);
            // Cleared before the write: if Write throws, a later Close or destructor does not send
            // the same bytes a second time.
            m_nBufCur = 0;
            m_pFile->Write(m_buffer.data(), n);
        }
    } else if (m_nBufMax > m_nBufCur) {
        // The file stands past what the caller has consumed. With 4096 bytes buffered and 100
        // used, it moves back 3996.
        const auto unread = static_cast<LONGLONG>(m_nBufMax - m_nBufCur);
        m_nBufCur = m_nBufMax = 0;
        m_pFile->Seek(-unread, CFile::current);
    } else {
        m_nBufCur = m_nBufMax = 0;
    }
}

void CArchive::Close()
{
    // If this throws, m_pFile stays set, but a storing buffer is already empty, so the destructor
    // has nothing more to write.
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_nBufCur = m_nBufMax = 0;
    m_pFile = nullptr;
}

// Overwrites the whole buffer, so call it only when all buffered bytes are consumed. Afterwards
// m_nBufMax == 0 means the file gave no more data.
void CArchive::FillBuffer()
{
    m_nBufCur = 0;
    m_nBufMax = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckLoading();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    // Buffered bytes go out first, then the rest is chosen by size. With a 4096-byte buffer
    // holding 100 unread bytes, a request for 5000 copies 100 and reads 4900 directly; a request
    // for 4100 copies 100, refills, and takes 4000 from the new contents.
    while (done < count) {
        if (m_nBufCur == m_nBufMax) {
            const UINT want = count - done;
            if (want >= m_buffer.size()) {
                // Large blocks skip the buffer.
                const UINT n = m_pFile->Read(out + done, want);
                done += n;
                break;
            }
            FillBuffer();
            if (m_nBufMax == 0)
                break;
        }
        const auto n = static_cast<UINT>(std::min<std::size_t>(count - done, m_nBufMax - m_nBufCur));
        std::memcpy(out + done, m_buffer.data() + m_nBufCur, n);
        m_nBufCur += n;
        done += n;
    }
    return done;
}

// On a short read the bytes that did arrive are already in the caller's buffer and consumed from
// the archive when this throws.
void CArchive::ReadExact(void* buffer, UINT count)
{
    if (Read(buffer, count) != count)
        Throw(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckStoring();
    const auto* in = static_cast<const BYTE*>(buffer);
    if (count >= m_buffer.size()) {
        // Earlier output must reach the file before the large block, or the bytes would be out of
        // order.
        Flush();
        m_pFile->Write(in, count);
        return;
    }
    // count is below the buffer size here, so after a flush the copy is sure to fit.
    if (m_nBufCur + count > m_buffer.size())
        Flush();
    std::memcpy(m_buffer.data() + m_nBufCur, in, count);
    m_nBufCur += count;
}

CArchive& CArchive::operator<<(float v)
{
    // Going through the bit pattern gives floats the same byte order as integers and keeps every
    // bit, NaN payloads included.
    return WriteLE(std::bit_cast<std::uint32_t>(v));
}

CArchive& CArchive::operator<<(double v)
{
    return WriteLE(std::bit_cast<std::uint64_t>(v));
}

CArchive& CArchive::operator>>(bool& v)
{
    // Read as a byte and compared, so any nonzero value becomes true.
    BYTE b;
    ReadLE(b);
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(float& v)
{
    std::uint32_t u;
    ReadLE(u);
    v = std::bit_cast<float>(u);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    std::uint64_t u;
    ReadLE(u);
    v = std::bit_cast<double>(u);
    return *this;
}

// The length is asked for once and kept; the position is asked for on each call.
LONGLONG CArchive::BytesLeft()
{
    if (m_nFileEnd == -2) {
        try {
            m_nFileEnd = static_cast<LONGLONG>(m_pFile->GetLength());
        } catch (const CFileException&) {
            m_nFileEnd = -1;
        }
    }
    if (m_nFileEnd < 0)
        return -1;
    LONGLONG pos;
    try {
        pos = static_cast<LONGLONG>(m_pFile->GetPosition());
    } catch (const CFileException&) {
        return -1;
    }
    // The file position lies after the buffered bytes, so the unread ones are added back. In a
    // 1000-byte file with 128 bytes buffered and 8 consumed: 872 + 120 = 992.
    return std::max<LONGLONG>(m_nFileEnd - pos, 0) + static_cast<LONGLONG>(m_nBufMax - m_nBufCur);
}

void CArchive::CheckCount(ULONGLONG count, ULONGLONG itemBytes)
{
    CheckLoading();
    const LONGLONG left = BytesLeft();
    // With an unknown length nothing is refused, so callers must still let their storage grow as
    // data arrives.
    if (left < 0 || itemBytes == 0)
        return;
    // Dividing avoids overflow: 2^63 items of 4 bytes would multiply to 0 and pass. With 10 bytes
    // left and 4-byte items, 2 pass and 3 throw.
    if (count > static_cast<ULONGLONG>(left) / itemBytes)
        Throw(CArchiveException::endOfFile);
}

void CArchive::WriteCount(ULONGLONG count)
{
    // 0xFFFF itself must take the longer form, since it is the escape value. A count of 70000
    // becomes FF FF 70 11 01 00.
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(count);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu) << static_cast<std::uint64_t>(count);
}

ULONGLONG CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    if (d != 0xFFFFFFFFu)
        return d;
    std::uint64_t q;
    *this >> q;
    return q;
}

// "AB" is stored as FF FE FF 02 41 00 42 00. The 16-bit length stops short of 0xFFFE, so it can
// never look like the marker; 65534 units already use the 32-bit form.
void CArchive::WriteString(const CString& s)
{
    const auto length = static_cast<ULONGLONG>(s.GetLength());
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE); // UTF-16 marker
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF);
        if (length < 0xFFFFFFFFu)
            *this << static_cast<DWORD>(length);
        else
            *this << static_cast<DWORD>(0xFFFFFFFFu) << static_cast<std::uint64_t>(length);
    }
    // UTF-16LE units, no terminator: straight into the buffer when they fit,
    // else in pieces of a small block.
    if (m_nBufCur + s.View().size() * 2 <= m_buffer.size()) {
        // Writing to the buffer without a check is allowed here because the marker above has
        // already thrown if the archive is closed or loading.
        BYTE* out = m_buffer.data() + m_nBufCur;
        for (const char16_t c : s.View()) {
            *out++ = static_cast<BYTE>(c & 0xFF);
            *out++ = static_cast<BYTE>(c >> 8);
        }
        m_nBufCur += s.View().size() * 2;
        return;
    }
    // The even size means a two-byte unit is never split across the fullness test.
    BYTE block[512];
    std::size_t used = 0;
    for (const char16_t c : s.View()) {
        block[used++] = static_cast<BYTE>(c & 0xFF);
        block[used++] = static_cast<BYTE>(c >> 8);
        if (used == sizeof block) {
            Write(block, static_cast<UINT>(used));
            used = 0;
        }
    }
    if (used)
        Write(block, static_cast<UINT>(used));
}

// s is assigned only after all bytes have arrived, so a failed read leaves it unchanged.
void CArchive::ReadString(CString& s)
{
    // After a 0xFF byte: a 16-bit length, or 0xFFFF and a 32-bit one, or
    // 0xFFFFFFFF and a 64-bit one.
    const auto longLength = [this](WORD w) -> ULONGLONG {
        if (w < 0xFFFF)
            return w;
        DWORD d;
        *this >> d;
        if (d < 0xFFFFFFFFu)
            return d;
        std::uint64_t q;
        *this >> q;
        return q;
    };
    bool wide = false;
    ULONGLONG length = 0;
    BYTE b;
    *this >> b;
    if (b < 0xFF) {
        length = b;
    } else {
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            // The UTF-16 marker; the length follows in the same forms.
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                length = b;
            } else {
                *this >> w;
                length = longLength(w);
            }
        } else {
            length = longLength(w);
        }
    }
    const ULONGLONG unitBytes = wide ? 2 : 1;
    // Stops impossible lengths when the file size is known. The limit after it also covers an
    // unknown size, and keeps length * unitBytes from wrapping in the loop.
    CheckCount(length, unitBytes);
    if (length > 0x7FFFFFFF) // beyond what a CString can index
        Throw(CArchiveException::endOfFile);

    std::string bytes;
    // 70000 wide units are 140000 bytes, read as 65536, 65536 and 8928.
    for (ULONGLONG done = 0; done < length * unitBytes;) {
        const std::size_t n = static_cast<std::size_t>(std::min<ULONGLONG>(length * unitBytes - done, kReadChunk));
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        ReadExact(bytes.data() + at, static_cast<UINT>(n));
        done += n;
    }
    if (!wide) {
        s = AnsiToCString(bytes);
        return;
    }
    std::u16string units(bytes.size() / 2, u'\0');
    // The casts to BYTE matter where char is signed: a low byte of 0xE9 would otherwise extend its
    // sign over the high byte.
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 * k]) |
                                         (static_cast<BYTE>(bytes[2 * k + 1]) << 8));
    s = std::move(units);
}

// On loading, each call must be paired with one push to m_loadArray, or later tags would point at
// the wrong entries.
DWORD CArchive::NextIndex()
{
    if (m_nMapCount >= kMaxMapCount)
        Throw(CArchiveException::badIndex);
    return m_nMapCount++;
}

void CArchive::WriteTag(DWORD index, bool isClass)
{
    if (index < kBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << static_cast<DWORD>(isClass ? (kBigClassTag | index) : index);
    }
}

// Brings both forms to the 32-bit layout, with the class flag in bit 31: 0x8005 becomes
// 0x80000005, while 0x0005 stays 5. The caller must have dealt with 0xFFFF first.
DWORD CArchive::ReadTag(WORD first)
{
    if (first == kBigObjectTag) {
        DWORD tag;
        *this >> tag;
        return tag;
    }
    return (static_cast<DWORD>(first & kClassTag) << 16) | (first & ~kClassTag);
}

void CArchive::WriteClass(const CRuntimeClass* rc)
{
    CheckStoring();
    if (!rc || !rc->IsSerializable())
        Throw(CArchiveException::badClass);
    const auto it = m_storeMap.find(rc);
    if (it != m_storeMap.end()) {
        WriteTag(it->second, true);
        return;
    }
    const std::string_view name(rc->m_lpszClassName);
    *this << kNewClassTag;
    *this << static_cast<WORD>(rc->m_wSchema & 0xFFFF); // schema
    *this << static_cast<WORD>(name.size());            // name length
    Write(name.data(), static_cast<UINT>(name.size()));  // 8-bit name
    // Numbered after its record is written, as LoadClassRecord numbers it after reading. The first
    // object of a new class thus gives the class 1 and itself 2; a second one writes tag 0x8001
    // and becomes 3.
    m_storeMap.emplace(rc, NextIndex());
}

void CArchive::WriteObject(const CObject* object)
{
    CheckStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    // One look-up finds a written object or makes its entry; the entry (which
    // stays where it is when the map grows) takes its index after the class.
    const auto [it, fresh] = m_storeMap.try_emplace(object, 0);
    if (!fresh) {
        WriteTag(it->second, false);
        return;
    }
    DWORD& index = it->second;
    // If the class cannot be written, the entry with its placeholder index 0 is removed, or a
    // later reference would be stored as "no object".
    try {
        WriteClass(object->GetRuntimeClass());
        index = NextIndex();
        m_storeOrder.push_back(object);
    } catch (...) {
        m_storeMap.erase(object);
        throw;
    }
    // The entry is complete by now, so contents that lead back to this object write a
    // back-reference instead of recursing without end.
    const_cast<CObject*>(object)->Serialize(*this);
}

void CArchive::MapObject(const CObject* object)
{
    if (!object)
        return;
    // An object already stored keeps its index. Null takes no index in either direction.
    if (IsStoring()) {
        if (!m_storeMap.contains(object)) {
            m_storeMap.emplace(object, NextIndex());
            m_storeOrder.push_back(object);
        }
    } else {
        NextIndex();
        m_loadArray.push_back({const_cast<CObject*>(object), nullptr, 0});
    }
}

std::vector<CObject*> CArchive::GetObjectsInOrder() const
{
    std::vector<CObject*> objects;
    if (IsStoring()) {
        for (const CObject* object : m_storeOrder)
            objects.push_back(const_cast<CObject*>(object));
        return objects;
    }
    // Entry 0 stands for no object; class entries carry their class.
    for (std::size_t i = 1; i < m_loadArray.size(); ++i)
        if (!m_loadArray[i].rc)
            objects.push_back(m_loadArray[i].object);
    return objects;
}

const CRuntimeClass* CArchive::LoadClassRecord(UINT& schema)
{
    WORD storedSchema;
    WORD length;
    *this >> storedSchema >> length;
    // Checked before reading, because the name goes into a fixed array of exactly this size. It
    // has no terminator; the length travels with it.
    if (length > kMaxClassNameLength)
        Throw(CArchiveException::badClass);
    char name[kMaxClassNameLength];
    ReadExact(name, length);
    const CRuntimeClass* rc = CRuntimeClass::FromName(std::string_view(name, length));
    if (!rc || !rc->IsSerializable())
        Throw(CArchiveException::badClass);
    // A class without the VERSIONABLE_SCHEMA flag accepts only its own number: schema 3 refuses a
    // stored 2. With the flag, any stored number passes and Serialize has to tell them apart.
    if ((rc->m_wSchema & ~VERSIONABLE_SCHEMA) != storedSchema && !(rc->m_wSchema & VERSIONABLE_SCHEMA))
        Throw(CArchiveException::badSchema);
    schema = storedSchema;
    NextIndex();
    m_loadArray.push_back({nullptr, rc, schema});
    return rc;
}

// A null result has two meanings, told apart by backRef: set for an object read before, null for
// no object. schema is filled in only when a class is returned.
const CRuntimeClass* CArchive::ReadTagged(const CRuntimeClass* expected, UINT& schema, CObject*& backRef)
{
    CheckLoading();
    backRef = nullptr;
    WORD first;
    *this >> first;
    const CRuntimeClass* rc;
    if (first == kNewClassTag) {
        rc = LoadClassRecord(schema);
    } else {
        const DWORD tag = ReadTag(first);
        const DWORD index = tag & ~kBigClassTag;
        if (!(tag & kBigClassTag)) {
            if (index == 0)
                return nullptr; // no object
            // A back-reference to an object read before.
            if (index >= m_loadArray.size() || !m_loadArray[index].object)
                Throw(CArchiveException::badIndex);
            backRef = m_loadArray[index].object;
            if (expected && !backRef->IsKindOf(expected))
                Throw(CArchiveException::badClass);
            return nullptr;
        }
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].rc)
            Throw(CArchiveException::badIndex);
        rc = m_loadArray[index].rc;
        schema = m_loadArray[index].schema;
    }
    if (expected && !rc->IsDerivedFrom(expected))
        Throw(CArchiveException::badClass);
    return rc;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schemaOut)
{
    UINT schema = 0;
    CObject* backRef;
    const CRuntimeClass* rc = ReadTagged(expected, schema, backRef);
    // Both an object back-reference and the null tag are wrong where a class must stand.
    if (!rc)
        Throw(CArchiveException::badIndex);
    if (schemaOut)
        *schemaOut = schema;
    return rc;
}

CObject* CArchive::ReadObject(const CRuntimeClass* const* accepted, int count, bool* backReference)
{
    UINT schema = 0;
    CObject* backRef;
    // No expected class is passed, since ReadTagged can test only one; the whole list is tested
    // below. A null reference passes whatever the list holds.
    const CRuntimeClass* rc = ReadTagged(nullptr, schema, backRef);
    if (backReference)
        *backReference = backRef != nullptr;
    const auto acceptedClass = [&](auto isOf) {
        for (int i = 0; i < count; ++i)
            if (accepted[i] && isOf(accepted[i]))
                return true;
        return false;
    };
    if (!rc) {
        if (backRef && !acceptedClass([&](const CRuntimeClass* c) { return backRef->IsKindOf(c); }))
            Throw(CArchiveException::badClass);
        return backRef;
    }
    if (!acceptedClass([&](const CRuntimeClass* c) { return rc->IsDerivedFrom(c); }))
        Throw(CArchiveException::badClass);
    return CreateAndLoad(rc, schema);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    UINT schema = 0;
    CObject* backRef;
    const CRuntimeClass* rc = ReadTagged(expected, schema, backRef);
    if (!rc)
        return backRef;
    return CreateAndLoad(rc, schema);
}

CObject* CArchive::CreateAndLoad(const CRuntimeClass* rc, UINT schema)
{
    if (!rc->m_pfnCreateObject)
        Throw(CArchiveException::badClass);
    // The outermost object sees depth 0, so 2000 nested levels load and the next one throws before
    // it is created.
    if (m_nDepth >= kMaxObjectDepth)
        Throw(CArchiveException::genericException);

    CObject* object;
    try {
        object = rc->CreateObject();
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    NextIndex();
    // Registered before Serialize runs, so contents can refer back to it and nested objects get
    // the numbers the writer gave them. The position is kept rather than a reference, because
    // nested reads may reallocate m_loadArray.
    const std::size_t index = m_loadArray.size();
    m_loadArray.push_back({object, nullptr, 0});
    // Lowers the depth again when Serialize throws too.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    } guard(m_nDepth);
    // A nested object overwrites this and leaves -1 behind, so Serialize must call GetObjectSchema
    // before it reads any other object.
    m_nObjectSchema = schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        // Nobody owns a half-read object yet: free it, and make sure no later
        // back-reference can reach it.
        m_loadArray[index].object = nullptr;
        delete object;
        throw;
    }
    // Clears a schema that Serialize never asked for, so it cannot be taken for another object's.
    m_nObjectSchema = static_cast<UINT>(-1);
    return object;
}

UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return schema;
}

CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

// No tag or index is stored, so reader and writer must keep the same field order. The field type
// picks the operator and thus the width: int fields take 4 bytes each.
CArchive& operator<<(CArchive& ar, const RECT& r)
{
    return ar << r.left << r.top << r.right << r.bottom;
}

CArchive& operator>>(CArchive& ar, RECT& r)
{
    return ar >> r.left >> r.top >> r.right >> r.bottom;
}

CArchive& operator<<(CArchive& ar, const POINT& p)
{
    return ar << p.x << p.y;
}

CArchive& operator>>(CArchive& ar, POINT& p)
{
    return ar >> p.x >> p.y;
}

CArchive& operator<<(CArchive& ar, const SIZE& s)
{
    return ar << s.cx << s.cy;
}

CArchive& operator>>(CArchive& ar, SIZE& s)
{
    return ar >> s.cx >> s.cy;
}
