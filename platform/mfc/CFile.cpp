/*
 * Carries out file operations on a POSIX descriptor and reports failures as CFileException with
 * the errno value and file name. m_hFile holds the open state: Open sets it, Close and Abort reset
 * it to hFileNull, and the reading, writing, seeking and length calls check it first through
 * CheckOpen. Renaming, removing and identifying a file work on paths alone and need no open
 * object.
 */
#include "platform/mfc/CFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

std::string NativePath(LPCTSTR path)
{
    return CStringToAnsi(CString(path));
}

} // namespace

CFile::CFile(LPCTSTR fileName, UINT openFlags)
{
    CFileException error;
    // The destructor does not run when a constructor throws. Nothing leaks, because a failed Open
    // leaves no descriptor behind.
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    // Close() may throw, which a destructor must not, so the descriptor is closed directly and the
    // result dropped.
    if (m_hFile != hFileNull)
        ::close(m_hFile);
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    // Reopening drops the previous file without reporting a late write error from it; call Close()
    // first if that matters.
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = fileName;
    int flags = O_CLOEXEC;
    // The low two bits choose the access mode, so share flags do not disturb it: 0x1012 & 3 is 2,
    // modeReadWrite. The value 3 names no mode and fails with EINVAL.
    switch (openFlags & 3) {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        if (error)
            *error = CFileException(CFileException::genericException, EINVAL, fileName);
        return FALSE;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        // modeNoTruncate counts only together with modeCreate; alone it changes nothing.
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    if (openFlags & osWriteThrough)
        flags |= O_DSYNC;
    const std::string path = NativePath(fileName);
    // Caught here so that an empty name reports badPath; the ENOENT from open() would map to
    // fileNotFound.
    if (path.empty()) {
        if (error)
            *error = CFileException(CFileException::badPath, ENOENT, fileName);
        return FALSE;
    }
    // Non-blocking only while opening: a named pipe would otherwise wait for its other end
    // (a path from a project file may name one). A pipe with no writer then reads as empty,
    // and one with no reader refuses writing at once.
    int fd;
    // A signal may interrupt the call, which is then repeated. The mode 0666 applies only to a
    // newly created file and is reduced by the process umask.
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // errno is saved first because building the exception may change it.
        const int e = errno;
        if (error)
            *error = CFileException(CFileException::OsErrorToCause(e), e, fileName);
        return FALSE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    // open() accepts a folder for reading, so it is refused here. Opening one for writing already
    // failed above with EISDIR, which maps to the same accessDenied.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, EISDIR, fileName);
        return FALSE;
    }
    // Stored only after the checks above, so the object stays closed when Open fails.
    m_hFile = fd;
    return TRUE;
}

void CFile::ThrowOsError(int osError) const
{
    throw CFileException(CFileException::OsErrorToCause(osError), osError, m_strFileName);
}

void CFile::CheckOpen() const
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    CheckOpen();
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // One read() may deliver less than asked, so the loop runs until count is reached or read()
    // returns 0. For count 10, pieces of 6 and 4 return 10; a 6 followed by 0 returns 6. An error
    // midway throws, and the bytes already read are not reported.
    while (done < count) {
        const ssize_t n = ::read(m_hFile, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    CheckOpen();
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    // Partial writes are continued from where they stopped. If a later piece fails, the earlier
    // ones are already in the file.
    while (done < count) {
        const ssize_t n = ::write(m_hFile, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        // Without progress the loop would never end, so a zero result is treated as a full disk.
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    CheckOpen();
    int whence;
    switch (from) {
    case begin:
        whence = SEEK_SET;
        break;
    case current:
        whence = SEEK_CUR;
        break;
    case end:
        whence = SEEK_END;
        break;
    default:
        throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
    }
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    // The cause is set directly: OsErrorToCause would turn the EINVAL of a negative position into
    // badPath. Seeking past the end is allowed and does not lengthen the file by itself.
    if (pos < 0)
        throw CFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    // Moving by zero from the current place only reports it. On a pipe this fails with ESPIPE,
    // which becomes badSeek.
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    struct stat st {};
    if (::fstat(m_hFile, &st) != 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength)
{
    CheckOpen();
    // Added length reads as zeros. The file position does not move, even when it now lies past the
    // end; CMemFile::SetLength pulls it back instead.
    if (::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0)
        ThrowOsError(errno);
}

void CFile::Flush()
{
    CheckOpen();
    // EINVAL and EROFS mean that the descriptor does not support syncing, as with a pipe, and
    // count as success.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowOsError(errno);
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    const int fd = m_hFile;
    // Cleared before close() so that the object is closed even if this throws. Otherwise the
    // destructor would close the same number again, which might by then belong to another file.
    m_hFile = hFileNull;
    // close() can report a delayed write failure; the descriptor is gone
    // either way, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull) {
        ::close(m_hFile);
        m_hFile = hFileNull;
    }
}

CString CFile::GetFileName() const
{
    // With no slash ReverseFind gives -1 and Mid(0) keeps the whole name. For "/a/b.txt" the slash
    // is at 2, so Mid(3) gives "b.txt".
    return m_strFileName.Mid(m_strFileName.ReverseFind(u'/') + 1);
}

CString CFile::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // A dot at index 0 does not start an extension: ".profile" stays whole, while "a.tar.gz"
    // becomes "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName)
{
    // An existing file at newName is replaced. A move to another file system fails with EXDEV,
    // reported as genericException. The exception names oldName even when newName is at fault.
    if (::rename(NativePath(oldName).c_str(), NativePath(newName).c_str()) != 0) {
        const int e = errno;
        throw CFileException(CFileException::OsErrorToCause(e), e, oldName);
    }
}

bool GetFileIdentity(LPCTSTR path, CFileIdentity& identity)
{
    struct stat st {};
    if (path == nullptr || *path == 0 || ::stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity.device = static_cast<unsigned long long>(st.st_dev);
    identity.inode = static_cast<unsigned long long>(st.st_ino);
    identity.size = static_cast<long long>(st.st_size);
    identity.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    identity.changedSeconds = static_cast<long long>(st.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<long long>(st.st_ctim.tv_nsec);
    return true;
}

void CFile::Remove(LPCTSTR fileName)
{
    // Only the name is removed; a descriptor still open on the file keeps working.
    if (::unlink(NativePath(fileName).c_str()) != 0) {
        const int e = errno;
        throw CFileException(CFileException::OsErrorToCause(e), e, fileName);
    }
}
