#pragma once
// CBitReader: reads a file most significant bit first through a 32768-byte buffer, for the
// program-stream scanner. Running out of data throws CExceptionEOBS; a progress receiver
// that asks to stop throws CExceptionInterrupt. Only the scanner catches either.

#include "platform/mfc/CFile.h"
#include "platform/mfc/WinTypes.h"

#include <memory>

class CProgressTask;

/// Bytes of a file in order, handed over by another reader of the same file in place of
/// reading it again.
class CByteFeed {
public:
    virtual ~CByteFeed() = default;
    /// Takes up to `count` bytes; fewer only where the data ends. Waits for them.
    virtual UINT Read(BYTE* dest, UINT count) = 0;
    /// The same without taking them.
    virtual UINT Peek(BYTE* dest, UINT count) = 0;
    /// Takes exactly `count` bytes in place when they lie together (valid until the next
    /// call); else null, and nothing is taken.
    virtual const BYTE* Map(UINT count) = 0;
};

/// The reader ran out of data.
class CExceptionEOBS {};
/// The progress receiver asked the scan to stop.
class CExceptionInterrupt {};

class CBitReader {
public:
    static constexpr UINT kBufferSize = 32768;

    CBitReader();
    ~CBitReader();
    CBitReader(const CBitReader&) = delete;
    CBitReader& operator=(const CBitReader&) = delete;

    /// Opens the file for reading and fills the buffer. `limit` 0 reads the whole file,
    /// else reading stops once that many bytes have been read. False when the file cannot
    /// be opened or holds no data. May throw CExceptionInterrupt from the progress report.
    bool Open(LPCTSTR path, ULONGLONG limit, CProgressTask* progress);
    /// Reads the whole of a file of `length` bytes from a feed instead; no progress reports.
    bool Open(CByteFeed* feed, ULONGLONG length);
    void Close();

    UINT ReadBit();
    /// n from 0 to 32; big-endian value.
    UINT ReadBits(int n);
    /// The next n bits (up to 32) without consuming them; 0 when fewer remain.
    UINT PeekBits(int n);
    /// Skips whole bytes at a byte boundary (bit by bit elsewhere).
    void SkipBytes(UINT count);
    /// Copies up to `count` bytes; fewer only when the data ends (never throws for that).
    UINT ReadInto(BYTE* dest, UINT count);

    bool IsEnd() const { return m_end; }
    bool IsAligned() const { return m_bitsLeft == 8; }
    ULONGLONG GetTotalRead() const { return m_total; }

private:
    void Fill();
    void Report(int percent);
    // Moves past the current byte once all its bits are used.
    void NextByte();

    std::unique_ptr<BYTE[]> m_buffer;
    const BYTE* m_data; // the current bytes: m_buffer, or a feed's bytes in place
    UINT m_pos = 0;       // index of the current byte
    int m_bitsLeft = 8;   // unread bits of the current byte, 8 down to 1
    UINT m_count = 0;     // bytes in the buffer
    bool m_end = true;
    CFile m_file;
    CByteFeed* m_feed = nullptr;
    ULONGLONG m_total = 0;
    ULONGLONG m_limit = 0;
    ULONGLONG m_fileLength = 0;
    CProgressTask* m_progress = nullptr;
};
