/*
 * Looks up status codes in fixed tables and turns them into string resource numbers or finished
 * sentences. MediaRefusalReason tries the media-load table, the video table, the video format
 * sentence and the audio table in that order, and the first that knows the code gives the text.
 * The tables are constant, so the functions depend on no earlier call.
 */
#include "core/text/MediaReasons.h"

#include "core/text/CResString.h"
#include "core/text/DvdErr.h"

namespace {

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
    {MPEG_COMPLIANT_VID_HIGHBITRATE, 374},   {MPEG_COMPLIANT_VID_BADRATE, 829},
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

// Scans the rows in order and returns the first match, or null. N comes from the array itself, so
// a new row needs no count changed, and a row type needs only a `code` member.
template <class Row, std::size_t N>
const Row* Find(const Row (&rows)[N], int code)
{
    for (const Row& row : rows) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

}  // namespace

UINT MediaLoadTextId(int code)
{
    const CodeText* row = Find(kMediaLoadTexts, code);
    // The ASSET_INVALID row must stay in the table: this fallback reads its text without a null
    // check.
    return (row ? row : Find(kMediaLoadTexts, ASSET_INVALID))->text;
}

bool IsMediaLoadCode(int code)
{
    return Find(kMediaLoadTexts, code) != nullptr;
}

UINT VideoCompatTextId(int code)
{
    const CodeText* row = Find(kVideoTexts, code);
    // Zero is the "no text" answer that MediaRefusalReason tests for, so no row may use it as its
    // text.
    return row ? row->text : 0;
}

CString VideoFormatReason(const CString& format)
{
    constexpr UINT kFormatNamed = 690, kFormatUnnamed = 691;
    if (format.IsEmpty())
        return CResString(kFormatUnnamed);
    CString reason;
    reason.Format(CResString(kFormatNamed), static_cast<LPCTSTR>(format));
    return reason;
}

bool AudioCompatTextIds(int code, UINT& header, UINT& detail)
{
    const AudioText* row = Find(kAudioTexts, code);
    if (!row)
        return false;
    header = row->header;
    detail = row->detail;
    return true;
}

CString MediaRefusalReason(int code, const CString& videoFormat)
{
    // ASSET_INVALID has a row but is held back here, so that it reaches the empty result at the
    // end and the caller chooses the wording.
    if (code != ASSET_INVALID && IsMediaLoadCode(code))
        return CResString(MediaLoadTextId(code), RESSTR_PERIOD);
    if (const UINT text = VideoCompatTextId(code))
        return CResString(text);
    if (code == MPEG_COMPLIANT_VID_FORMAT)
        return VideoFormatReason(videoFormat);
    UINT header = 0;
    UINT detail = 0;
    // MPEG_COMPLIANT_AUD_BAD_SAMPRATE gives text 362, a space and text 365; ASSET_CANNOT_LOAD has
    // header 0 and gives text 499 alone.
    if (AudioCompatTextIds(code, header, detail))
        return header ? CResString(header, RESSTR_PERIOD) + u" " + CResString(detail) : CString(CResString(detail));
    return CString();
}
