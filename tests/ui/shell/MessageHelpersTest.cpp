/*
 * Checks the text, caption and type of the boxes that the shell's message functions put up. Each
 * test builds a table of BoxRow entries whose expected texts are put together from string
 * resources, and ExpectRows runs them one at a time through Shown. Shown loads one OK answer into
 * the shared CModalResponder, calls the function and reads back the box that was recorded. A row
 * must use up exactly that one answer, so a function that shows no box fails.
 */
#include "ui/shell/MessageHelpers.h"

#include "core/text/CResString.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;

CString Text(UINT id, UINT flags = 0)
{
    return CResString(id, flags);
}

const CString kBreak(u"\r\n");

// Shows one box (answered OK) and answers what it showed.
CModalResponder::Seen Shown(const std::function<void()>& show)
{
    CModalResponder& responder = CModalResponder::Get();
    // The answer has to be loaded before show() runs, because the box takes it while it is up. If
    // no box came, Pending is still 1; Clear then drops the leftover so that it can't answer the
    // next row's box.
    responder.LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    show();
    EXPECT_EQ(responder.Pending(), 0u);
    responder.Clear();
    return responder.LastSeen(CModalResponder::Kind::MessageBox);
}

struct BoxRow {
    const char* name;
    std::function<void()> show;
    CString text;
    UINT type;
};

void ExpectRows(const std::vector<BoxRow>& rows)
{
    for (const BoxRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CModalResponder::Seen seen = Shown(row.show);
        EXPECT_EQ(seen.text.ToUtf8(), row.text.ToUtf8());
        // One caption, resource 0xE000, is expected for all rows, so a box with a caption of its
        // own can't be checked through this table.
        EXPECT_EQ(seen.caption.ToUtf8(), Text(0xE000).ToUtf8());
        EXPECT_EQ(seen.type, row.type);
    }
}

}  // namespace

TEST(MessageHelpersTest, FixedBoxes)
{
    // Every text must exist, else two boxes could read alike.
    for (const UINT id : {324u, 325u, 326u, 554u, 358u, 377u, 963u})
        EXPECT_FALSE(Text(id).IsEmpty()) << id;
    ExpectRows({
        {"button limit", ShowButtonLimitMsg, Text(324), MB_OK},
        {"object limit", ShowObjectLimitMsg, Text(325), MB_OK},
        {"track limit", ShowTrackLimitMsg, Text(326), MB_OK},
        {"no menu style", ShowNoMenuStyleMsg, Text(963), kWarning},
        {"window", ShowWindowCreateErrorMsg, Text(554), kWarning},
        {"index", ShowMpegIndexFailMsg, Text(358), kWarning},
        {"side files", ShowSideFileErrorMsg, Text(377), kWarning},
    });
}

TEST(MessageHelpersTest, CodesAndPaths)
{
    // The ê keeps the path from being plain ASCII, so a lossy conversion on the way to the box
    // would change the text and fail the row.
    const CString path(u"/tmp/Fête.mpg");
    // 105 has a name but no text of its own, so it shares sentence 964 with 99999, which has no
    // name either and shows its number in the brackets.
    ExpectRows({
        // A code in words, its name at most after them: a reason a file is
        // refused, a sentence of its own, else that no text says more.
        {"media", [] { ShowErrorCode(214); }, Text(509, RESSTR_PERIOD) + u" (NO_SUCH_FILE)", kWarning},
        {"audio", [] { ShowErrorCode(331); }, Text(362, RESSTR_PERIOD) + u" " + Text(365) + u" (MPEG_COMPLIANT_AUD_BAD_SAMPRATE)", kWarning},
        {"style", [] { ShowErrorCode(409); }, Text(965) + u" (ASSET_TMPL_BAD)", kWarning},
        {"105", [] { ShowErrorCode(105); }, Text(964, RESSTR_PERIOD) + u" (USER_INTERRUPTED)", kWarning},
        {"unnamed", [] { ShowErrorCode(99999); }, Text(964, RESSTR_PERIOD) + u" (99999)", kWarning},
        {"open", [&] { ShowFileOpenErrorMsg(path); }, Text(431) + u":\r\n" + path, kWarning},
        {"create", [&] { ShowFileCreateErrorMsg(path); }, Text(432) + u":\r\n" + path, kWarning},
    });
}

TEST(MessageHelpersTest, MediaLoadTable)
{
    // Pairs of error code and the resource that gives the reason. The last check picks rows by
    // position, 206 at index 1 and 404 at index 4, so a pair put in before them shifts both
    // indexes.
    const std::pair<int, UINT> known[] = {{101, 505}, {206, 506}, {214, 509}, {402, 508}, {404, 506}, {406, 507}};
    std::vector<BoxRow> rows;
    for (const auto& [code, text] : known)
        rows.push_back({"known", [code = code] { ShowMediaLoadError(code); },
                        Text(504, RESSTR_COLON) + kBreak + Text(text, RESSTR_PERIOD), kWarning});
    // 213 has no reason text, so the header closes with a period, where the known codes have a
    // colon and a second line.
    rows.push_back({"unknown", [] { ShowMediaLoadError(213); }, Text(504, RESSTR_PERIOD), kWarning});
    ExpectRows(rows);
    // 404 reads as 206 does.
    EXPECT_EQ(rows[4].text, rows[1].text);
}

TEST(MessageHelpersTest, VideoTable)
{
    // The text ids don't run in step with the codes: 323 gives 371, but 324 gives 376 and 325
    // gives 372. An offset can't replace the table.
    const std::pair<int, UINT> known[] = {{318, 366}, {319, 367}, {320, 368}, {321, 369}, {322, 370}, {323, 371},
                                          {324, 376}, {325, 372}, {326, 375}, {327, 373}, {328, 374}, {334, 829}};
    std::vector<BoxRow> rows;
    for (const auto& [code, text] : known) {
        rows.push_back({"no name", [code = code] { ShowVideoCompatError(code, nullptr); },
                        Text(363, RESSTR_COLON) + kBreak + Text(text), kWarning});
    }
    CString named;
    named.Format(Text(560), u"clip.mpg");
    // Proves that text 560 really takes the name; without a placeholder the named rows would pass
    // with no file name in them.
    EXPECT_NE(named.Find(u"clip.mpg"), -1);
    rows.push_back({"named", [] { ShowVideoCompatError(325, u"clip.mpg"); }, named + kBreak + Text(372), kWarning});
    // For a code outside the table the name is dropped: the box shows the general header 363
    // alone, ended by a period.
    rows.push_back({"unknown named", [] { ShowVideoCompatError(317, u"clip.mpg"); }, Text(363, RESSTR_PERIOD), kWarning});
    // 313 replaces the whole message, header included, with text 358, the same one
    // ShowMpegIndexFailMsg shows.
    rows.push_back({"index", [] { ShowVideoCompatError(313, u"clip.mpg"); }, Text(358), kWarning});
    // Another format: named when the video is at hand, else only what a disc needs.
    CString other;
    other.Format(Text(560), u"clip.mp4");
    rows.push_back({"other format unread", [] { ShowVideoCompatError(333, u"clip.mp4"); }, other + kBreak + Text(691),
                    kWarning});
    ExpectRows(rows);
}

// Every refusal of an audio file names it: a header saying what is wrong
// with it, then why.
TEST(MessageHelpersTest, AudioTable)
{
    struct Row {
        int code;
        UINT header;
        UINT detail;
    };
    const Row known[] = {{330, 560, 364}, {331, 560, 365}, {332, 560, 378}, {407, 667, 499}, {411, 727, 493},
                         {412, 727, 494}, {413, 727, 495}, {414, 727, 496}, {415, 727, 497}};
    const CString path(u"/tmp/Fête.ac3");
    // Fills the path into the header text. Only 667 gets a colon added here; 560 and 727 are used
    // as they stand.
    const auto header = [&](UINT id) {
        CString text;
        text.Format(Text(id), path.GetString());
        return id == 667 ? text + u":" : text;
    };
    std::vector<BoxRow> rows;
    for (const Row& row : known)
        rows.push_back({"known", [code = row.code, &path] { ShowAudioCompatError(code, path); },
                        header(row.header) + kBreak + Text(row.detail), kWarning});
    rows.push_back({"index", [&] { ShowAudioCompatError(313, path); }, Text(358), kWarning});
    // 406 has a reason in the media table but none for audio, so it falls back to header 667 with
    // the general reason 362.
    rows.push_back({"unknown", [&] { ShowAudioCompatError(406, path); }, header(667) + kBreak + Text(362, RESSTR_PERIOD),
                    kWarning});
    ExpectRows(rows);
}
