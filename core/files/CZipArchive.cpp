#include "core/files/CZipArchive.h"

#include "core/text/DvdErr.h"

#include <minizip/unzip.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The zip library's results that the program tells apart.
constexpr int kZipOk = UNZ_OK;
constexpr int kZipEndOfList = UNZ_END_OF_LIST_OF_FILE; // also: entry not found
constexpr int kZipParamError = UNZ_PARAMERROR;
constexpr int kZipBadArchive = UNZ_BADZIPFILE;         // also: no archive open
constexpr int kZipInternal = UNZ_INTERNALERROR;
constexpr int kZipFileSystem = UNZ_ERRNO;
constexpr int kZipCrc = UNZ_CRCERROR;

// Case sensitivity 2 compares a-z without case on every platform; 0, the library's
// default, compares exactly on POSIX systems.
constexpr int kCompareWithoutCase = 2;

// Names read from the archive go through a buffer of this size: 259 bytes and the zero.
constexpr int kNameBuffer = 260;

// File callbacks over the C library's streams: the path arrives as UTF-8 bytes.
voidpf ZCALLBACK OpenFile(voidpf, const void* filename, int mode)
{
    if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return std::fopen(static_cast<const char*>(filename), "rb");
}

uLong ZCALLBACK ReadFileData(voidpf, voidpf stream, void* buf, uLong size)
{
    return static_cast<uLong>(std::fread(buf, 1, size, static_cast<std::FILE*>(stream)));
}

uLong ZCALLBACK WriteFileData(voidpf, voidpf, const void*, uLong)
{
    return 0; // the reader never writes
}

ZPOS64_T ZCALLBACK TellFile(voidpf, voidpf stream)
{
    const long position = std::ftell(static_cast<std::FILE*>(stream));
    return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long ZCALLBACK SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        whence = SEEK_CUR;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        whence = SEEK_END;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    if (offset > static_cast<ZPOS64_T>(LONG_MAX))
        return -1;
    return std::fseek(static_cast<std::FILE*>(stream), static_cast<long>(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK CloseFile(voidpf, voidpf stream)
{
    return std::fclose(static_cast<std::FILE*>(stream));
}

int ZCALLBACK TestError(voidpf, voidpf stream)
{
    return std::ferror(static_cast<std::FILE*>(stream));
}

zlib_filefunc64_def FileCallbacks()
{
    zlib_filefunc64_def callbacks{};
    callbacks.zopen64_file = OpenFile;
    callbacks.zread_file = ReadFileData;
    callbacks.zwrite_file = WriteFileData;
    callbacks.ztell64_file = TellFile;
    callbacks.zseek64_file = SeekFile;
    callbacks.zclose_file = CloseFile;
    callbacks.zerror_file = TestError;
    callbacks.opaque = nullptr;
    return callbacks;
}

// A caller's entry name as the archive stores it: '/' between folders, 8-bit text.
std::string EntryName(LPCTSTR name)
{
    CString text(name);
    text.Replace(u'\\', u'/');
    return CStringToAnsi(text);
}

// True for an archive with no entries: only the end-of-directory record (22 bytes and a
// comment). The zip library refuses to open such a file, yet it is a valid, empty archive.
bool IsEmptyArchive(const std::string& path)
{
    constexpr long kRecord = 22;
    constexpr long kLongest = kRecord + 0xFFFF;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> bytes(kLongest + 1);
    const long size = static_cast<long>(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    if (size < kRecord || size > kLongest)
        return false;
    const auto word = [&](long at) { return unsigned(bytes[at]) | (unsigned(bytes[at + 1]) << 8); };
    // Signature PK 5 6, disk numbers, entry counts, directory size and offset all 0, then the
    // comment length, which must reach exactly to the end of the file.
    if (bytes[0] != 'P' || bytes[1] != 'K' || bytes[2] != 5 || bytes[3] != 6)
        return false;
    for (long at = 4; at < 20; at += 2) {
        if (word(at) != 0)
            return false;
    }
    return kRecord + static_cast<long>(word(20)) == size;
}

} // namespace

CZipArchive::CZipArchive(LPCTSTR path)
{
    if (path != nullptr) {
        Open(path);
        m_lastStatus = kZipOk;
    }
}

CZipArchive::~CZipArchive()
{
    Close();
}

int CZipArchive::Open(LPCTSTR path)
{
    if (path == nullptr) {
        m_lastStatus = kZipParamError;
        return BAD_PARAM;
    }
    Close();
    const std::string bytes = CStringToAnsi(CString(path));
    // Only a regular file can hold an archive; opening a pipe for reading would wait for a
    // writer that may never come.
    std::error_code ec;
    if (bytes.empty() || !std::filesystem::is_regular_file(std::filesystem::path(bytes), ec)) {
        m_lastStatus = kZipBadArchive;
        return BAD_ZIP_FILE;
    }
    zlib_filefunc64_def callbacks = FileCallbacks();
    m_archive = unzOpen2_64(bytes.c_str(), &callbacks);
    if (m_archive == nullptr && IsEmptyArchive(bytes)) {
        m_empty = true;
        return 0;
    }
    if (m_archive == nullptr) {
        m_lastStatus = kZipBadArchive;
        return BAD_ZIP_FILE;
    }
    return 0;
}

int CZipArchive::Close()
{
    int result = kZipOk;
    if (m_archive != nullptr) {
        result = unzClose(m_archive);
        m_archive = nullptr;
    }
    m_empty = false;
    m_lastStatus = kZipOk;
    return result;
}

int CZipArchive::GetError() const
{
    switch (m_lastStatus) {
    case kZipOk:
        return 0;
    case kZipEndOfList:
        return END_OF_ZIP;
    case kZipParamError:
        return BAD_PARAM;
    case kZipBadArchive:
        return BAD_ZIP_FILE;
    case kZipInternal:
    case kZipFileSystem:
        return INTERNAL_ZIP_ERR;
    case kZipCrc:
        return BAD_CRC_IN_ZIP;
    default:
        return FAIL_ERR;
    }
}

bool CZipArchive::Locate(LPCTSTR name)
{
    if (m_empty && name != nullptr) {
        m_lastStatus = kZipEndOfList;
        return false;
    }
    if (m_archive == nullptr) {
        m_lastStatus = kZipBadArchive;
        return false;
    }
    if (name == nullptr) {
        m_lastStatus = kZipParamError;
        return false;
    }
    const int result = unzLocateFile(m_archive, EntryName(name).c_str(), kCompareWithoutCase);
    if (result != kZipOk) {
        m_lastStatus = result;
        return false;
    }
    return true;
}

int CZipArchive::ListNames(std::vector<CString>& list, bool& started)
{
    if (m_empty) {
        started = true;
        return 0;
    }
    if (m_archive == nullptr) {
        m_lastStatus = kZipBadArchive;
        return -1;
    }
    unz_global_info64 global{};
    int result = unzGetGlobalInfo64(m_archive, &global);
    if (result != kZipOk) {
        m_lastStatus = result;
        return -1;
    }
    result = unzGoToFirstFile(m_archive);
    if (result < 0) {
        m_lastStatus = result;
        return -1;
    }
    started = true;
    // Every name costs a directory record that the library really read, so the count
    // claimed by the archive cannot make the list grow past what the file holds.
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        unz_file_info64 info{};
        char name[kNameBuffer] = {};
        result = unzGetCurrentFileInfo64(m_archive, &info, name, kNameBuffer, nullptr, 0, nullptr, 0);
        if (result < 0) {
            m_lastStatus = result;
            return -1;
        }
        name[kNameBuffer - 1] = '\0';
        list.push_back(AnsiToCString(name));
        if (i + 1 == global.number_entry)
            break;
        result = unzGoToNextFile(m_archive);
        if (result < 0) {
            m_lastStatus = result;
            return -1;
        }
    }
    return static_cast<int>(list.size());
}

int CZipArchive::GetFileList(CStringList& list)
{
    std::vector<CString> names;
    bool started = false;
    const int count = ListNames(names, started);
    if (started)
        list.RemoveAll();
    for (const CString& name : names)
        list.AddTail(name);
    return count;
}

int CZipArchive::GetFileList(std::vector<CString>& list)
{
    std::vector<CString> names;
    bool started = false;
    const int count = ListNames(names, started);
    if (started)
        list = std::move(names);
    return count;
}

long long CZipArchive::GetFileSize(LPCTSTR name)
{
    if (!Locate(name))
        return -1;
    unz_file_info64 info{};
    const int result = unzGetCurrentFileInfo64(m_archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result < 0) {
        m_lastStatus = result;
        return -1;
    }
    return static_cast<long long>(info.uncompressed_size);
}

int CZipArchive::ReadFile(LPCTSTR name, void* buffer, int size)
{
    if ((buffer == nullptr && size > 0) || size < 0) {
        m_lastStatus = kZipParamError;
        return -1;
    }
    char none = 0;
    if (buffer == nullptr)
        buffer = &none;
    if (!Locate(name))
        return -1;
    int result = unzOpenCurrentFile(m_archive);
    if (result < 0) {
        m_lastStatus = result;
        return -1;
    }
    const int read = unzReadCurrentFile(m_archive, buffer, static_cast<unsigned>(size));
    // The CRC-32 is checked when an entry read to its end is closed: damaged data must not
    // pass as good.
    const int closed = unzCloseCurrentFile(m_archive);
    if (read < 0) {
        m_lastStatus = read;
        return -1;
    }
    if (closed == kZipCrc) {
        m_lastStatus = closed;
        return -1;
    }
    return read;
}

bool CZipArchive::FileExists(LPCTSTR name)
{
    if (m_empty && name != nullptr) {
        m_lastStatus = kZipEndOfList;
        return false;
    }
    if (m_archive == nullptr || name == nullptr)
        return false;
    m_lastStatus = unzLocateFile(m_archive, EntryName(name).c_str(), kCompareWithoutCase);
    return m_lastStatus == kZipOk;
}
