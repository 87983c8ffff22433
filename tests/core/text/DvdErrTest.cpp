/*
 * Pins the mapping from error codes to names, both through DvdErrFindName, which gives null for a
 * code without a name, and through DvdErrGetName, which fills a caller's string and falls back to
 * a placeholder containing the number. Sample rows explain single cases, and a hash over the whole
 * table catches the rest.
 */
#include "core/text/DvdErr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(DvdErrTest, Names)
{
    struct Row {
        const char* name;
        int code;
        const char16_t* expected;
    };
    const Row rows[] = {
        {"success has no name", 0, u"Some error string (0) here.. unimplemented (DvdErr)"},
        {"beyond the bands", 999, u"Some error string (999) here.. unimplemented (DvdErr)"},
        {"gap after the multiplexer band", 604,
         u"Some error string (604) here.. unimplemented (DvdErr)"},
        {"negative codes belong to the disc library", -111,
         u"Some error string (-111) here.. unimplemented (DvdErr)"},
        {"first general code", 100, u"FAIL_ERR"},
        {"cancellation", 105, u"USER_INTERRUPTED"},
        {"last file code", 214, u"NO_SUCH_FILE"},
        {"last compliance code", 332, u"MPEG_COMPLIANT_AUD_MPA_LAYER"},
        {"a video of another format", 333, u"MPEG_COMPLIANT_VID_FORMAT"},
        {"last asset code", 416, u"ASSET_NO_SUCH_PSD_LAYER"},
        {"audio encoder", 650, u"ENC_AUDIO_MCL_ERROR"},
        {"last code", 817, u"D3D_REALTIME_TIMER_INIT_FAIL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old content shows that the name replaces the text instead of being appended to it.
        CString text(u"previous");
        CString& result = DvdErrGetName(row.code, text);
        // The result must be the caller's own string, not a copy, so that calls can be chained.
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, CString(row.expected));
    }
}

TEST(DvdErrTest, ConstantsMatchTheirNames)
{
    EXPECT_EQ(USER_INTERRUPTED, 105);
    EXPECT_EQ(CString(DvdErrFindName(ASSET_INVALID)), CString(u"ASSET_INVALID"));
    EXPECT_EQ(CString(DvdErrFindName(AUTHOR_VERIFY_FAIL)), CString(u"AUTHOR_VERIFY_FAIL"));
    EXPECT_EQ(DvdErrFindName(0), nullptr);
}

// Every named code in order, fingerprinted: a changed number or letter in
// any of the 115 names shows here, and no other number has a name.
TEST(DvdErrTest, WholeTableIsUnchanged)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    int named = 0;
    // Only codes from -1000 to 1000 are scanned; a code added outside them needs wider bounds to
    // be covered.
    for (int code = -1000; code <= 1000; ++code) {
        LPCTSTR name = DvdErrFindName(code);
        if (!name) {
            continue;
        }
        ++named;
        // The number is hashed along with the name, as in "105 USER_INTERRUPTED" and a line end,
        // so a name moved to another code changes the result.
        std::u16string line = std::u16string(CString::FromUtf8(std::to_string(code)).View()) + u" " + name + u"\n";
        for (char16_t c : line) {
            hash ^= c;
            hash *= 0x100000001b3ULL;
        }
    }
    EXPECT_EQ(named, DVD_ERR_NAME_COUNT);
    EXPECT_EQ(hash, 0xecd419ec45b1a1acULL);
}

} // namespace
