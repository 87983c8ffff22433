#include "ui/shell/MessageHelpers.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CMsgBoxHook.h"

#include <algorithm>

namespace {

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;

const CString kLineBreak(u"\r\n");

struct CodeText {
    int code;
    UINT text;
};

// Second lines of the media-load message.
constexpr CodeText kMediaLoadTexts[] = {
    {EMPTY_PATH, 505},    {FILE_WRONG_TYPE, 506},     {NO_SUCH_FILE, 509},
    {ASSET_INVALID, 508}, {ASSET_UNK_TYPE, 506},      {ASSET_INCOMPAT_TYPE, 507},
};

// Reasons a video breaks the disc rules.
constexpr CodeText kVideoTexts[] = {
    {MPEG_COMPLIANT_VID_NOVID, 366},         {MPEG_COMPLIANT_VID_BADRES, 367},
    {MPEG_COMPLIANT_VID_BADRES_PAL, 368},    {MPEG_COMPLIANT_VID_BADRES_NTSC, 369},
    {MPEG_COMPLIANT_VID_BADRES_MPEG1, 370},  {MPEG_COMPLIANT_VID_352_WIDESCR, 371},
    {MPEG_COMPLIANT_VID_NOGOP, 376},         {MPEG_COMPLIANT_VID_HIGHGOP, 372},
    {MPEG_COMPLIANT_VID_NOSEQ, 375},         {MPEG_COMPLIANT_VID_WRONG_VBVSIZE, 373},
    {MPEG_COMPLIANT_VID_HIGHBITRATE, 374},
};

// Audio messages: a header text (0: the detail stands alone) and a detail.
struct AudioText {
    int code;
    UINT header;
    UINT detail;
};
constexpr AudioText kAudioTexts[] = {
    {MPEG_COMPLIANT_AUD_UNSUPP, 362, 364},
    {MPEG_COMPLIANT_AUD_BAD_SAMPRATE, 362, 365},
    {MPEG_COMPLIANT_AUD_MPA_LAYER, 362, 378},
    {ASSET_CANNOT_LOAD, 0, 499},
    {ASSET_TYPE_INCOMPATIBLE_OTHER_MENU, 498, 493},
    {ASSET_SAMP_INCOMPATIBLE_OTHER_MENU, 498, 494},
    {ASSET_CHAN_INCOMPATIBLE_OTHER_MENU, 498, 495},
    {ASSET_BITR_INCOMPATIBLE_OTHER_MENU, 498, 496},
    {ASSET_BITS_INCOMPATIBLE_OTHER_MENU, 498, 497},
};

template <class Row, std::size_t N>
const Row* Find(const Row (&rows)[N], int code)
{
    for (const Row& row : rows) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

void ShowPathMsg(UINT textId, LPCTSTR path)
{
    CString text = CResString(textId, RESSTR_COLON);
    text += kLineBreak;
    text += path ? path : u"";
    AppMessageBox(text, kWarning);
}

}  // namespace

void ShowButtonLimitMsg() { AppMessageBoxId(324, MB_OK); }
void ShowObjectLimitMsg() { AppMessageBoxId(325, MB_OK); }
void ShowTrackLimitMsg() { AppMessageBoxId(326, MB_OK); }
void ShowStyleAudioMsg() { AppMessageBoxId(548, kWarning); }
void ShowWindowCreateErrorMsg() { AppMessageBoxId(554, kWarning); }
void ShowMpegIndexFailMsg() { AppMessageBoxId(358, kWarning); }
void ShowSideFileErrorMsg() { AppMessageBoxId(377, kWarning); }

void ShowErrorCode(int code)
{
    CString name;
    DvdErrGetName(code, name);
    AppMessageBox(CResString(398, RESSTR_COLON) + name, kWarning);
}

void ShowFileOpenErrorMsg(LPCTSTR path) { ShowPathMsg(431, path); }
void ShowFileCreateErrorMsg(LPCTSTR path) { ShowPathMsg(432, path); }

void ShowMediaLoadError(int code)
{
    CString text;
    if (const CodeText* row = Find(kMediaLoadTexts, code))
        text = CResString(504, RESSTR_COLON) + kLineBreak + CResString(row->text, RESSTR_PERIOD);
    else
        text = CResString(504, RESSTR_PERIOD);
    AppMessageBox(text, kWarning);
}

namespace {

// Why a file cannot be used; a code without a text of its own (the file could
// not be read as what its name says) reads as damaged.
CString MediaLoadReason(int code)
{
    const CodeText* row = Find(kMediaLoadTexts, code);
    if (!row)
        row = Find(kMediaLoadTexts, ASSET_INVALID);
    return CResString(row->text, RESSTR_PERIOD);
}

}  // namespace

void ShowMediaLoadError(int code, LPCTSTR path)
{
    constexpr UINT kNamedHeader = 667;
    CString text;
    text.Format(CResString(kNamedHeader), path ? path : u"");
    text += u":" + kLineBreak + MediaLoadReason(code);
    AppMessageBox(text, kWarning);
}

void ShowMediaLoadErrors(const std::vector<std::pair<CString, int>>& files)
{
    if (files.size() == 1) {
        ShowMediaLoadError(files.front().second, files.front().first);
        return;
    }
    constexpr UINT kFilesHeader = 681;
    CString text = CResString(kFilesHeader, RESSTR_COLON);
    for (const auto& [path, code] : files)
        text += kLineBreak + path + u": " + MediaLoadReason(code);
    AppMessageBox(text, kWarning);
}

bool ShowVideoDamage(CMpegVideo& video, LPCTSTR path)
{
    int whole = 0;
    CString seconds;
    if (!video.GetWholePart(whole, seconds))
        return false;
    CString text;
    text.Format(CResString(671), path ? path : u"", whole, seconds.GetString());
    AppMessageBox(text, kWarning);
    return true;
}

void ShowVideoCompatError(int code, LPCTSTR fileName, CMpegVideo* video)
{
    if (code == MPEG_INDEX_FAIL) {
        ShowMpegIndexFailMsg();
        return;
    }
    // A video of another format: what it is, and what a disc takes instead.
    constexpr UINT kFormatNamed = 690, kFormatUnnamed = 691;
    CString text;
    const CodeText* row = Find(kVideoTexts, code);
    if (row || code == MPEG_COMPLIANT_VID_FORMAT) {
        if (fileName)
            text.Format(CResString(560), fileName);
        else
            text = CResString(363, RESSTR_COLON);
        text += kLineBreak;
        if (row) {
            text += CResString(row->text);
        } else {
            const CString format = video ? video->GetVideoFormatName() : CString();
            CString reason;
            if (format.IsEmpty())
                reason = CResString(kFormatUnnamed);
            else
                reason.Format(CResString(kFormatNamed), static_cast<LPCTSTR>(format));
            text += reason;
        }
    } else {
        text = CResString(363, RESSTR_PERIOD);
    }
    AppMessageBox(text, kWarning);
}

void ShowVideoCompatErrorFor(int code, const CAssetToken& token)
{
    const CString& path = token.GetPath();
    const CString name = path.Mid(std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')) + 1);
    CMpegVideo* video = nullptr;
    CAssetPinHolder pin;
    if (code == MPEG_COMPLIANT_VID_FORMAT)
        if (CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin))
            video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
    ShowVideoCompatError(code, name, video);
}

void ShowAudioCompatError(int code)
{
    if (code == MPEG_INDEX_FAIL) {
        AppMessageBoxId(358, kWarning);
        return;
    }
    CString text;
    if (const AudioText* row = Find(kAudioTexts, code)) {
        if (row->header)
            text = CResString(row->header, RESSTR_COLON) + kLineBreak;
        text += CResString(row->detail);
    } else {
        text = CResString(362, RESSTR_PERIOD);
    }
    AppMessageBox(text, kWarning);
}
