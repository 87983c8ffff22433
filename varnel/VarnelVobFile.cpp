#include "varnel/VarnelVobFile.h"

#include "varnel/VarnelError.h"
#include "varnel/VarnelSectorBuffer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::string VarnelFolderPath(const std::string& path)
{
    std::string result = path;
    if (result.empty())
        return result;
    for (char& c : result)
        if (c == '\\')
            c = '/';
    if (result.back() != '/')
        result += '/';
    return result;
}

int VarnelCreateFolder(const std::string& path)
{
    if (path.empty())
        return VARNEL_MKDIR_FAILURE;
    std::error_code ec;
    const std::filesystem::path folder(path);
    std::filesystem::create_directory(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return VARNEL_MKDIR_FAILURE;
    return VARNEL_OK;
}

VarnelVobFile::VarnelVobFile(std::uint32_t packsPerFile)
    : m_packsPerFile(packsPerFile ? packsPerFile : MAX_PACKS)
{
}

VarnelVobFile::~VarnelVobFile() = default;

int VarnelVobFile::Open(const std::string& folder, bool menus, int titleSet)
{
    Close();
    if (int rc = VarnelCreateFolder(folder))
        return rc;
    m_folder = VarnelFolderPath(folder);
    m_titleSet = titleSet;
    m_fileNumber = (titleSet == 0 || menus) ? 0 : 1;
    m_packsWritten = 0;
    m_vobId = 1;
    return VARNEL_OK;
}

std::string VarnelVobFile::GetFileName() const
{
    if (m_titleSet == 0)
        return m_folder + "VIDEO_TS.VOB";
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", m_titleSet, m_fileNumber);
    return m_folder + name;
}

int VarnelVobFile::WritePack(const std::uint8_t* pack, bool newVob)
{
    if (m_file && m_packsWritten % m_packsPerFile == 0) {
        // A domain's menus must fit one file. The full file stays open and is not
        // reopened, so VIDEO_TS.VOB is never truncated by a later pack.
        if (m_fileNumber == 0)
            return VARNEL_MENU_VOB_TOO_BIG;
        if (int rc = Close())
            return rc;
        ++m_fileNumber;
    }
    if (!m_file) {
        if (m_fileNumber > MAX_TITLE_FILES)
            return VARNEL_VOBFILES_TOO_MANY;
        m_file.reset(std::fopen(GetFileName().c_str(), "wb"));
        if (!m_file)
            return VARNEL_OPEN_FILE_FAILURE;
        // Packs go out in large writes; the buffer is our own because the C library
        // ignores the size without one.
        std::setvbuf(m_file.get(), m_buffer.get(), _IOFBF, BUFFER_SIZE);
    }
    if (newVob) {
        // The counter holds the id of the source that starts here; ids end at 0xFFFF.
        if (m_vobId > MAX_VOB_ID)
            return VARNEL_VOB_TOO_MANY;
        ++m_vobId;
    }
    if (std::fwrite(pack, 1, VARNEL_SECTOR_SIZE, m_file.get()) != VARNEL_SECTOR_SIZE)
        return VARNEL_WRITE_FILE_FAILURE;
    ++m_packsWritten;
    return VARNEL_OK;
}

int VarnelVobFile::Close()
{
    if (!m_file)
        return VARNEL_OK;
    const int rc = std::fclose(m_file.release());
    return rc == 0 ? VARNEL_OK : VARNEL_WRITE_FILE_FAILURE;
}
