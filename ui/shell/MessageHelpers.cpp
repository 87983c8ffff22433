/*
 * Turns error codes, file paths and counts into worded messages and shows them in the
 * application's message box. The helpers in the unnamed namespaces put together a header that
 * names the file and a reason drawn from resource texts; the Show functions pass the result to
 * AppMessageBox or show a fixed text by its id. Keeping the wording apart from the box lets
 * AudioRefusalText hand the same sentence to a caller that adds more to it. Where a token is given
 * instead of a path, CAssetManager supplies the path or the loaded asset. No state is kept here
 * between calls.
 */
#include "ui/shell/MessageHelpers.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfoParsers.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "core/text/MediaReasons.h"
#include "model/import/SubtitleTextList.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CMsgBoxHook.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;

const CString kLineBreak(u"\r\n");

// Takes a null path as an empty one, so the box then ends after the line break. The system's
// reason is added only for a positive osError; the default of 0 leaves it out.
void ShowPathMsg(UINT textId, LPCTSTR path, int osError = 0)
{
    CString text = CResString(textId, RESSTR_COLON);
    text += kLineBreak;
    text += path ? path : u"";
    if (osError > 0)
        text += kLineBreak + CString::FromUtf8(std::strerror(osError)) + u".";
    AppMessageBox(text, kWarning);
}

}  // namespace

void ShowButtonLimitMsg() { AppMessageBoxId(324, MB_OK); }
void ShowObjectLimitMsg() { AppMessageBoxId(325, MB_OK); }
void ShowTrackLimitMsg() { AppMessageBoxId(326, MB_OK); }
void ShowPastedJumpsLost(const CCopiedObjects::Taken& taken, int leftOut)
{
    constexpr UINT kDeletedText = 931, kOtherProjectText = 961, kCutLeftOutText = 960;
    // A jump whose original went and whose copy this paste left out: gone
    // with the cut, or deleted since a copy.
    const int deleted = taken.goneTargets - taken.otherProject + (taken.cut ? 0 : leftOut);
    CString text;
    // The count only decides whether its sentence appears, never how often, and a line break goes
    // in only between sentences.
    const auto say = [&text](int count, UINT id) {
        if (count > 0)
            text += (text.IsEmpty() ? CString() : kLineBreak) + CString(CResString(id));
    };
    say(deleted, kDeletedText);
    say(taken.cut ? leftOut : 0, kCutLeftOutText);
    say(taken.otherProject, kOtherProjectText);
    if (!text.IsEmpty())
        AppMessageBox(text, kWarning);
}
void ShowNoMenuStyleMsg() { AppMessageBoxId(963, kWarning); }
void ShowWindowCreateErrorMsg() { AppMessageBoxId(554, kWarning); }
void ShowMpegIndexFailMsg() { AppMessageBoxId(358, kWarning); }
void ShowSideFileErrorMsg() { AppMessageBoxId(377, kWarning); }

void ShowErrorCode(int code)
{
    constexpr UINT kNoTextOfItsOwn = 964, kStyleWithoutTargetsText = 965;
    CString text = MediaRefusalReason(code);
    // Replaces whatever MediaRefusalReason gave for this code, so it has to come after that call
    // and before the test for an empty text.
    if (code == ASSET_TMPL_BAD)
        text = CResString(kStyleWithoutTargetsText);
    if (text.IsEmpty())
        text = CResString(kNoTextOfItsOwn, RESSTR_PERIOD);
    CString name;
    // A code without a symbolic name is shown as its decimal number, so the brackets are never
    // empty.
    if (LPCTSTR known = DvdErrFindName(code))
        name = known;
    else
        name.Format(u"%d", code);
    AppMessageBox(text + u" (" + name + u")", kWarning);
}

void ShowFileOpenErrorMsg(LPCTSTR path) { ShowPathMsg(431, path); }
void ShowFileCreateErrorMsg(LPCTSTR path, int osError) { ShowPathMsg(432, path, osError); }

void ShowMediaLoadError(int code)
{
    CString text;
    // Only a media load code has a detail text. For others the header stands alone, closed with a
    // period instead of a colon that would lead to nothing.
    if (IsMediaLoadCode(code))
        text = CResString(504, RESSTR_COLON) + kLineBreak + CResString(MediaLoadTextId(code), RESSTR_PERIOD);
    else
        text = CResString(504, RESSTR_PERIOD);
    AppMessageBox(text, kWarning);
}

namespace {

// Why a file cannot be used; a code without a text of its own (the file could
// not be read as what its name says) reads as damaged. MPEG-2 audio, and WAVE
// sound of 8 or 32 bits or floating point, are no audio the program reads: its
// user hears what it is rather than that the type is unknown.
CString MediaLoadReason(int code, LPCTSTR path)
{
    // Both checks look at the file itself, so they run only for the one code they can explain. The
    // first that gives a text wins; when neither does, the code's general text is used.
    if (code == FILE_WRONG_TYPE) {
        if (CString other = OtherMpegAudioReason(path); !other.IsEmpty())
            return other;
        if (CString other = OtherWaveReason(path); !other.IsEmpty())
            return other;
    }
    return CResString(MediaLoadTextId(code), RESSTR_PERIOD);
}

// "<path> cannot go on a DVD:", then why on a line of its own.
CString NotForDvdText(LPCTSTR path, const CString& reason)
{
    constexpr UINT kNamedNotForDvd = 560;
    CString text;
    text.Format(CResString(kNamedNotForDvd), path ? path : u"");
    return text + kLineBreak + reason;
}

CString FileRefusalText(LPCTSTR path, const CString& reason)
{
    constexpr UINT kNamedHeader = 667;
    CString text;
    text.Format(CResString(kNamedHeader), path ? path : u"");
    text += u":" + kLineBreak + reason;
    return text;
}

CString MediaLoadErrorText(int code, LPCTSTR path)
{
    // A WAVE file the program reads but whose samples a DVD does not take is
    // refused as a file of a sample rate the disc does not take is.
    if (code == FILE_WRONG_TYPE)
        if (const CString wave = OtherWaveReason(path); !wave.IsEmpty())
            return NotForDvdText(path, wave);
    return FileRefusalText(path, MediaLoadReason(code, path));
}

CString AudioCompatErrorText(int code, LPCTSTR path)
{
    // The index failure has one fixed text that names no file, the same one ShowMpegIndexFailMsg
    // shows.
    if (code == MPEG_INDEX_FAIL)
        return CResString(358);
    // The file first, as a header that says what is wrong with it, then why.
    constexpr UINT kNotForDvd = 362, kNotWithMenus = 498;
    constexpr UINT kNamedNotWithMenus = 727;
    UINT header = 0;
    UINT detail = 0;
    // Without a text pair for the code, the general sentence 362 serves as the reason under the
    // header naming the file.
    if (!AudioCompatTextIds(code, header, detail))
        return FileRefusalText(path, CResString(362, RESSTR_PERIOD));
    // The header id picks the sentence that names the file: 362 becomes text 560, 498 becomes text
    // 727, and any other header gives way to the plain refusal header 667.
    if (header != kNotForDvd && header != kNotWithMenus)
        return FileRefusalText(path, CResString(detail));
    if (header == kNotForDvd)
        return NotForDvdText(path, CResString(detail));
    CString text;
    text.Format(CResString(kNamedNotWithMenus), path ? path : u"");
    return text + kLineBreak + CResString(detail);
}

// Tells two cases apart: an asset that cannot be had is reported as a load error, while one that
// loads is asked through NoSoundReason why it has no sound.
CString NoSoundText(const CAssetToken& token)
{
    CAssetManager& assets = CAssetManager::Instance();
    const CString path = assets.ExpectedPath(token);
    CAssetPinHolder pin;
    CAsset* asset = token.IsEmpty() ? nullptr : assets.GetAsset(token, &pin);
    if (!asset) {
        const int code = assets.GetLastError();
        // A failure that left no error code is reported as ASSET_INVALID, because 0 would not
        // describe a failure.
        return MediaLoadErrorText(code == 0 ? ASSET_INVALID : code, path);
    }
    return FileRefusalText(path, NoSoundReason(*asset));
}

}  // namespace

void ShowMediaLoadError(int code, LPCTSTR path)
{
    AppMessageBox(MediaLoadErrorText(code, path), kWarning);
}

void ShowFileRefusal(LPCTSTR path, const CString& reason)
{
    AppMessageBox(FileRefusalText(path, reason), kWarning);
}

void ShowNoSubtitlesError(LPCTSTR path, const CAssetToken* token)
{
    constexpr UINT kNoSubtitleText = 679;
    CString reason = CResString(kNoSubtitleText);
    if (token)
        if (const CString skipped = SkippedSubtitlesLine(*token, path); !skipped.IsEmpty())
            reason += kLineBreak + skipped;
    ShowFileRefusal(path, reason);
}

void ShowSubtitlesLeftOut(const CAssetToken& token, int noRoom)
{
    constexpr UINT kNoRoomText = 266;
    CString text;
    if (noRoom > 0)
        text.Format(CResString(kNoRoomText), noRoom);
    const CString skipped = SkippedSubtitlesLine(token, CAssetManager::Instance().ExpectedPath(token));
    if (!skipped.IsEmpty())
        text += (text.IsEmpty() ? CString() : kLineBreak + kLineBreak) + skipped;
    if (!text.IsEmpty())
        AppMessageBox(text, kWarning);
}

void ShowMediaLoadErrors(const std::vector<std::pair<CString, int>>& files)
{
    // One file gets the fuller single message, whose header may change with the reason. The list
    // needs at least one entry, since the header below is shown whatever follows it.
    if (files.size() == 1) {
        ShowMediaLoadError(files.front().second, files.front().first);
        return;
    }
    constexpr UINT kFilesHeader = 681;
    CString text = CResString(kFilesHeader, RESSTR_COLON);
    for (const auto& [path, code] : files)
        text += kLineBreak + path + u": " + MediaLoadReason(code, path);
    AppMessageBox(text, kWarning);
}

bool ShowVideoDamage(CMpegVideo& video, LPCTSTR path)
{
    // An empty description means the whole video is used; the return value tells the caller
    // whether a box was shown.
    const CString text = video.DescribeUsedPart(path);
    if (text.IsEmpty())
        return false;
    AppMessageBox(text, kWarning);
    return true;
}

void ShowVideoUsedParts(const std::vector<CString>& sentences)
{
    CString text;
    for (const CString& sentence : sentences)
        text += (text.IsEmpty() ? CString() : kLineBreak + kLineBreak) + sentence;
    if (!text.IsEmpty())
        AppMessageBox(text, kWarning);
}

void ShowVideoCompatError(int code, LPCTSTR fileName, CMpegVideo* video)
{
    if (code == MPEG_INDEX_FAIL) {
        ShowMpegIndexFailMsg();
        return;
    }
    // A video of another format: what it is, and what a disc takes instead.
    CString text;
    const UINT reason = VideoCompatTextId(code);
    // MPEG_COMPLIANT_VID_FORMAT may have no text id and still be explained, through the format's
    // name. Without a video that name is passed on empty. Other codes without a text id end in the
    // general sentence, which names no file.
    if (reason || code == MPEG_COMPLIANT_VID_FORMAT) {
        if (fileName)
            text.Format(CResString(560), fileName);
        else
            text = CResString(363, RESSTR_COLON);
        text += kLineBreak;
        if (reason)
            text += CResString(reason);
        else
            text += VideoFormatReason(video ? video->GetVideoFormatName() : CString());
    } else {
        text = CResString(363, RESSTR_PERIOD);
    }
    AppMessageBox(text, kWarning);
}

void ShowVideoCompatErrorFor(int code, const CAssetToken& token)
{
    const CString& path = token.GetPath();
    // Cuts after the last separator of either kind: in C:\Video/clip.mpg they stand at 2 and 8, so
    // the name starts at 9. With no separator both searches give -1 and the whole path is kept.
    const CString name = path.Mid(std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')) + 1);
    CMpegVideo* video = nullptr;
    CAssetPinHolder pin;
    // Only this code's message needs the video's format name, so the asset is fetched for no
    // other. If it cannot be had, video stays null and the message does without the name.
    if (code == MPEG_COMPLIANT_VID_FORMAT)
        if (CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin))
            video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
    ShowVideoCompatError(code, name, video);
}

void ShowAudioCompatError(int code, LPCTSTR path)
{
    AppMessageBox(AudioCompatErrorText(code, path), kWarning);
}

CString AudioRefusalText(int code, const CAssetToken& token)
{
    // A file that is no sound at all, or cannot be read, says which.
    if (code == ASSET_NO_AUDIO || code == ASSET_INVALID ||
        (code == ASSET_CANNOT_LOAD && !CAssetManager::Instance().GetAsset(token)))
        return NoSoundText(token);
    return AudioCompatErrorText(code, CAssetManager::Instance().ExpectedPath(token));
}

void ShowAudioCompatErrorFor(int code, const CAssetToken& token)
{
    AppMessageBox(AudioRefusalText(code, token), kWarning);
}

void ShowNoSoundError(const CAssetToken& token)
{
    AppMessageBox(NoSoundText(token), kWarning);
}

void ShowStyleAudioLeftOut(int code, const CAssetToken& audio)
{
    constexpr UINT kOtherMenusText = 548, kMadeWithoutText = 962;
    // Not with the other menus: the sentence that says both.
    if (code == ASSET_INCOMPAT_TYPE ||
        (code >= ASSET_TYPE_INCOMPATIBLE_OTHER_MENU && code <= ASSET_BITS_INCOMPATIBLE_OTHER_MENU)) {
        AppMessageBoxId(kOtherMenusText, kWarning);
        return;
    }
    AppMessageBox(AudioRefusalText(code, audio) + kLineBreak + CString(CResString(kMadeWithoutText)), kWarning);
}
