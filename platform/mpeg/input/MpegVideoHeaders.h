#pragma once
// Reading of the MPEG-1/2 video headers the index needs out of one picture's
// bytes: sequence header and extension, GOP header, picture header and
// picture coding extension. Works on the bytes in place; never reads past
// the given length.

#include <cstddef>
#include <cstdint>

namespace tq::mpeg {

struct MpegSequenceHeader {
    int width = 0;
    int height = 0;
    int aspectCode = 0;
    int frameRateCode = 0;
    int64_t bitRateValue = 0;  ///< units of 400 bit/s, extension bits included
    int vbvSize = 0;           ///< units of 16384 bits, extension bits included
    bool hasExtension = false; ///< a sequence extension followed: MPEG-2
    bool progressive = false;
    int frameRateExtN = 0;
    int frameRateExtD = 0;

    /// Frames per second from the code and extension; 0 for a reserved code.
    double FrameRate() const;
};

/// Start-code values (the byte after 00 00 01) that can open a picture's
/// bytes: its sequence, GOP or picture header.
inline constexpr uint8_t kMpegPictureStartCode = 0x00;
inline constexpr uint8_t kMpegSequenceHeaderCode = 0xB3;
inline constexpr uint8_t kMpegGopHeaderCode = 0xB8;

/// Picture coding types as the picture header gives them.
enum MpegPictureType : int { PICTURE_NONE = 0, PICTURE_I = 1, PICTURE_P = 2, PICTURE_B = 3 };

struct MpegPacketHeaders {
    bool hasSequence = false;
    MpegSequenceHeader sequence;
    bool hasGop = false;
    bool hasPicture = false;
    int pictureType = PICTURE_NONE;
    int temporalReference = 0;
    int pictureStructure = 3;  ///< 1 top field, 2 bottom field, 3 frame
    bool topFieldFirst = false;
    bool repeatFirstField = false;
    int pictureCount = 0;      ///< picture headers in the bytes (counted only for field pictures)
};

/// Reads the headers from the start of `data` up to the first slice of the
/// first picture (or, for a field picture, through the rest of the bytes to
/// count a second field). A sequence header without room for its fields is
/// ignored.
MpegPacketHeaders ParseMpegPacketHeaders(const uint8_t* data, std::size_t size);

}  // namespace tq::mpeg
