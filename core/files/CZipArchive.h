#pragma once
// Read access to the members of a zip archive. Member names are 8-bit text with '/' between
// folders; names given here may use '\' and are matched without regard to the case of a-z.
// Failures give -1 or false and keep their cause for GetError.

#include "platform/mfc/CObList.h"
#include "platform/mfc/CString.h"

#include <vector>

class CZipArchive {
public:
    // With a path, opens it as Open does; a failure only leaves the archive closed.
    explicit CZipArchive(LPCTSTR path = nullptr);
    ~CZipArchive();

    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;
    CZipArchive(CZipArchive&&) = delete;
    CZipArchive& operator=(CZipArchive&&) = delete;

    // 0; 109 for a null path; 208 when the file is not a readable zip archive.
    int Open(LPCTSTR path);
    // The zip library's result of closing; 0 when nothing was open.
    int Close();
    bool IsOpen() const { return m_archive != nullptr || m_empty; }
    // The status code of the last failure or lookup: 210 entry missing, 109 bad parameter,
    // 208 not an archive or none open, 211 internal or file-system error, 209 CRC mismatch,
    // 100 anything else.
    int GetError() const;
    int GetLastStatus() const { return m_lastStatus; }

    // Replaces the list's contents with the entry names in central-directory order; the count,
    // or -1 (names read before the failure stay).
    int GetFileList(CStringList& list);
    int GetFileList(std::vector<CString>& list);
    // Uncompressed size of the entry, or -1.
    long long GetFileSize(LPCTSTR name);
    // Reads the entry from its start into the buffer, at most `size` bytes; the count read,
    // or -1. An entry read to its end whose CRC-32 does not match gives -1 and 209.
    int ReadFile(LPCTSTR name, void* buffer, int size);
    bool FileExists(LPCTSTR name);

private:
    bool Locate(LPCTSTR name);
    // The names in directory order; `started` tells whether the walk began (the caller's list
    // is replaced only then).
    int ListNames(std::vector<CString>& names, bool& started);

    void* m_archive = nullptr; // the zip library's handle; null while closed
    int m_lastStatus = 0;      // the zip library's result of the last failure or lookup
    bool m_empty = false;      // an open archive with no entries, which the library refuses
};
