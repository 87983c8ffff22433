/*
 * Loads and stores three small cache files: the audio list and the index names through an archive,
 * the key-picture flags straight from the file. Readers build their result apart or clear it on
 * failure, so a caller gets a whole result or nothing from a damaged file. The audio pair lets
 * archive exceptions reach the caller, while the others catch them and answer with a code, an
 * empty list or false.
 */
#include "assets/mpeg/MpegSideFiles.h"

#include "core/text/DvdErr.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kVnfHeaderSize = 254;
constexpr UINT kVnfPictureSize = 32;
constexpr UINT kVnfKeyFlag = 9;
// More names than the ten seeds of every file ever indexed would need: the rest is damage.
constexpr ULONGLONG kMaxIndexNames = 100000;

} // namespace

void ReadAudioSideFile(CArchive& ar, CMpgAudioInfoList& list)
{
    int count = 0;
    ar >> count;
    // The count comes from the file, so it is bounded before it drives the loop.
    if (count < 0 || count > kMaxAnfStreams)
        throw CArchiveException(CArchiveException::badIndex);
    // Entries gather here first, because a throw halfway through must leave the caller's list as
    // it was.
    CMpgAudioInfoList read;
    for (int i = 0; i < count; ++i) {
        auto info = std::make_unique<CMpgAudioInfo>();
        info->Serialize(ar);
        info->m_recognised = true;
        read.push_back(std::move(info));
    }
    for (auto& info : read)
        list.push_back(std::move(info));
}

void WriteAudioSideFile(CArchive& ar, const CMpgAudioInfoList& list)
{
    ar << static_cast<int>(list.size());
    for (const auto& info : list)
        info->Serialize(ar);
}

int ReadKeyPictures(CFile& file, int pictures, std::vector<int>& list)
{
    list.clear();
    try {
        BYTE header[kVnfHeaderSize];
        if (file.Read(header, kVnfHeaderSize) < kVnfHeaderSize)
            return READ_FILE_ERR;
        // Many records a read: a 2-hour video has 180,000 of them.
        constexpr int kRecordsARead = 4096;
        std::vector<BYTE> records;
        // With 5000 pictures the first pass reads 4096 records and the second the remaining 904.
        // Zero or fewer pictures skip the loop and give 0 with an empty list, though the header
        // must still be there.
        for (int i = 0; i < pictures;) {
            const int count = std::min(kRecordsARead, pictures - i);
            const UINT bytes = UINT(count) * kVnfPictureSize;
            records.resize(bytes);
            if (file.Read(records.data(), bytes) < bytes) {
                list.clear();
                return READ_FILE_ERR;
            }
            for (int k = 0; k < count; ++k) {
                // Numbers are zero-based across blocks: i = 4096 and k = 1 tests byte 41 of the
                // block and lists picture 4097.
                if (records[std::size_t(k) * kVnfPictureSize + kVnfKeyFlag] == 1)
                    list.push_back(i + k);
            }
            i += count;
        }
    } catch (const CFileException&) {
        list.clear();
        return READ_FILE_ERR;
    }
    return 0;
}

std::vector<CString> ReadIndexNames(const CString& path)
{
    std::vector<CString> names;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return names;
    try {
        CArchive ar(&file, CArchive::load);
        const ULONGLONG count = ar.ReadCount();
        if (count > kMaxIndexNames)
            return {};
        for (ULONGLONG i = 0; i < count; ++i) {
            CString name;
            ar >> name;
            names.push_back(name);
        }
    } catch (const CException&) {
        names.clear(); // an unreadable file counts as empty
    }
    return names;
}

bool WriteIndexNames(const CString& path, const std::vector<CString>& names)
{
    // Beside the list, so the rename stays on one file system.
    const CString temporary = path + u".tmp";
    bool written = false;
    {
        // This scope ends the file's life before the rename below, which needs the temporary file
        // closed.
        CFile file;
        try {
            if (file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
                CArchive ar(&file, CArchive::store);
                ar.WriteCount(names.size());
                for (const CString& each : names)
                    ar << each;
                // Closing the archive first pushes its buffered bytes into the file; only then can
                // the file's own flush cover them.
                ar.Close();
                file.Flush();
                file.Close();
                written = true;
            }
        } catch (const CException&) {
            file.Abort();
        }
    }
    try {
        if (written) {
            CFile::Rename(temporary, path);
            return true;
        }
    } catch (const CException&) {
    }
    // Reached when either the writing or the rename failed; the temporary file may not exist, so a
    // failed removal is ignored.
    try {
        CFile::Remove(temporary);
    } catch (const CException&) {
    }
    return false;
}
