/*
 * Writes the packs of one domain into numbered VOB files and starts the next file when one is
 * full. WritePack and CopyPacks both go through BeginPack, which splits, opens the file and
 * advances the VOB id; WritePack then gathers packs in m_buffer, while CopyPacks flushes that
 * buffer and copies whole runs from a source file. m_packsWritten runs on across files, and its
 * remainder by m_packsPerFile shows where a file ends. Open comes first and Close last, since the
 * final packs stay buffered until then.
 */
#include "varnel/VarnelVobFile.h"

#include "varnel/VarnelError.h"
#include "varnel/VarnelSectorBuffer.h"

#include <cstdio>
#include <cstring>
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
    // The error code is not looked at here: the directory test below decides, so a folder that
    // already exists is a success and a missing parent is a failure.
    std::filesystem::create_directory(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return VARNEL_MKDIR_FAILURE;
    return VARNEL_OK;
}

// Zero becomes MAX_PACKS, because the value is the divisor of the split test.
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
    // For title set 3 the menus go to VTS_03_0.VOB and the titles start at VTS_03_1.VOB.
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

int VarnelVobFile::BeginPack(bool newVob)
{
    // The split waits for the next pack, so output that ends exactly at the limit leaves no empty
    // file behind.
    if (m_file.IsOpen() && m_packsWritten % m_packsPerFile == 0) {
        // A domain's menus must fit one file. The full file stays open and is not
        // reopened, so VIDEO_TS.VOB is never truncated by a later pack.
        if (m_fileNumber == 0)
            return VARNEL_MENU_VOB_TOO_BIG;
        if (int rc = Close())
            return rc;
        ++m_fileNumber;
    }
    if (!m_file.IsOpen()) {
        if (m_fileNumber > MAX_TITLE_FILES)
            return VARNEL_VOBFILES_TOO_MANY;
        if (!m_file.OpenWrite(GetFileName())) {
            VarnelNoteFailedFile(GetFileName());
            return VARNEL_OPEN_FILE_FAILURE;
        }
    }
    if (newVob) {
        // The counter holds the id of the source that starts here; ids end at 0xFFFF.
        if (m_vobId > MAX_VOB_ID)
            return VARNEL_VOB_TOO_MANY;
        ++m_vobId;
    }
    return VARNEL_OK;
}

int VarnelVobFile::FlushBuffer()
{
    // Packs go out in large writes.
    const bool written = m_buffered == 0 || m_file.Write(m_buffer.get(), m_buffered);
    // Reset even after a failed write, so a later flush does not send the same packs again.
    m_buffered = 0;
    if (!written)
        VarnelNoteFailedFile(GetFileName());
    return written ? VARNEL_OK : VARNEL_WRITE_FILE_FAILURE;
}

int VarnelVobFile::WritePack(const std::uint8_t* pack, bool newVob)
{
    if (int rc = BeginPack(newVob))
        return rc;
    if (m_buffered + VARNEL_SECTOR_SIZE > BUFFER_SIZE)
        if (int rc = FlushBuffer())
            return rc;
    std::memcpy(m_buffer.get() + m_buffered, pack, VARNEL_SECTOR_SIZE);
    m_buffered += VARNEL_SECTOR_SIZE;
    ++m_packsWritten;
    return VARNEL_OK;
}

int VarnelVobFile::CopyPacks(fileio::RawFile& source, std::uint64_t first, std::uint32_t count, bool newVob)
{
    while (count > 0) {
        if (int rc = BeginPack(newVob))
            return rc;
        newVob = false;
        // With 100 packs per file and 250 written, room is 50: a count of 80 goes out as 50, then
        // BeginPack splits and the other 30 follow.
        const std::uint32_t room = m_packsPerFile - m_packsWritten % m_packsPerFile;
        const std::uint32_t run = count < room ? count : room;
        // Packs buffered by WritePack come before this run and must reach the file first.
        if (int rc = FlushBuffer())
            return rc;
        switch (fileio::CopyRange(source, first * VARNEL_SECTOR_SIZE, m_file,
                                  static_cast<std::uint64_t>(run) * VARNEL_SECTOR_SIZE)) {
        case fileio::CopyResult::Done:
            break;
        case fileio::CopyResult::WriteFailure:
            VarnelNoteFailedFile(GetFileName());
            return VARNEL_WRITE_FILE_FAILURE;
        default:
            return VARNEL_READ_FILE_FAILURE;
        }
        m_packsWritten += run;
        first += run;
        count -= run;
    }
    return VARNEL_OK;
}

int VarnelVobFile::Close()
{
    if (!m_file.IsOpen())
        return VARNEL_OK;
    const int flushed = FlushBuffer();
    const bool closed = m_file.Close();
    if (!closed)
        VarnelNoteFailedFile(GetFileName());
    return flushed == VARNEL_OK && closed ? VARNEL_OK : VARNEL_WRITE_FILE_FAILURE;
}
