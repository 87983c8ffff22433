/*
 * Reads one zip member whole into memory and builds the file name shown for it. The buffer holds
 * data only when the result is 0, and once the archive has opened, success and failure alike reach
 * the single Close.
 */
#include "assets/core/AssetZipMember.h"

#include "core/text/DvdErr.h"

namespace {

CString AfterLast(const CString& text, LPCTSTR separators)
{
    // Stays -1 when no separator occurs, so Mid(0) returns the whole text; "a/b\c.png" with both
    // separators ends at 3 and gives "c.png".
    int cut = -1;
    for (int i = 0; i < text.GetLength(); ++i) {
        for (LPCTSTR s = separators; *s; ++s) {
            if (text.GetAt(i) == *s)
                cut = i;
        }
    }
    return text.Mid(cut + 1);
}

} // namespace

int ReadZipMember(CZipArchive& zip, const CString& archivePath, const CString& member,
                  std::vector<std::uint8_t>& buffer)
{
    buffer.clear();
    int code = zip.Open(archivePath);
    if (code != 0)
        return code;
    const long long size = zip.FileExists(member) ? zip.GetFileSize(member) : -1;
    if (size < 0) {
        code = zip.GetError();
        if (code == 0)
            code = END_OF_ZIP;
    } else if (size > kMaxZipMemberBytes) {
        code = OUT_OF_MEM;
    } else {
        buffer.resize(static_cast<std::size_t>(size));
        const int read = zip.ReadFile(member, buffer.data(), static_cast<int>(size));
        // A negative count takes the reader's own code, while a short one, say 90 of 100 bytes,
        // becomes END_OF_ZIP.
        if (read != static_cast<int>(size)) {
            code = read < 0 ? zip.GetError() : END_OF_ZIP;
            if (code == 0)
                code = READ_FILE_ERR;
            buffer.clear();
        }
    }
    zip.Close();
    if (code != 0)
        buffer.clear();
    return code;
}

CString ZipAssetFileName(const CString& archivePath, const CString& member)
{
    return AfterLast(archivePath, u"/") + u" : " + AfterLast(member, u"\\/");
}
