#pragma once

#include <cstdint>
#include <cstdio>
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
    /// Closes the open file; VARNEL_WRITE_FILE_FAILURE when its last bytes could not be
    /// written out.
    int Close();
    std::uint32_t GetVobId() const { return m_vobId; }
    std::uint32_t GetPacksWritten() const { return m_packsWritten; }
    /// Path of the file the next pack goes to when no split intervenes.
    std::string GetFileName() const;

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    static constexpr size_t BUFFER_SIZE = 1 << 20;
    std::unique_ptr<char[]> m_buffer{new char[BUFFER_SIZE]}; // outlives m_file
    std::unique_ptr<std::FILE, FileCloser> m_file;
    int m_titleSet = 1;
    int m_fileNumber = 1;
    std::uint32_t m_packsWritten = 0;
    std::uint32_t m_vobId = 1;
    std::string m_folder;
    std::uint32_t m_packsPerFile;
};
