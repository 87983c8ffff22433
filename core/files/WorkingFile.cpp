/*
 * The caller takes a working name, writes there, then publishes or removes it. Equal names mark a
 * path written in place, which is neither renamed nor removed.
 */
#include "core/files/WorkingFile.h"

#include <filesystem>
#include <system_error>

namespace {

// Paths may still carry the stored forms' '\'; the file system takes '/'.
std::filesystem::path FsPath(CString path)
{
    path.Replace(u'\\', u'/');
    return std::filesystem::path(CStringToAnsi(path));
}

} // namespace

CString WorkingFileName(const CString& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(FsPath(path), ec);
    // A missing path or an unreadable status falls through to the ".part" name.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return path;
    return path + u".part";
}

bool PublishWorkingFile(const CString& working, const CString& path)
{
    if (working == path)
        return true;
    std::error_code ec;
    // The error_code overload does not throw for a failed rename, so the cleanup below still runs.
    std::filesystem::rename(FsPath(working), FsPath(path), ec);
    if (!ec)
        return true;
    RemoveWorkingFile(working, path);
    return false;
}

void RemoveWorkingFile(const CString& working, const CString& path)
{
    if (working == path)
        return;
    std::error_code ec;
    std::filesystem::remove(FsPath(working), ec);
}
