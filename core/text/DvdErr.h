#pragma once
// Status codes of the engine calls and their symbolic names.
//
// Every engine call returns an int: 0 for success, else one of the codes
// below, grouped in bands of a hundred by the kind of work that failed. The
// symbolic name is what the user finally sees of a failure (message boxes,
// job-list rows), so the names are fixed text, not translated.

#include "platform/mfc/CString.h"

enum DvdErrCode : int {
    // General
    FAIL_ERR = 100,
    EMPTY_PATH = 101,
    OUT_OF_MEM = 102,
    UNIMPLEMENTED = 103,
    IMAGE_LIB_ERR = 104,
    USER_INTERRUPTED = 105, // a job told to stop: a cancellation, not a failure
    EVENT_NOT_VALID = 106,
    THREAD_CREATION_ERR = 107,
    THREAD_WAIT_TIMEOUT = 108,
    BAD_PARAM = 109,
    // Files and zip archives
    READ_FILE_ERR = 200,
    WRITE_FILE_ERR = 201,
    READ_OR_WRITE_FILE_ERR = 202,
    MKDIR_ERR = 203,
    ACCESS_DIR_ERR = 204,
    PREV_LOAD_FAILED = 205,
    FILE_WRONG_TYPE = 206,
    END_OF_STREAM = 207,
    BAD_ZIP_FILE = 208,
    BAD_CRC_IN_ZIP = 209,
    END_OF_ZIP = 210,
    INTERNAL_ZIP_ERR = 211,
    TOO_MANY_FOLDERS = 212,
    NO_FILE_MAPPING = 213,
    NO_SUCH_FILE = 214,
    // MPEG input and disc compliance
    MPEG_INCOMPAT = 300,
    MPEG_INCOMPAT_EXPECT_MPEG2 = 301,
    MPEG_INCOMPAT_EXPECT_PAL = 302,
    MPEG_INCOMPAT_EXPECT_NTSC = 303,
    MPEG_INCOMPAT_EXPECT_RES = 304,
    MPEG_INCOMPAT_EXPECT_ASP = 305,
    MPEG_BAD_DIMEN = 306,
    MPEG_OPEN_FAIL = 307,
    MPEG_READ_FAIL = 308,
    MPEG_NO_VIDEO = 309,
    MPEG_EOF = 310,
    MPEG_NOT_INDEXED = 311,
    MPEG_NO_INDEX_FILE = 312,
    MPEG_INDEX_FAIL = 313,
    MPEG_INDEX_CORRUPT = 314,
    MPEG_IDX_WRITE_FAIL = 315,
    MPEG_INVALID_DATA = 316,
    MPEG_COMPLIANT_VID_FAIL = 317,
    MPEG_COMPLIANT_VID_NOVID = 318,
    MPEG_COMPLIANT_VID_BADRES = 319,
    MPEG_COMPLIANT_VID_BADRES_PAL = 320,
    MPEG_COMPLIANT_VID_BADRES_NTSC = 321,
    MPEG_COMPLIANT_VID_BADRES_MPEG1 = 322,
    MPEG_COMPLIANT_VID_352_WIDESCR = 323,
    MPEG_COMPLIANT_VID_NOGOP = 324,
    MPEG_COMPLIANT_VID_HIGHGOP = 325,
    MPEG_COMPLIANT_VID_NOSEQ = 326,
    MPEG_COMPLIANT_VID_WRONG_VBVSIZE = 327,
    MPEG_COMPLIANT_VID_HIGHBITRATE = 328,
    MPEG_COMPLIANT_AUD_FAIL = 329,
    MPEG_COMPLIANT_AUD_UNSUPP = 330,
    MPEG_COMPLIANT_AUD_BAD_SAMPRATE = 331,
    MPEG_COMPLIANT_AUD_MPA_LAYER = 332,
    /// The video is of another format than MPEG-1 or MPEG-2.
    MPEG_COMPLIANT_VID_FORMAT = 333,
    /// The frame rate is neither PAL's nor NTSC's, whatever the picture size.
    MPEG_COMPLIANT_VID_BADRATE = 334,
    // Assets
    ASSET_IS_LOCKED = 400,
    ASSET_NOT_LOCKED = 401,
    ASSET_INVALID = 402,
    ASSET_EMPTY = 403,
    ASSET_UNK_TYPE = 404,
    ASSET_OVERLAP = 405,
    ASSET_INCOMPAT_TYPE = 406,
    ASSET_CANNOT_LOAD = 407,
    ASSET_NOT_COMPLIANT = 408,
    ASSET_TMPL_BAD = 409,
    ASSET_NO_AUDIO = 410,
    ASSET_TYPE_INCOMPATIBLE_OTHER_MENU = 411,
    ASSET_SAMP_INCOMPATIBLE_OTHER_MENU = 412,
    ASSET_CHAN_INCOMPATIBLE_OTHER_MENU = 413,
    ASSET_BITR_INCOMPATIBLE_OTHER_MENU = 414,
    ASSET_BITS_INCOMPATIBLE_OTHER_MENU = 415,
    ASSET_NO_SUCH_PSD_LAYER = 416,
    // Audio graph
    DS_CANNOT_INIT = 500,
    DS_CANNOT_CREATE_GRAPH = 501,
    DS_CANNOT_BUILD_GRAPH = 502,
    DS_CANNOT_RUN_GRAPH = 503,
    DS_CANNOT_LOAD_FILTER = 504,
    DS_CANNOT_UNLOAD_FILTER = 505,
    DS_GRAPH_NOT_BUILT = 506,
    DS_GRAPH_ERROR_ABORT = 507,
    DS_GRAPH_ERROR = 508,
    DS_GRAPH_SEEK_ERROR = 509,
    // Multiplexer and audio encoder
    MUX_ELEM_FILE_MISSING = 600,
    MUX_VARNEL_ERROR = 601,
    MUX_BAD_AUDIO_TYPE = 602,
    MUX_CANNOT_CREATE_SUBPIC = 603,
    ENC_AUDIO_MCL_ERROR = 650,
    // Authoring
    AUTHOR_VOB_NOT_FOUND = 700,
    AUTHOR_VARNEL_ERROR = 701,
    AUTHOR_NO_VIDEO_TRACK = 702,
    AUTHOR_WIDESCR_INVALID = 703,
    AUTHOR_VERIFY_FAIL = 704,
    // Rendering device
    D3D_INIT_ERR = 800,
    D3D_CANNOT_CREATE_DEVICE = 801,
    D3D_RENDER_FAIL = 802,
    D3D_PRESENT_FAIL = 803,
    D3D_DEVICE_LOST = 804,
    D3D_CANNOT_CREATE_TEXTURE = 805,
    D3D_CANNOT_FILL_TEXTURE = 806,
    D3D_CANNOT_SET_TEXTURE = 807,
    D3D_CANNOT_CREATE_SURFACE = 808,
    D3D_CANNOT_SET_RENDERTARGET = 809,
    D3D_CANNOT_DRAW_TEXT = 810,
    D3D_CANNOT_DRAW_MENU = 811,
    D3D_CANNOT_CREATE_FONT = 812,
    D3D_CANNOT_GET_LOCK = 813,
    D3D_CANNOT_UNLOCK = 814,
    D3D_CANNOT_BUILD_MEDIA_OBJ_LIST = 815,
    D3D_CANNOT_MODIFY_MEDIA_OBJ = 816,
    D3D_REALTIME_TIMER_INIT_FAIL = 817,
};

/// Number of codes that have a symbolic name.
inline constexpr int DVD_ERR_NAME_COUNT = 115;

/// The symbolic name of a code, or nullptr when the code has none.
LPCTSTR DvdErrFindName(int code);

/// Writes the symbolic name of the code into text and returns text. A code
/// without a name gives "Some error string (<code>) here.. unimplemented
/// (DvdErr)", the fallback the user sees for codes that were never named.
CString& DvdErrGetName(int code, CString& text);
