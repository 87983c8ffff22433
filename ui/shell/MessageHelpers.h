#pragma once
// The program's recurring failure and limit messages. Every window reports
// these conditions through these functions only, so one condition always
// reads the same. Each shows the application's message box with no owner.

#include "model/objects/CCopiedObjects.h"
#include "platform/mfc/CString.h"

#include <utility>
#include <vector>

class CAssetToken;
class CMpegVideo;

void ShowButtonLimitMsg();
void ShowObjectLimitMsg();
void ShowTrackLimitMsg();
/// A paste whose copies lost jumps: what they jumped to was deleted since
/// the copy, is in the project open at the copy (another one is open now), or
/// was cut with them and left out of this paste (leftOut: jumps the paster
/// could not lead to a pasted copy). One sentence a reason; nothing when no
/// jump was lost.
void ShowPastedJumpsLost(const CCopiedObjects::Taken& taken, int leftOut);
/// The style's sound, refused with `code`, is left out of the menus made:
/// why in words, then that the menus are made without it.
void ShowStyleAudioLeftOut(int code, const CAssetToken& audio);
void ShowWindowCreateErrorMsg();
void ShowMpegIndexFailMsg();
void ShowSideFileErrorMsg();

/// A failure's code in words: the reason a file is refused for it (media,
/// video or audio), else a sentence that no text says more; the code's
/// symbolic name follows in brackets.
void ShowErrorCode(int code);
/// No menus were made from a menu style because none was chosen.
void ShowNoMenuStyleMsg();
/// Text 431 (reading) or 432 (creating) with a colon, a line break and the path; a
/// creation that the system refused (`osError`, an errno value) says why on a line of its own.
void ShowFileOpenErrorMsg(LPCTSTR path);
void ShowFileCreateErrorMsg(LPCTSTR path, int osError = 0);
/// Why a file could not become a medium of the project.
void ShowMediaLoadError(int code);
/// The same naming the file; a code without a text of its own (the file
/// could not be read as what its name says) reports the file as damaged, and
/// a file of MPEG-2 audio refused as of the wrong type is named as such.
void ShowMediaLoadError(int code, LPCTSTR path);
/// A file refused for the reason given (a sentence), naming it.
void ShowFileRefusal(LPCTSTR path, const CString& reason);
/// A subtitle file from which no subtitle could be read, named; with the
/// token of its list, the subtitles left out for having no length are named
/// too, by their lines.
void ShowNoSubtitlesError(LPCTSTR path, const CAssetToken* token = nullptr);
/// After subtitles of the token's file came in: one box saying how many
/// found no room, and which the file gives that have no length (named with
/// their lines); nothing when neither happened.
void ShowSubtitlesLeftOut(const CAssetToken& token, int noRoom);
/// The same for several files at once, in one message: each file named with
/// why it cannot be used (for one file, the message above).
void ShowMediaLoadErrors(const std::vector<std::pair<CString, int>>& files);
/// When the video's last pictures do not decode whole (a file cut off inside
/// a picture) or its picture's format changes part way, says so naming the
/// file (and where and what changes) and how much of it is used; false
/// (nothing said) when all of it is used.
bool ShowVideoDamage(CMpegVideo& video, LPCTSTR path);
/// The sentences of several videos of which only a part is used
/// (CMpegVideo::DescribeUsedPart) in one box, a blank line apart; nothing
/// when there are none.
void ShowVideoUsedParts(const std::vector<CString>& sentences);
/// Why a video does not suit a disc; `fileName` (or null) names it in the
/// header. A video of another format than MPEG is named by its format when
/// `video` is given.
void ShowVideoCompatError(int code, LPCTSTR fileName, CMpegVideo* video = nullptr);
/// The same for the video file of a token, named in the header.
void ShowVideoCompatErrorFor(int code, const CAssetToken& token);
/// Why an audio file does not suit a disc or this menu, naming the file.
void ShowAudioCompatError(int code, LPCTSTR path);
/// The same for the file of a token.
void ShowAudioCompatErrorFor(int code, const CAssetToken& token);
/// What ShowAudioCompatErrorFor says.
CString AudioRefusalText(int code, const CAssetToken& token);
/// A file chosen or dropped for a track's sound that holds none, named with
/// why: a picture, a subtitle file, a file without a sound stream, MPEG-2
/// audio at a rate a disc does not take, or why it cannot be read at all.
void ShowNoSoundError(const CAssetToken& token);
