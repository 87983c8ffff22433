#pragma once
// The model's reader of text-list assets: it chooses a subtitle reader for
// the file and hands the asset every entry with the reader's time kind,
// frame rate, palette and description.

class CAssetManager;
class CString;
struct CTextListContent;

/// Reads path with the registered subtitle readers: 0; 206 FILE_WRONG_TYPE
/// when none takes the file; 200 READ_FILE_ERR when the file or a regular
/// expression fails part-way (the readers are closed, no entry kept). Calls
/// are serialised: the readers are shared instances.
int ReadSubtitleTextList(CAssetManager& manager, const CString& path, CTextListContent& content);

/// Installs ReadSubtitleTextList as the text-list assets' reader.
void RegisterSubtitleTextLists();
