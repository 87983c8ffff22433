#pragma once
// Why a file could not become a medium of the project, or why a video or an
// audio file cannot go on a disc: the texts of each status code, shared by
// the message boxes that refuse a file and the lists that name files left
// out, so one condition always reads the same.

#include "platform/mfc/CString.h"

/// The text of a media-load code (no file named, a type the program cannot
/// read, the file does not exist, ...), without a closing period. A code
/// without a text of its own (the file could not be read as what its name
/// says) gives ASSET_INVALID's: the file is damaged.
UINT MediaLoadTextId(int code);
/// True when the code has a media-load text of its own.
bool IsMediaLoadCode(int code);

/// The sentence saying why a video breaks the disc rules; 0 for a code that
/// is no such reason. MPEG_COMPLIANT_VID_FORMAT is told by VideoFormatReason.
UINT VideoCompatTextId(int code);
/// The sentence for a video of another format than MPEG, naming its format
/// when `format` is not empty.
CString VideoFormatReason(const CString& format);

/// The header (0: the detail stands alone) and the detail of an audio file's
/// refusal; false for a code without them.
bool AudioCompatTextIds(int code, UINT& header, UINT& detail);

/// Why a file was refused with `code`, as sentences for a list that names the
/// file: the media-load, video or audio reason; `videoFormat` names the format
/// of a video refused for it. Empty for a code without a text (the caller
/// calls the file damaged).
CString MediaRefusalReason(int code, const CString& videoFormat = CString());
