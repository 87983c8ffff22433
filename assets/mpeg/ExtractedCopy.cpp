#include "assets/mpeg/ExtractedCopy.h"

#include "assets/core/CAssetManager.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CFile.h"

int WriteExtractedCopy(CAssetManager& manager, const CAssetToken& token, const std::vector<std::uint8_t>& bytes,
                       CString& path)
{
    int code = manager.GetFilePath(token, path, CAssetManager::PATH_EXTRACT);
    if (code == 0 && path.IsEmpty())
        code = WRITE_FILE_ERR;
    if (code == 0) {
        CFile out;
        try {
            if (!out.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite))
                throw CFileException(CFileException::genericException);
            out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            out.Close();
        } catch (const CFileException&) {
            out.Abort();
            code = WRITE_FILE_ERR;
        }
    }
    if (code != 0) {
        DeleteFileQuietly(path);
        path.Empty();
    }
    return code;
}

void DeleteFileQuietly(const CString& path)
{
    if (path.IsEmpty())
        return;
    try {
        CFile::Remove(path);
    } catch (const CFileException&) {
    }
}
