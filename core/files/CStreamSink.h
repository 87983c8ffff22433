#pragma once
// Byte-stream outputs: the abstract sink, a sink over a file and a sink that swaps the two
// bytes of every 16-bit sample on the way (big-endian samples become little-endian).

#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"

class CStreamSink {
public:
    CStreamSink() = default;
    virtual ~CStreamSink() = default;
    CStreamSink(const CStreamSink&) = delete;
    CStreamSink& operator=(const CStreamSink&) = delete;
    CStreamSink(CStreamSink&&) = delete;
    CStreamSink& operator=(CStreamSink&&) = delete;

    virtual bool Open() = 0;
    // True when the block was taken.
    virtual bool Write(const void* data, int count) = 0;
    // False when the sink could not finish cleanly.
    virtual bool Close() = 0;
};

class CFileStreamSink : public CStreamSink {
public:
    // Stores both; the file is opened by Open.
    CFileStreamSink(LPCTSTR path, bool append);
    ~CFileStreamSink() override;

    // Creates the file for writing; without the append flag an existing file is emptied.
    // Then moves to its end. False when it cannot be opened.
    bool Open() override;
    // False on a file error (or when not open); the error goes no further.
    bool Write(const void* data, int count) override;
    // Closes the file; a file error only makes the result false.
    bool Close() override;

    const CString& GetPath() const { return m_path; }

private:
    CString m_path;
    bool m_append;
    CFile m_file;
};

class CSwapStreamSink : public CStreamSink {
public:
    // `next` is not owned and must outlive this sink.
    explicit CSwapStreamSink(CStreamSink* next);

    // Forgets a held-back byte and opens the next sink.
    bool Open() override;
    // Passes the data on with the bytes of each pair exchanged; an odd last byte waits for
    // the next write. The caller's data is not changed. True when everything handed on was
    // taken, also when the whole block was held back.
    bool Write(const void* data, int count) override;
    // Closes the next sink; a byte still held back is dropped.
    bool Close() override;

private:
    CStreamSink* m_next;
    int m_held = -1; // the held-back byte, or -1 for none
};
