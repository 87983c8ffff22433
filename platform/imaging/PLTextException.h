#pragma once
// The imaging kit's one exception: a code from PLErrorCode and a readable text.

#include <exception>
#include <string>

/// Codes carried by PLTextException.
enum PLErrorCode : int {
    PL_ERROK = 0,
    PL_ERRWRONG_SIGNATURE = 1,     // the content is not what the reader expects
    PL_ERRFORMAT_UNKNOWN = 2,      // damaged or inconsistent file
    PL_ERRFILE_NOT_FOUND = 3,
    PL_ERRACCESS_DENIED = 4,
    PL_ERRNO_MEMORY = 5,
    PL_ERRFORMAT_NOT_SUPPORTED = 6, // a valid file of a kind or variant we do not read
    PL_ERRINTERNAL = 7,
    PL_ERRUNKNOWN_FILE_TYPE = 8,    // no reader recognises the content
    PL_ERRDIB_TOO_LARGE = 9,        // the picture exceeds the pixel limit
    PL_ERREND_OF_FILE = 10,         // truncated file
    PL_ERRBAD_PARAMETER = 11,       // a caller passed an impossible argument
    PL_ERRWRITE_FAILED = 12,
};

class PLTextException : public std::exception {
public:
    PLTextException(int code, std::string text);

    int GetCode() const noexcept { return m_code; }
    const char* GetText() const noexcept { return m_text.c_str(); }
    const char* what() const noexcept override { return m_text.c_str(); }
    operator const char*() const noexcept { return m_text.c_str(); }

private:
    int m_code;
    std::string m_text;
};
