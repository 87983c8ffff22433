#pragma once
// The model's reader of text-list assets: it chooses a subtitle reader for
// the file and hands the asset every entry with the reader's time kind,
// frame rate, palette and description.

#include "platform/mfc/CString.h"

class CAssetManager;
class CAssetToken;
struct CTextListContent;

/// Reads path with the registered subtitle readers: 0; 206 FILE_WRONG_TYPE
/// when none takes the file; 200 READ_FILE_ERR when the file or a regular
/// expression fails part-way (the readers are closed, no entry kept). Calls
/// are serialised: the readers are shared instances.
int ReadSubtitleTextList(CAssetManager& manager, const CString& path, CTextListContent& content);

/// Installs ReadSubtitleTextList as the text-list assets' reader.
void RegisterSubtitleTextLists();

/// The lines naming the subtitles of the token's list that its reader left
/// out for their times, one for each reason (times that give no length, a
/// frame number the list's rate does not reach), joined by a line break:
/// the file as `shownPath`, how many, and their lines (the first 30, then
/// "..."); empty when none was or the token gives no list.
CString SkippedSubtitlesLine(const CAssetToken& token, const CString& shownPath);
