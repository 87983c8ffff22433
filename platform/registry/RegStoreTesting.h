#pragma once
// Folder-private: what tests need to stop a writer at its most fragile point
// and to name the files it will make. Not included outside platform/registry
// and its tests.

#include <string>

namespace regstore {

// Called with the temporary file's path once it is complete and synced,
// before it is renamed over the store file; null (the default) calls nothing.
using BeforeRenameHook = void (*)(const std::string& tempPath);
void SetBeforeRenameHook(BeforeRenameHook hook);

// The temporary name this process tries first on its next write of filePath.
std::string NextTempName(const std::string& filePath);

}  // namespace regstore
