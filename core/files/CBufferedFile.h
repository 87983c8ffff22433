#pragma once
// A file read through a buffer of its own, so that parsers can read headers and frames in
// small pieces and seek back within the last block without touching the file. Writing and
// flushing go straight to the file.

#include "platform/mfc/CFile.h"

#include <memory>

class CBufferedFile : public CFile {
public:
    // An unopened file with a buffer of `capacity` bytes (at least 1).
    explicit CBufferedFile(UINT capacity = 4096);
    ~CBufferedFile() override;

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    // Serves buffered bytes first; a rest of at least the capacity is read straight into the
    // caller's buffer, a smaller rest through one refill. A short count means the end.
    UINT Read(void* buffer, UINT count) override;
    // `begin`, `current` or `end`. The target must lie inside the file (0 <= target < length),
    // else CFileException (cause none, OS error -1). A target inside the bytes held moves only
    // within the buffer.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    // The position of the next byte Read returns.
    ULONGLONG GetPosition() const override;
    void Close() override;
    void Abort() override;
    // Stores the path as given; a null path throws CInvalidArgException.
    void SetFilePath(LPCTSTR path);

protected:
    // Every read of the file itself goes through here.
    virtual UINT ReadFromFile(void* buffer, UINT count);

private:
    void DropBuffer();

    UINT m_capacity;
    std::unique_ptr<BYTE[]> m_buffer;
    UINT m_valid = 0;   // bytes the last refill brought in
    UINT m_readPos = 0; // index of the next byte to hand out; m_valid - m_readPos are buffered
};
