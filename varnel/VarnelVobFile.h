#pragma once

#include "platform/fileio/RawFile.h"

#include <cstdint>
#include <memory>
#include <string>

/// `path` with '\' turned into '/' and one trailing '/'. An empty path stays empty.
std::string VarnelFolderPath(const std::string& path);
/// Creates one folder level; 0 when it exists afterwards, else VARNEL_MKDIR_FAILURE.
int VarnelCreateFolder(const std::string& path);

/// The VOB output of one domain: names the files and splits them at the largest size a
/// VOB file may have, and hands out the VOB ids of the stream sources written into it.
class VarnelVobFile {
public:
    /// Packs in one VOB file: 32 KiB less than 1 GiB.
    static constexpr std::uint32_t MAX_PACKS = 0x7FFF0;
    static constexpr int MAX_TITLE_FILES = 9;
    static constexpr std::uint32_t MAX_VOB_ID = 0xFFFF;

    /// `packsPerFile` is MAX_PACKS on a disc; tests pass less to reach the split cheaply.
    explicit VarnelVobFile(std::uint32_t packsPerFile = MAX_PACKS);
    VarnelVobFile(const VarnelVobFile&) = delete;
    VarnelVobFile& operator=(const VarnelVobFile&) = delete;
    virtual ~VarnelVobFile();

    /// Prepares the output for the menus (`menus` or title set 0) or the titles of a
    /// title set; the folder is created when missing. No file is opened yet.
    int Open(const std::string& folder, bool menus, int titleSet);
    /// Writes one 2048-byte pack; `newVob` marks the first pack of a stream source.
    int WritePack(const std::uint8_t* pack, bool newVob);
    /// Writes `count` packs of `source` from pack index `first` on, as that many WritePack
    /// calls would (the same splits and codes), letting the kernel copy the bytes.
    /// VARNEL_READ_FILE_FAILURE when the source cannot be read or ends early.
    int CopyPacks(fileio::RawFile& source, std::uint64_t first, std::uint32_t count, bool newVob);
    /// Closes the open file; VARNEL_WRITE_FILE_FAILURE when its last bytes could not be
    /// written out.
    int Close();
    std::uint32_t GetVobId() const { return m_vobId; }
    std::uint32_t GetPacksWritten() const { return m_packsWritten; }
    /// Path of the file the next pack goes to when no split intervenes.
    std::string GetFileName() const;

private:
    /// Steps 1-3 of writing a pack: the split, the file, the VOB id.
    int BeginPack(bool newVob);
    int FlushBuffer();

    static constexpr size_t BUFFER_SIZE = 1 << 20;
    std::unique_ptr<std::uint8_t[]> m_buffer{new std::uint8_t[BUFFER_SIZE]};
    size_t m_buffered = 0;
    fileio::RawFile m_file;
    int m_titleSet = 1;
    int m_fileNumber = 1;
    std::uint32_t m_packsWritten = 0;
    std::uint32_t m_vobId = 1;
    std::string m_folder;
    std::uint32_t m_packsPerFile;
};
