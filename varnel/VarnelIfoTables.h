#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class VarnelSectorBuffer;
class VarnelVob;

/// Size of the attribute block of a title set's titles; a menu's block uses the first
/// MENU_ATTRIBUTE_SIZE bytes of it.
constexpr int VARNEL_ATTRIBUTE_SIZE = 512;
constexpr int VARNEL_MENU_ATTRIBUTE_SIZE = 256;
/// Subpicture entries of a menu and of a title attribute block.
constexpr int VARNEL_MENU_SUBPICTURE_ENTRIES = 28;
constexpr int VARNEL_TITLE_SUBPICTURE_ENTRIES = 32;
/// One entry of a cell address table, and the header of the table.
constexpr int VARNEL_CELL_ADDRESS_SIZE = 12;
constexpr int VARNEL_TABLE_HEADER_SIZE = 8;

/// Appends the cell address table of the sources from `first` on: source by source, the
/// used cells in time order with their sector ranges. VARNEL_NULL_PTR without a buffer.
int VarnelWriteCellAddressTable(const VarnelVob* first, VarnelSectorBuffer* buffer);
/// Appends the VOBU address map of the sources from `first` on.
int VarnelWriteVobuAddressMap(const VarnelVob* first, VarnelSectorBuffer* buffer);
/// Fills the 512-byte attribute block from the scanned source. `subpictureEntries` is 28
/// for menus (byte 85 then flags that subpictures exist; only the first audio and the
/// first subpicture stream are described, as the menu area holds one of each) or 32 for
/// titles (byte 85 then counts them). VARNEL_DVD_ASPRATIO_INCONSIST when the display
/// mode needs another aspect.
int VarnelBuildAttributes(const VarnelVob* source, std::uint8_t* block, int subpictureEntries, int displayMode,
                          const char (*audioLang)[3], const char (*subpictureLang)[3]);
/// Sum of the sources' sector counts from `first` on.
std::uint32_t VarnelSumVobSectors(const VarnelVob* first);

/// An information file being written: created (replacing an old one) on Open, filled
/// table by table, each padded to whole sectors.
class VarnelIfoFile {
public:
    VarnelIfoFile() = default;
    VarnelIfoFile(const VarnelIfoFile&) = delete;
    VarnelIfoFile& operator=(const VarnelIfoFile&) = delete;
    ~VarnelIfoFile();

    /// VARNEL_OPEN_FILE_FAILURE when the file cannot be created.
    int Open(const std::string& path);
    /// Writes the buffer padded to whole sectors; VARNEL_WRITE_FILE_FAILURE on a short write.
    int Write(VarnelSectorBuffer& table);
    /// VARNEL_WRITE_FILE_FAILURE when the last bytes could not be written out.
    int Close();

private:
    /// The failure's code, its file noted (VarnelNoteFailedFile).
    int Failed(int code) const;

    std::FILE* m_file = nullptr;
    std::string m_path;
};

/// Copies a finished information file to its backup name, replacing an old backup;
/// VARNEL_COPY_FILE_FAILURE when that fails.
int VarnelCopyFile(const std::string& from, const std::string& to);
