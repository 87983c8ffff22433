#pragma once
// WriteWholeFile: a small file (a desktop entry, a MIME package, an exported list) replaced
// whole or not at all.

#include <cstddef>
#include <string>

namespace fileio {

/// Replaces the file at `path` with `size` bytes. They go to a new file beside it, reach the
/// disk (fsync) and are renamed over it, so a failure at any point (the folder, a full disk,
/// the flush, the rename) leaves the file that was there byte for byte and no new file
/// behind. A symbolic link is followed: the file it names is replaced and keeps its
/// permission bits. Returns 0, or the errno of the first failure (ENOSPC for a full disk).
int WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace fileio
