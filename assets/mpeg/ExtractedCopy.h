#pragma once
// Zip-packed media that a library must read from a file of its own (MPEG video, audio) is
// copied out of its archive once, into the path the asset manager names for it.

#include "assets/core/CAssetToken.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CAssetManager;

/// Writes `bytes` to the extraction path of `token` (kind 1 of GetFilePath) and puts the
/// path into `path`. 0; the manager's code; or 201 when the copy cannot be written, in which
/// case the copy is deleted and `path` emptied.
int WriteExtractedCopy(CAssetManager& manager, const CAssetToken& token, const std::vector<std::uint8_t>& bytes,
                       CString& path);
/// Deletes a file (a copy, a side file); errors are ignored.
void DeleteFileQuietly(const CString& path);
