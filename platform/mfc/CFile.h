#pragma once
// CFile: a binary file on a POSIX descriptor; CMemFile: the same interface
// over a growable block of memory. Failures throw CFileException (by value,
// see CException.h). Paths are native: '/' separates.

#include "platform/mfc/CException.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstddef>

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        // Share flags are accepted and ignored: POSIX has no share modes.
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080, // always so here: descriptors are close-on-exec
        modeCreate = 0x1000,    // create, truncating an existing file...
        modeNoTruncate = 0x2000, // ...unless this is set too
        typeText = 0x4000,      // there is no text mode: files are binary
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens or throws CFileException.
    CFile(LPCTSTR fileName, UINT openFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override; // closes, ignoring errors

    // On failure returns false and, when given, fills *error.
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // Reads up to count bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    // Returns the new position. A position before the start throws badSeek.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;  // the last path element
    CString GetFileTitle() const; // the file name without its extension
    void SetFilePath(LPCTSTR path) { m_strFileName = path; }
    bool IsOpen() const { return m_hFile != hFileNull; }

    static void Rename(LPCTSTR oldName, LPCTSTR newName);
    static void Remove(LPCTSTR fileName);

    int m_hFile = hFileNull;

protected:
    [[noreturn]] void ThrowOsError(int osError) const;
    void CheckOpen() const;

    CString m_strFileName;
};

/// What tells one state of a file on disk from another: where it lives
/// (device and inode: a file renamed over another is another file), its whole
/// size and its modification and status-change times to the nanosecond, so a
/// file written again within one second, at the same size, still differs.
struct CFileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
    long long changedSeconds = 0;
    long long changedNanoseconds = 0;
    bool operator==(const CFileIdentity&) const = default;
};

/// The identity of the file at path (links followed); false, with identity
/// left as it was, when its status cannot be read (missing, no permission)
/// or it is no regular file (a folder, a device).
bool GetFileIdentity(LPCTSTR path, CFileIdentity& identity);

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    // An empty file whose block grows in steps of growBytes.
    explicit CMemFile(UINT growBytes = 1024);
    // Reads and writes the caller's buffer; see Attach.
    CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    ~CMemFile() override;

    // Uses the caller's buffer, which stays the caller's. With growBytes 0 the
    // file holds bufferSize bytes and cannot grow (writing past the end throws
    // CMemoryException). Otherwise the file starts empty on that buffer and,
    // once it needs more room, moves to a block of its own (the caller's
    // buffer is then left alone). Drops any block held before.
    void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    // Hands the current block to the caller and empties the file. A block the
    // file allocated itself must be released with free().
    BYTE* Detach();

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    BOOL Open(LPCTSTR, UINT, CFileException* = nullptr) override { return FALSE; }

    // The bytes of the file; valid until the next write.
    const BYTE* GetBufferPtr() const { return m_lpBuffer; }

private:
    void GrowFile(std::size_t newSize);
    void Free();

    std::size_t m_nGrowBytes;
    std::size_t m_nPosition = 0;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    bool m_bOwnsBuffer = true;
};
