/*
 * Turns a list of paths into archive bytes and back, and moves them to and from a file. StoreList
 * and LoadList must stay mirror images, as both the memory and the file routines go through them.
 * Archive exceptions while loading end in a false result, with the texts already read kept.
 */
#include "ui/editors/FavouritesFile.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <unistd.h>

namespace {

void StoreList(CArchive& ar, const std::vector<CString>& paths)
{
    // The count precedes the texts, so the non-empty ones are counted first: "a", "", "b" writes 2
    // and then two texts.
    ULONGLONG count = 0;
    for (const CString& path : paths)
        count += path.IsEmpty() ? 0 : 1;
    ar.WriteCount(count);
    for (const CString& path : paths)
        if (!path.IsEmpty())
            ar << path;
}

// Reads until the list ends or the archive throws; every text read before a
// failure stays in paths.
bool LoadList(CArchive& ar, std::vector<CString>& paths)
{
    try {
        // The count needs no room of its own: texts are read one by one and
        // a count beyond the data ends at the first missing text.
        const ULONGLONG count = ar.ReadCount();
        for (ULONGLONG i = 0; i < count; ++i) {
            CString path;
            ar >> path;
            if (!path.IsEmpty())
                paths.push_back(path);
        }
        return true;
    } catch (const CException&) {
        return false;
    }
}

}  // namespace

std::vector<BYTE> StoreFavourites(const std::vector<CString>& paths)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        StoreList(ar, paths);
        // Closing flushes the archive's buffer into the memory file; a length read earlier could
        // be short.
        ar.Close();
    }
    const auto size = static_cast<std::size_t>(file.GetLength());
    return std::vector<BYTE>(file.GetBufferPtr(), file.GetBufferPtr() + size);
}

bool LoadFavourites(const BYTE* data, std::size_t size, std::vector<CString>& paths)
{
    if (!data || size == 0 || size > 0xFFFFFFFFu)
        return false;
    // CMemFile works on a writable buffer, hence the copy, and takes its size as a UINT, hence the
    // upper limit above.
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), UINT(copy.size()));
    CArchive ar(&file, CArchive::load);
    return LoadList(ar, paths);
}

bool ReadFavouritesFile(LPCTSTR path, std::vector<CString>& paths)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    CArchive ar(&file, CArchive::load);
    return LoadList(ar, paths);
}

bool WriteFavouritesFile(LPCTSTR path, const std::vector<CString>& paths)
{
    if (!path || !*path)
        return false;
    CString temporary;
    // For process 1234 "fav.cfg" becomes "fav.cfg.tmp-1234", so two processes do not write the
    // same temporary file.
    temporary.Format(u"%s.tmp-%d", path, int(::getpid()));
    try {
        {
            CFile file(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
            const std::vector<BYTE> bytes = StoreFavourites(paths);
            file.Write(bytes.data(), UINT(bytes.size()));
            file.Close();
        }
        CFile::Rename(temporary, path);
        return true;
    } catch (const CException&) {
        // The temporary file may not exist when opening it failed, so an error in removing it is
        // ignored.
        try {
            CFile::Remove(temporary);
        } catch (const CException&) {
        }
        return false;
    }
}
