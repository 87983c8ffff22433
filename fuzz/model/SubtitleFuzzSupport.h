#pragma once
// What the subtitle and chapter-list fuzz targets share: a private home for
// the settings, the input written to a file with the extension under test,
// and a reader read to its end the way the text-list asset reads it.

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetTextList.h"
#include "fuzz/FuzzScratch.h"
#include "model/import/CSubtitleReader.h"
#include "model/import/SubtitleTextList.h"
#include "platform/mfc/CString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace subtitlefuzz {

/// Inputs above this are passed over: every line costs a few matches.
inline constexpr std::size_t kMaxInput = 1u << 14;

/// The home and the inputs' folder: on a memory file system when there is
/// one, as truncating a disk file every run costs milliseconds.
inline const std::string& Home()
{
    return fuzzscratch::Folder("fuzz_subtitles", true);
}

inline const std::string& InputFolder()
{
    return Home();
}

/// Settings and tokens go to a private, empty home.
inline void Initialize()
{
    ::setenv("HOME", Home().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    InputFolder();
}

/// Writes the input to "input.<extension>" in the input folder; its path.
inline CString WriteInput(const std::uint8_t* data, std::size_t size, const char* extension)
{
    const std::string path = InputFolder() + "/input." + extension;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return CString::FromUtf8(path);
}

/// Opens the file with reader and reads every entry, asking each what a
/// track's import asks.
inline void Drain(CSubtitleReader& reader, const CString& path)
{
    if (!reader.Open(path))
        return;
    while (auto entry = reader.ReadNext()) {
        double start = 0.0;
        double end = 0.0;
        entry->GetTimes(start, end);
        RECT rect{};
        entry->GetRect(rect);
        DWORD mask = 0;
        entry->GetTextStyle(&mask);
        entry->GetText();
        for (int slot = 0; slot < CSubtitleEntry::kSlots; ++slot) {
            entry->GetColorIndex(slot);
            entry->GetContrast(slot);
            entry->GetRGB(slot);
        }
    }
    DWORD colors[CSubtitleReader::kPaletteSize] = {};
    reader.GetPalette(colors);
    reader.GetFrameRate();
    reader.Close();
}

/// The file through the program's reader list, as a text-list asset loads it.
inline void ReadAsList(CAssetManager& manager, const CString& path)
{
    CTextListContent content;
    ReadSubtitleTextList(manager, path, content);
}

/// One run of a reader's target: the input as a file with the extension,
/// read by a reader of its own, then through the reader list.
template <class Reader>
int RunReader(const std::uint8_t* data, std::size_t size, const char* extension)
{
    if (size > kMaxInput)
        return 0;
    const CString path = WriteInput(data, size, extension);
    Reader reader;
    Drain(reader, path);
    CAssetManager manager;
    ReadAsList(manager, path);
    return 0;
}

} // namespace subtitlefuzz
