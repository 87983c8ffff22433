#include "core/files/CTextFile.h"

#include "platform/mfc/CFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

// The byte source and sink under a text file.
class CTextFile::Stream {
public:
    virtual ~Stream() = default;
    virtual std::size_t Read(void* data, std::size_t count) = 0;
    virtual bool Write(const void* data, std::size_t count) = 0;
    virtual bool SeekTo(std::int64_t offset) = 0;
    virtual CString GetPath() const = 0;
    virtual bool Close() = 0;
};

namespace {

constexpr int kBufferSize = 1024;
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// A file the text file opened itself and owns.
class OwnedFile : public CTextFile::Stream {
public:
    static std::unique_ptr<CTextFile::Stream> Open(LPCTSTR path, const char* mode)
    {
        const CString name(path);
        if (name.IsEmpty())
            return nullptr;
        const std::string bytes = CStringToAnsi(name);
        // Only regular files are read: a device or a pipe could feed one endless line.
        std::error_code ec;
        if (mode[0] == 'r' && !std::filesystem::is_regular_file(std::filesystem::path(bytes), ec))
            return nullptr;
        std::FILE* file = std::fopen(bytes.c_str(), mode);
        if (file == nullptr)
            return nullptr;
        return std::unique_ptr<CTextFile::Stream>(new OwnedFile(file, name));
    }
    ~OwnedFile() override { Close(); }

    std::size_t Read(void* data, std::size_t count) override
    {
        return m_file != nullptr ? std::fread(data, 1, count, m_file) : 0;
    }
    bool Write(const void* data, std::size_t count) override
    {
        return m_file != nullptr && std::fwrite(data, 1, count, m_file) == count;
    }
    bool SeekTo(std::int64_t offset) override
    {
        return m_file != nullptr && std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0;
    }
    CString GetPath() const override { return m_path; }
    bool Close() override
    {
        if (m_file == nullptr)
            return true;
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

private:
    OwnedFile(std::FILE* file, CString path) : m_file(file), m_path(std::move(path)) {}
    std::FILE* m_file;
    CString m_path;
};

// A file object the caller opened and keeps; closing it is the caller's business.
class CallersFile : public CTextFile::Stream {
public:
    explicit CallersFile(CFile* file) : m_file(file) {}
    std::size_t Read(void* data, std::size_t count) override
    {
        return m_file->Read(data, static_cast<UINT>(count));
    }
    bool Write(const void* data, std::size_t count) override
    {
        m_file->Write(data, static_cast<UINT>(count));
        return true;
    }
    bool SeekTo(std::int64_t offset) override
    {
        m_file->Seek(offset, CFile::begin);
        return true;
    }
    CString GetPath() const override { return m_file->GetFilePath(); }
    bool Close() override { return false; }

private:
    CFile* m_file;
};

} // namespace

CTextFile::CTextFile(CFile* file)
{
    // A memory file is always open; it has no descriptor to show it.
    const bool open = file != nullptr && (file->IsOpen() || dynamic_cast<CMemFile*>(file) != nullptr);
    m_ownsFile = false;
    if (!open) {
        m_endOfInput = true;
        return;
    }
    m_stream = std::make_unique<CallersFile>(file);
    DetectEncoding();
}

CTextFile::CTextFile(LPCTSTR path) : m_stream(OwnedFile::Open(path, "rb"))
{
    if (m_stream == nullptr)
        m_endOfInput = true;
    else
        DetectEncoding();
}

CTextFile::CTextFile(std::unique_ptr<Stream> stream, int encoding)
    : m_encoding(encoding), m_stream(std::move(stream))
{
}

CTextFile::~CTextFile()
{
    CTextFile::Close();
}

void CTextFile::DetectEncoding()
{
    const std::uint8_t b0 = ReadByte();
    const std::uint8_t b1 = ReadByte();
    if (b0 == 0xFF && b1 == 0xFE) {
        m_encoding = EncodingUtf16LE;
        m_textStart = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
        m_encoding = EncodingUtf16BE;
        m_textStart = 2;
    } else if (b0 == 0xEF && b1 == 0xBB && ReadByte() == 0xBF) {
        m_encoding = EncodingUtf8;
        m_textStart = 3;
    } else {
        m_encoding = EncodingAnsi;
        m_textStart = 0;
        SeekToBegin();
    }
}

std::uint8_t CTextFile::ReadByte()
{
    if (m_pushedBack) {
        m_pushedBack = false;
        return static_cast<std::uint8_t>(m_saved & 0xFF);
    }
    if (m_endOfInput || m_stream == nullptr) {
        m_endOfInput = true;
        return 0;
    }
    if (m_bufferPos == -1 || m_bufferPos == kBufferSize - 1) {
        const std::size_t got = m_stream->Read(m_buffer, kBufferSize);
        if (got == 0) {
            m_endOfInput = true;
            return 0;
        }
        m_bufferCount = static_cast<int>(got);
        m_bufferPos = 0;
        return m_buffer[0];
    }
    // A short refill ends the input once its bytes are used, without another read.
    ++m_bufferPos;
    if (m_bufferPos >= m_bufferCount) {
        m_endOfInput = true;
        return 0;
    }
    return m_buffer[m_bufferPos];
}

char16_t CTextFile::ReadChar()
{
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_saved;
    }
    switch (m_encoding) {
    case EncodingUtf8: {
        const std::uint8_t b = ReadByte();
        int ones = 0;
        while (ones < 8 && (b & (0x80 >> ones)) != 0)
            ++ones;
        if (ones == 0)
            return b;
        if (ones == 2)
            return static_cast<char16_t>(((b & 0x1F) << 6) | (ReadByte() & 0x3F));
        if (ones == 3) {
            const unsigned second = ReadByte() & 0x3F;
            const unsigned third = ReadByte() & 0x3F;
            return static_cast<char16_t>(((b << 12) & 0xFFFF) | (second << 6) | third);
        }
        // A stray continuation byte or a four-byte lead: one replacement character per byte.
        return u'\uFFFD';
    }
    case EncodingUtf16BE: {
        const unsigned high = ReadByte();
        return static_cast<char16_t>((high << 8) | ReadByte());
    }
    case EncodingUtf16LE: {
        const unsigned low = ReadByte();
        return static_cast<char16_t>(low | (ReadByte() << 8));
    }
    default:
        return ReadByte();
    }
}

bool CTextFile::ReadLine(CString& line)
{
    if (m_endOfInput)
        return false;
    // The terminator that ended the previous line was pushed back; consume CR, LF or CR LF.
    // One at the very start ends an empty first line, which is skipped but counted.
    char16_t ch = ReadChar();
    if (m_lineNumber == 0 && (ch == kCR || ch == kLF))
        ++m_lineNumber;
    if (ch == kCR)
        ch = ReadChar();
    if (ch == kLF)
        ch = ReadChar();
    if (m_endOfInput)
        return false;
    ++m_lineNumber;

    if (m_encoding == EncodingAnsi) {
        std::string narrow;
        while (ch != kCR && ch != kLF && !m_endOfInput) {
            narrow.push_back(static_cast<char>(ch & 0xFF));
            ch = ReadChar();
        }
        line = AnsiToCString(narrow);
    } else {
        std::u16string wide;
        while (ch != kCR && ch != kLF && !m_endOfInput) {
            wide.push_back(ch);
            ch = ReadChar();
        }
        line = CString(std::move(wide));
    }
    m_saved = ch;
    m_pushedBack = true;
    return true;
}

bool CTextFile::ReadNonEmptyLine(CString& line)
{
    CString candidate;
    while (ReadLine(candidate)) {
        candidate.Trim();
        if (!candidate.IsEmpty()) {
            line = candidate;
            return true;
        }
    }
    return false;
}

void CTextFile::SeekToBegin()
{
    if (m_stream == nullptr)
        return;
    m_stream->SeekTo(m_textStart);
    m_bufferPos = -1;
    m_bufferCount = 0;
    m_pushedBack = false;
    m_endOfInput = false;
    m_lineNumber = 0;
}

CString CTextFile::GetFilePath() const
{
    return m_stream != nullptr ? m_stream->GetPath() : CString();
}

bool CTextFile::Close()
{
    if (m_stream == nullptr || !m_ownsFile)
        return false;
    const bool ok = m_stream->Close();
    m_stream.reset();
    m_endOfInput = true;
    return ok;
}

bool CTextFile::WriteByte(std::uint8_t byte)
{
    if (m_stream == nullptr) {
        m_writeFailed = true;
        return false;
    }
    bool ok = true;
    if (m_bufferPos + 1 >= kBufferSize)
        ok = FlushBuffer();
    m_buffer[++m_bufferPos] = byte;
    return ok;
}

bool CTextFile::FlushBuffer()
{
    bool ok = true;
    if (m_bufferPos >= 0 && m_stream != nullptr)
        ok = m_stream->Write(m_buffer, static_cast<std::size_t>(m_bufferPos) + 1);
    m_bufferPos = -1;
    if (!ok)
        m_writeFailed = true;
    return ok;
}

bool CTextFile::WriteChar(char16_t ch)
{
    const unsigned u = ch;
    std::uint8_t bytes[3];
    int count = 0;
    switch (m_encoding) {
    case EncodingUtf16BE:
        bytes[count++] = static_cast<std::uint8_t>(u >> 8);
        bytes[count++] = static_cast<std::uint8_t>(u);
        break;
    case EncodingUtf16LE:
        bytes[count++] = static_cast<std::uint8_t>(u);
        bytes[count++] = static_cast<std::uint8_t>(u >> 8);
        break;
    case EncodingUtf8:
        // One 16-bit unit at a time: surrogate halves become three-byte sequences each.
        if (u < 0x80) {
            bytes[count++] = static_cast<std::uint8_t>(u);
        } else if (u < 0x800) {
            bytes[count++] = static_cast<std::uint8_t>(0xC0 | (u >> 6));
            bytes[count++] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
        } else {
            bytes[count++] = static_cast<std::uint8_t>(0xE0 | (u >> 12));
            bytes[count++] = static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F));
            bytes[count++] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
        }
        break;
    default:
        bytes[count++] = static_cast<std::uint8_t>(u);
        break;
    }
    bool ok = true;
    for (int i = 0; i < count; ++i)
        ok = WriteByte(bytes[i]) && ok;
    return ok;
}

CTextFileWriter::CTextFileWriter(LPCTSTR path, int encoding)
    : CTextFile(OwnedFile::Open(path, "wb"),
                encoding >= EncodingAnsi && encoding <= EncodingUtf8 ? encoding : EncodingAnsi)
{
    if (m_stream == nullptr) {
        m_writeFailed = true;
        return;
    }
    if (m_encoding == EncodingUtf16BE || m_encoding == EncodingUtf16LE) {
        WriteChar(u'\uFEFF');
    } else if (m_encoding == EncodingUtf8) {
        WriteByte(0xEF);
        WriteByte(0xBB);
        WriteByte(0xBF);
    }
}

CTextFileWriter::~CTextFileWriter()
{
    CTextFileWriter::Close();
}

bool CTextFileWriter::WriteString(LPCTSTR text)
{
    if (m_stream == nullptr)
        return false;
    const CString value(text);
    bool ok = true;
    if (m_encoding == EncodingAnsi) {
        for (char byte : CStringToAnsi(value))
            ok = WriteByte(static_cast<std::uint8_t>(byte)) && ok;
    } else {
        for (char16_t ch : value.View())
            ok = WriteChar(ch) && ok;
    }
    return ok;
}

bool CTextFileWriter::WriteNewLine()
{
    if (m_stream == nullptr)
        return false;
    const bool cr = WriteChar(kCR);
    const bool lf = WriteChar(kLF);
    return cr && lf;
}

bool CTextFileWriter::Close()
{
    if (m_stream == nullptr)
        return false;
    FlushBuffer();
    const bool closed = CTextFile::Close();
    return closed && !m_writeFailed;
}
