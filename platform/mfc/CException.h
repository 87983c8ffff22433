#pragma once
// The class library's exceptions. They are thrown BY VALUE and caught by
// reference:
//     try { ... } catch (CArchiveException& e) { ...; e.Delete(); }
// Delete() does nothing; it exists so that code which "catches and deletes"
// reads the same and stays harmless.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <exception>
#include <string>

class CException : public CObject, public std::exception {
    DECLARE_DYNAMIC(CException)
public:
    CException() = default;
    void Delete() {}
    // A short English description for logs.
    virtual CString GetErrorMessage() const;
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CString GetErrorMessage() const override;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CString GetErrorMessage() const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    // lOsError is the errno value behind the failure, or -1 when there is none.
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR fileName = nullptr);
    CString GetErrorMessage() const override;
    // The cause that best describes an errno value.
    static int OsErrorToCause(int osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,   // written to while loading
        endOfFile = 3,  // read past the end of the data
        writeOnly = 4,  // read from while storing
        badIndex = 5,   // an object or class tag that names nothing read so far
        badClass = 6,   // unknown or unexpected class
        badSchema = 7,  // the stored schema is not the class's
        bufferFull = 8,
    };

    explicit CArchiveException(int cause = none, LPCTSTR fileName = nullptr);
    CString GetErrorMessage() const override;

    int m_cause;
    CString m_strFileName;
};
