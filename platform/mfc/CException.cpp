/*
 * Turns the library's exceptions into log text and maps errno values to file causes. what() calls
 * the virtual GetErrorMessage, so a derived class supplies only its own wording and the base does
 * the 8-bit conversion. File and archive exceptions carry a cause number that indexes a table of
 * phrases, which ties the order of each table to its enum in the header.
 */
#include "platform/mfc/CException.h"

#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CString CException::GetErrorMessage() const
{
    return u"Unknown error.";
}

const char* CException::what() const noexcept
{
    // Building the text can throw, and an exception leaving a noexcept function would end the
    // program, so a fixed literal stands in.
    try {
        // The text is kept in a mutable member because the returned pointer must outlive this
        // call. Calling what() again on the same object replaces it.
        m_what = CStringToAnsi(GetErrorMessage());
    } catch (...) {
        return "exception";
    }
    return m_what.c_str();
}

CString CMemoryException::GetErrorMessage() const
{
    return u"Out of memory.";
}

CString CInvalidArgException::GetErrorMessage() const
{
    return u"An invalid argument was given.";
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(fileName)
{
}

int CFileException::OsErrorToCause(int osError)
{
    // An errno value not listed here becomes genericException, so a caller that wants the detail
    // must pass the number on as lOsError too.
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case EIO:
        return hardIO;
    case ESPIPE:
        return badSeek;
    default:
        return genericException;
    }
}

CString CFileException::GetErrorMessage() const
{
    // Entries stand in enum order: cause 13, diskFull, picks "disk full". A new cause needs its
    // phrase at the same index, and the range check below must then end at the new last value.
    static const char16_t* const kCauses[] = {
        u"no error",          u"an unspecified error", u"file not found",
        u"bad path",          u"too many open files",  u"access denied",
        u"invalid file",      u"cannot remove the current folder", u"folder full",
        u"bad seek",          u"hardware I/O error",   u"sharing violation",
        u"lock violation",    u"disk full",            u"end of file",
    };
    const char16_t* cause = (m_cause >= 0 && m_cause <= endOfFile) ? kCauses[m_cause] : u"unknown cause";
    CString s;
    s.Format(u"File error on \"%s\": %s", m_strFileName, cause);
    // Both -1 (no errno) and 0 (no error) add nothing.
    if (m_lOsError > 0)
        s.AppendFormat(u" (%S)", std::strerror(m_lOsError));
    return s + u'.';
}

CArchiveException::CArchiveException(int cause, LPCTSTR fileName)
    : m_cause(cause), m_strFileName(fileName)
{
}

CString CArchiveException::GetErrorMessage() const
{
    // Indexed by cause like the file table; bufferFull, 8, is the last entry.
    static const char16_t* const kCauses[] = {
        u"no error",        u"an unspecified error", u"writing to an archive that is loading",
        u"unexpected end of data", u"reading from an archive that is storing",
        u"bad object or class index", u"unknown or unexpected class",
        u"unsupported class schema", u"buffer full",
    };
    const char16_t* cause = (m_cause >= 0 && m_cause <= bufferFull) ? kCauses[m_cause] : u"unknown cause";
    CString s;
    s.Format(u"Archive error on \"%s\": %s.", m_strFileName, cause);
    return s;
}
