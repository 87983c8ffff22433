#pragma once
// The favourite folders' file ("fav.cfg" in the data folder): the archive
// form of a list of texts, little-endian:
//
//   count   16 bits; 0xFFFF and 32 bits when the count is 0xFFFF or more
//   text    0xFF, 0xFFFE (wide mark), the length in UTF-16 units (one byte
//           below 255; else 0xFF and 16 bits below 0xFFFE; else 0xFF,
//           0xFFFF and 32 bits), then the UTF-16LE units, no terminator
//
// Each text is a folder path. Empty texts are never written and are passed
// over when read. The file is outside input: a damaged or cut file gives the
// texts read before the damage, never a crash or a huge allocation. It is
// written under a temporary name and renamed over the old file, so a failed
// write leaves the old list whole.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstddef>
#include <vector>

/// The file's bytes for the paths, in their order, empty ones left out.
std::vector<BYTE> StoreFavourites(const std::vector<CString>& paths);
/// Appends the non-empty texts of the bytes to paths; false when the bytes
/// end early or are damaged (the texts before that point are kept).
bool LoadFavourites(const BYTE* data, std::size_t size, std::vector<CString>& paths);

/// Reads the file at path; false when it is missing, unreadable or damaged
/// (paths then holds what was read before the failure).
bool ReadFavouritesFile(LPCTSTR path, std::vector<CString>& paths);
/// Writes the file at path through a temporary file in the same folder;
/// false, with the old file untouched, when that fails.
bool WriteFavouritesFile(LPCTSTR path, const std::vector<CString>& paths);
