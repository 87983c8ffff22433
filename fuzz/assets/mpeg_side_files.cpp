// Arbitrary bytes as each of the MPEG asset's files in the cache folder: the
// ".anf" audio list, the ".vnf" key-picture records and the retired index
// names. A list that reads is written and must read back the same; the names
// go through the real files (written whole under a temporary name and renamed).
#include "assets/mpeg/MpegSideFiles.h"
#include "core/text/DvdErr.h"
#include "fuzz/FuzzScratch.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

bool ReadList(const Bytes& bytes, CMpgAudioInfoList& list)
{
    Bytes copy = bytes;
    try {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load);
        ReadAudioSideFile(ar, list);
        return true;
    } catch (const CException&) {
        if (!list.empty())
            __builtin_trap(); // a failed read adds nothing
        return false;
    }
}

Bytes WriteList(const CMpgAudioInfoList& list)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        WriteAudioSideFile(ar, list);
        ar.Close();
    }
    const auto n = static_cast<std::size_t>(file.GetLength());
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + n);
}

void AudioList(const Bytes& bytes)
{
    CMpgAudioInfoList list;
    if (!ReadList(bytes, list))
        return;
    if (list.size() > static_cast<std::size_t>(kMaxAnfStreams))
        __builtin_trap();
    const Bytes written = WriteList(list);
    CMpgAudioInfoList again;
    if (!ReadList(written, again) || again.size() != list.size() || WriteList(again) != written)
        __builtin_trap();
}

void KeyPictures(const Bytes& bytes)
{
    // One picture more than the bytes hold every other input, so short files are read too.
    const int held = bytes.size() >= 254 ? static_cast<int>((bytes.size() - 254) / 32) : 0;
    const int pictures = held + (bytes.empty() ? 0 : bytes[0] & 1);
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    std::vector<int> keys{-1};
    const int code = ReadKeyPictures(file, pictures, keys);
    const bool whole = bytes.size() >= 254 + static_cast<std::size_t>(pictures) * 32;
    if (code != (whole ? 0 : READ_FILE_ERR) || (code != 0 && !keys.empty()))
        __builtin_trap();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] < 0 || keys[i] >= pictures || (i > 0 && keys[i] <= keys[i - 1]) || bytes[254 + keys[i] * 32 + 9] != 1)
            __builtin_trap();
    }
}

void RetiredNames(const Bytes& bytes)
{
    const std::string path = fuzzscratch::File("fuzz_mpeg_side_files", "vididx.cfg", true);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const CString name = CString::FromUtf8(path);
    const std::vector<CString> names = ReadIndexNames(name);
    if (names.empty())
        return;
    const CString copy = CString::FromUtf8(fuzzscratch::File("fuzz_mpeg_side_files", "copy.cfg", true));
    if (!WriteIndexNames(copy, names) || ReadIndexNames(copy) != names)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const Bytes bytes(data, data + size);
    AudioList(bytes);
    KeyPictures(bytes);
    RetiredNames(bytes);
    return 0;
}
