#pragma once

#include <string>

// Status codes of the disc structure library. 0 is success; every failure is one of
// these negative values, distinct from the application's positive codes.
#define VARNEL_ERROR_TABLE(X) \
    X(-100, OUT_OF_MEMORY) \
    X(-101, READ_FILE_EOF) \
    X(-102, OPEN_FILE_FAILURE) \
    X(-103, READ_FILE_FAILURE) \
    X(-104, WRITE_FILE_FAILURE) \
    X(-105, MKDIR_FAILURE) \
    X(-106, COPY_FILE_FAILURE) \
    X(-107, DEL_FILE_FAILURE) \
    X(-108, NULL_PTR) \
    X(-109, UNIMPLEMENTED) \
    X(-110, INTERNAL_ERROR) \
    X(-111, USER_INTERRUPT) \
    X(-112, END_OF_STREAM) \
    X(-200, MENU_ENTRY_DUP) \
    X(-201, MENU_TYPE_EXPECTED) \
    X(-202, MENU_VOB_TOO_BIG) \
    X(-203, TITLE_TYPE_EXPECTED) \
    X(-204, VOB_EMPTY) \
    X(-205, CMD_TOO_MANY) \
    X(-206, VOBFILES_TOO_MANY) \
    X(-207, VOB_TOO_MANY) \
    X(-208, CELL_TOO_MANY) \
    X(-209, BTN_TOO_MANY) \
    X(-210, VTS_TOO_MANY) \
    X(-211, TITLE_EMPTY) \
    X(-212, TITLE_VOB_INCONSIST) \
    X(-213, DVD_ASPRATIO_INCONSIST) \
    X(-214, MENULANG_EMPTY) \
    X(-215, VTS_EMPTY) \
    X(-216, DVD_EMPTY) \
    X(-217, VTS_UNKNOWN_SIZE) \
    X(-218, PGC_WRONG_TYPE) \
    X(-219, TITLE_TOO_MANY) \
    X(-220, MUX_ERROR) \
    X(-221, SUBPIC_TOO_BIG) \
    X(-222, SUBPIC_ROW_TOO_BIG) \
    X(-400, MPEG_TRUNCATED) \
    X(-401, MPEG_INCONSIST_PACKS) \
    X(-402, MPEG_BADVALUE_FPS) \
    X(-403, MPEG_BADVALUE_ASPECT) \
    X(-404, MPEG_BADVALUE_VIDETYPE) \
    X(-405, MPEG_BAD_PACK) \
    X(-406, MPEG_BAD_FPS) \
    X(-407, MPEG_BAD_DIMENSION) \
    X(-500, AUDIO_AC3_BAD_HEADER) \
    X(-501, AUDIO_AC3_NOT_48KHZ) \
    X(-502, AUDIO_PCM_BAD_QUANT) \
    X(-503, AUDIO_PCM_BAD_SAMP) \
    X(-504, AUDIO_DTS_BAD_HEADER) \
    X(-505, AUDIO_DTS_NOT_48KHZ) \
    X(-506, AUDIO_INVALID_IDX) \
    X(-507, AUDIO_TOO_MANY) \
    X(-508, AUDIO_UNKNOWN_TYPE) \
    X(-606, SUBPIC_INVALID_IDX) \
    X(-700, MUX_VIDEO_UNSPECIFIED) \
    X(-701, ENC_AUDIO_NOINIT)

enum VarnelStatus : int {
    VARNEL_OK = 0,
#define VARNEL_DECLARE_CODE(code, name) VARNEL_##name = (code),
    VARNEL_ERROR_TABLE(VARNEL_DECLARE_CODE)
#undef VARNEL_DECLARE_CODE
};

/// The file of the disc whose opening, writing or closing failed last on this
/// thread, so a failure can say which file it stopped (a full disk mostly);
/// empty once cleared. The writers of VOB and IFO files note it.
void VarnelNoteFailedFile(const std::string& path);
const std::string& VarnelFailedFile();
void VarnelClearFailedFile();

/// Sets `text` to the identifier of `code` ("USER_INTERRUPT" for -111) and returns it;
/// any value outside the table gives "Unknown Error: <code>". Never fails.
const std::string& VarnelErrorName(int code, std::string& text);
