#pragma once
// CArchive: the persistent-object byte stream of project files, undo
// snapshots and in-memory copies. All integers and doubles are little-endian.
//
//   string   0xFF, 0xFFFE (UTF-16 marker), then the length in units: one byte
//            below 255; else 0xFF and a 16-bit length below 0xFFFE; else 0xFF,
//            0xFFFF and a 32-bit length; then UTF-16LE units, no terminator.
//            A string stored without the marker is 8-bit text and is widened.
//   count    16 bits; 0xFFFF and 32 bits when the count is 0xFFFF or more.
//   object   16-bit tag: 0 = none; an index below 0x7FFF = an object written
//            before (0x7FFF and 32 bits when larger); 0xFFFF = a class met
//            for the first time, followed by its schema (16 bits), the length
//            of its name (16 bits) and the 8-bit name, then the object's own
//            record; 0x8000 | index = a class met before (0x7FFF and a 32-bit
//            tag with bit 31 set when larger), then the object's record.
//            Objects and classes share one running index starting at 1.
//
// Every failure throws CArchiveException (or the file's CFileException /
// CMemoryException), by value: see CException.h. Lengths and counts read from
// the data are checked against the bytes left in the file before anything is
// allocated.

#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CDocument;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // Object graphs nest one Serialize call per object first met inside
    // another; deeper nesting than this is taken as a corrupt file.
    static constexpr int kMaxObjectDepth = 2000;

    // The archive reads or writes the file from its current position through
    // a buffer of bufferSize bytes; it neither owns nor closes the file.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* unusedBuffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes a storing archive unless Close or Abort ran (errors are lost
    // there: call Close to see them).
    ~CArchive();

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return (m_nMode & load) == 0; }
    bool IsBufferEmpty() const { return m_nBufCur == m_nBufMax; }

    // The file, positioned where the archive stands: pending output is
    // written and unread input handed back first, so direct reads and writes
    // on it line up with the archive's.
    CFile* GetFile();
    // Writes buffered output; on a loading archive moves the file back to the
    // logical read position.
    void Flush();
    // Flushes and detaches from the file (which stays open).
    void Close();
    // Detaches without flushing or throwing.
    void Abort();

    // Raw bytes. Read returns fewer than count only at the end of the data;
    // ReadExact throws endOfFile instead.
    UINT Read(void* buffer, UINT count);
    void ReadExact(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    void WriteCount(ULONGLONG count);
    ULONGLONG ReadCount();
    // Throws endOfFile when count items of at least itemBytes each cannot fit
    // in what is left of the file. Call before allocating for them.
    void CheckCount(ULONGLONG count, ULONGLONG itemBytes);

    void WriteObject(const CObject* object);
    // Reads an object reference. With an expected class, the object must be
    // of it or derived from it, else badClass. A new object belongs to the
    // caller once returned; when its Serialize throws, the archive deletes it
    // before passing the exception on.
    CObject* ReadObject(const CRuntimeClass* expected);
    // The same for a reader that takes several unrelated classes: a class
    // derived from none of the count classes throws badClass before any
    // object is made. backReference (when given) tells whether the answer is
    // an object read before rather than a new one.
    CObject* ReadObject(const CRuntimeClass* const* accepted, int count, bool* backReference = nullptr);
    void WriteClass(const CRuntimeClass* rc);
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, UINT* schema = nullptr);
    // Gives an object an index as if it had been written or read here, so
    // later references to it become back-references.
    void MapObject(const CObject* object);
    // Every object written, read or mapped so far, in the order of their
    // indices: the same list on the storing and on the loading side of one
    // stream. An object whose reading failed stands as null.
    std::vector<CObject*> GetObjectsInOrder() const;

    // The schema stored for the object being read, once; then (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

    CArchive& operator<<(BYTE v) { return WriteLE(v); }
    CArchive& operator<<(char v) { return WriteLE(static_cast<BYTE>(v)); }
    CArchive& operator<<(signed char v) { return WriteLE(static_cast<BYTE>(v)); }
    CArchive& operator<<(bool v) { return WriteLE(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(WORD v) { return WriteLE(v); }
    CArchive& operator<<(short v) { return WriteLE(static_cast<WORD>(v)); }
    CArchive& operator<<(char16_t v) { return WriteLE(static_cast<WORD>(v)); }
    CArchive& operator<<(int v) { return WriteLE(static_cast<std::uint32_t>(v)); }
    CArchive& operator<<(unsigned int v) { return WriteLE(static_cast<std::uint32_t>(v)); }
    CArchive& operator<<(long v) { return WriteLE(static_cast<std::uint64_t>(v)); }
    CArchive& operator<<(unsigned long v) { return WriteLE(static_cast<std::uint64_t>(v)); }
    CArchive& operator<<(long long v) { return WriteLE(static_cast<std::uint64_t>(v)); }
    CArchive& operator<<(unsigned long long v) { return WriteLE(static_cast<std::uint64_t>(v)); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s)
    {
        WriteString(s);
        return *this;
    }
    CArchive& operator<<(LPCTSTR s)
    {
        WriteString(CString(s));
        return *this;
    }
    // Pointers other than objects and wide strings would silently turn into
    // a bool; refuse them at compile time.
    template <class T>
        requires(!std::is_base_of_v<CObject, T> && !std::is_same_v<std::remove_cv_t<T>, char16_t>)
    CArchive& operator<<(const T*) = delete;

    CArchive& operator>>(BYTE& v) { return ReadLE(v); }
    CArchive& operator>>(char& v) { return ReadAs<BYTE>(v); }
    CArchive& operator>>(signed char& v) { return ReadAs<BYTE>(v); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v) { return ReadLE(v); }
    CArchive& operator>>(short& v) { return ReadAs<WORD>(v); }
    CArchive& operator>>(char16_t& v) { return ReadAs<WORD>(v); }
    CArchive& operator>>(int& v) { return ReadAs<std::uint32_t>(v); }
    CArchive& operator>>(unsigned int& v) { return ReadLE(v); }
    CArchive& operator>>(long& v) { return ReadAs<std::uint64_t>(v); }
    CArchive& operator>>(unsigned long& v) { return ReadAs<std::uint64_t>(v); }
    CArchive& operator>>(long long& v) { return ReadAs<std::uint64_t>(v); }
    CArchive& operator>>(unsigned long long& v) { return ReadAs<std::uint64_t>(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& s)
    {
        ReadString(s);
        return *this;
    }

    // The document being written or read, if any; readers ask it for the
    // file version.
    CDocument* m_pDocument = nullptr;
    // The path of the file, for messages; empty for memory files.
    CString m_strFileName;

private:
    void WriteString(const CString& s); // the string form above
    void ReadString(CString& s);

    template <class U>
    CArchive& WriteLE(U v)
    {
        // Most values fit in the buffer of a storing archive: put them there
        // directly; Write handles the rest (and the errors).
        if (m_pFile && IsStoring() && m_nBufCur + sizeof(U) <= m_buffer.size()) {
            BYTE* out = m_buffer.data() + m_nBufCur;
            for (std::size_t k = 0; k < sizeof(U); ++k)
                out[k] = static_cast<BYTE>(static_cast<std::uint64_t>(v) >> (8 * k));
            m_nBufCur += sizeof(U);
            return *this;
        }
        BYTE b[sizeof(U)];
        for (std::size_t k = 0; k < sizeof(U); ++k)
            b[k] = static_cast<BYTE>(static_cast<std::uint64_t>(v) >> (8 * k));
        Write(b, sizeof b);
        return *this;
    }
    template <class U>
    CArchive& ReadLE(U& v)
    {
        BYTE b[sizeof(U)];
        ReadExact(b, sizeof b);
        std::uint64_t x = 0;
        for (std::size_t k = 0; k < sizeof(U); ++k)
            x |= static_cast<std::uint64_t>(b[k]) << (8 * k);
        v = static_cast<U>(x);
        return *this;
    }
    template <class U, class T>
    CArchive& ReadAs(T& v)
    {
        U u;
        ReadLE(u);
        v = static_cast<T>(u);
        return *this;
    }

    [[noreturn]] void Throw(int cause) const;
    void CheckStoring() const;
    void CheckLoading() const;
    void FillBuffer();
    // Bytes left to read, or -1 when the file cannot tell.
    LONGLONG BytesLeft();
    void WriteTag(DWORD index, bool isClass);
    DWORD ReadTag(WORD first);
    // Reads a tag and, for a new or known class, its class (checked against
    // expected); returns null for no object or a back-reference (backRef).
    const CRuntimeClass* ReadTagged(const CRuntimeClass* expected, UINT& schema, CObject*& backRef);
    CObject* CreateAndLoad(const CRuntimeClass* rc, UINT schema);
    const CRuntimeClass* LoadClassRecord(UINT& schema);
    DWORD NextIndex();

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    std::size_t m_nBufCur = 0; // next byte to read or write
    std::size_t m_nBufMax = 0; // end of the valid bytes when loading
    LONGLONG m_nFileEnd = -2;  // file length, -1 unknown, -2 not asked yet
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    int m_nDepth = 0;

    // One running index from 1 shared by objects and classes.
    DWORD m_nMapCount = 1;
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<const CObject*> m_storeOrder; // the objects of m_storeMap by index
    struct LoadEntry {
        CObject* object = nullptr;
        const CRuntimeClass* rc = nullptr;
        UINT schema = 0;
    };
    std::vector<LoadEntry> m_loadArray; // [0] stands for "no object"
};

CArchive& operator<<(CArchive& ar, const CObject* object);

// Records written as raw blocks of signed 32-bit values, in field order.
CArchive& operator<<(CArchive& ar, const RECT& r);
CArchive& operator>>(CArchive& ar, RECT& r);
CArchive& operator<<(CArchive& ar, const POINT& p);
CArchive& operator>>(CArchive& ar, POINT& p);
CArchive& operator<<(CArchive& ar, const SIZE& s);
CArchive& operator>>(CArchive& ar, SIZE& s);

// Reads an object reference into a typed pointer, checking the class:
// ar >> pMenu raises badClass when the stored object is not a CDvdMenu.
template <class T>
    requires std::is_base_of_v<CObject, T>
CArchive& operator>>(CArchive& ar, T*& object)
{
    object = static_cast<T*>(ar.ReadObject(RUNTIME_CLASS(T)));
    return ar;
}
template <class T>
    requires std::is_base_of_v<CObject, T>
CArchive& operator>>(CArchive& ar, const T*& object)
{
    object = static_cast<const T*>(ar.ReadObject(RUNTIME_CLASS(T)));
    return ar;
}
