#pragma once
// Line reader for text files in any of four encodings, chosen by the byte-order mark, and a
// writer that puts the matching mark in front of what it writes. Bytes move through a
// 1024-byte buffer of the object's own.

#include "platform/mfc/CString.h"

class CFile;

#include <cstdint>
#include <memory>

class CTextFile {
public:
    // The same numbers for reading and writing.
    enum Encoding : int {
        EncodingAnsi = 0,     // 8-bit text in the ANSI code page (UTF-8, else Windows-1252)
        EncodingUtf16BE = 1,  // mark FE FF
        EncodingUtf16LE = 2,  // mark FF FE
        EncodingUtf8 = 3,     // mark EF BB BF
    };

    // Opens the path for reading. A path that is not a regular file, or cannot be opened,
    // gives a reader at its end.
    explicit CTextFile(LPCTSTR path);
    // Reads from a file the caller opened and keeps (memory files too); a null or closed file
    // gives a reader at its end. Errors of the file object pass through as its exceptions.
    explicit CTextFile(CFile* file);
    virtual ~CTextFile();

    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;
    CTextFile(CTextFile&&) = delete;
    CTextFile& operator=(CTextFile&&) = delete;

    // The next line without its terminator (CR, LF or CR LF). False when no line is left;
    // `line` is then unchanged. A last line without a terminator is returned.
    bool ReadLine(CString& line);
    // The next line that is not empty once blanks are trimmed from both ends, trimmed.
    bool ReadNonEmptyLine(CString& line);
    // Back to the first line, just after the byte-order mark, so the lines read again the
    // same way; nothing without an open file.
    void SeekToBegin();
    // The number of the line last read, counted from 1 (empty lines too); 0 before the first.
    int GetLineNumber() const { return m_lineNumber; }
    CString GetFilePath() const;
    // Closes and forgets a file the text file opened itself. A caller's file is left alone
    // and the result is false, as it is when there is no file.
    virtual bool Close();

    int GetEncoding() const { return m_encoding; }
    bool IsOpen() const { return m_stream != nullptr; }

    class Stream;

protected:
    CTextFile(std::unique_ptr<Stream> stream, int encoding);

    bool WriteByte(std::uint8_t byte);
    bool WriteChar(char16_t ch);
    bool FlushBuffer();

    int m_encoding = EncodingAnsi;
    std::unique_ptr<Stream> m_stream;
    bool m_ownsFile = true;
    bool m_endOfInput = false;
    std::uint8_t m_buffer[1024] = {};
    int m_bufferPos = -1;      // index of the byte last read or written; -1: empty
    int m_bufferCount = 0;     // valid bytes after the last refill (reading only)
    bool m_pushedBack = false; // the next read returns m_saved
    char16_t m_saved = 0;
    int m_textStart = 0;       // bytes of the byte-order mark
    bool m_writeFailed = false;
    int m_lineNumber = 0;

private:
    void DetectEncoding();
    std::uint8_t ReadByte();
    char16_t ReadChar();
};

// Writes UTF-16 text to a new file (an existing one is emptied) in the chosen encoding, after
// the encoding's byte-order mark (none for EncodingAnsi).
class CTextFileWriter : public CTextFile {
public:
    CTextFileWriter(LPCTSTR path, int encoding);
    ~CTextFileWriter() override;

    // Writes the text up to its terminating zero. False when the file did not open or a write
    // failed: nothing then reaches any file.
    bool WriteString(LPCTSTR text);
    // CR LF in the encoding.
    bool WriteNewLine();
    // Writes out the buffer and closes. False when the file never opened or any byte written
    // since failed to reach it.
    bool Close() override;
};
