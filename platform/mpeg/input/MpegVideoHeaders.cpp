/*
 * Scans one MPEG video packet for start codes and collects the header fields found ahead of the
 * picture data. ParseMpegPacketHeaders drives the pass: NextStartCode finds each code and the Read
 * functions unpack its body into one shared result. Order matters, since a sequence extension only
 * completes a sequence header already read, and sequence and GOP data count only before the first
 * picture.
 */
#include "platform/mpeg/input/MpegVideoHeaders.h"

namespace tq::mpeg {
namespace {

constexpr uint8_t kPictureStart = kMpegPictureStartCode;
constexpr uint8_t kSliceFirst = 0x01;
constexpr uint8_t kSliceLast = 0xAF;
constexpr uint8_t kSequenceHeader = kMpegSequenceHeaderCode;
constexpr uint8_t kExtension = 0xB5;
constexpr uint8_t kGopHeader = kMpegGopHeaderCode;
constexpr int kSequenceExtensionId = 1;
constexpr int kPictureCodingExtensionId = 8;

// Position of the byte after the next 00 00 01 prefix at or after `from`,
// or `size` when there is none.
std::size_t NextStartCode(const uint8_t* data, std::size_t size, std::size_t from) {
    // Adding to i rather than subtracting from size keeps the unsigned test right for buffers
    // under four bytes, and ensures the code byte at i + 3 exists.
    for (std::size_t i = from; i + 3 < size;) {
        // A byte above 1 can't belong to a prefix, which rules out starts at i, i + 1 and i + 2
        // together.
        if (data[i + 2] > 1) {
            i += 3;
        } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i + 3;
        } else {
            ++i;
        }
    }
    return size;
}

void ReadSequenceHeader(const uint8_t* p, std::size_t left, MpegPacketHeaders& out) {
    if (left < 8) return;
    MpegSequenceHeader& s = out.sequence;
    // Clearing first keeps extension bits of an earlier sequence header from mixing with this one.
    s = MpegSequenceHeader{};
    // Sizes are 12 bits each: bytes 2D 02 40 give 0x2D0 = 720 by 0x240 = 576.
    s.width = (p[0] << 4) | (p[1] >> 4);
    s.height = ((p[1] & 0x0F) << 8) | p[2];
    s.aspectCode = p[3] >> 4;
    s.frameRateCode = p[3] & 0x0F;
    s.bitRateValue = (int64_t{p[4]} << 10) | (p[5] << 2) | (p[6] >> 6);
    s.vbvSize = ((p[7] >> 3) & 0x1F) | ((p[6] & 0x1F) << 5);
    out.hasSequence = true;
}

void ReadSequenceExtension(const uint8_t* p, std::size_t left, MpegPacketHeaders& out) {
    if (left < 6 || !out.hasSequence) return;
    MpegSequenceHeader& s = out.sequence;
    s.hasExtension = true;
    s.progressive = (p[1] & 0x08) != 0;
    // The extension carries the high bits, so they are ORed in above the 12, 18 and 10 bits the
    // header supplied.
    s.width |= ((p[1] & 0x01) << 1 | (p[2] >> 7)) << 12;
    s.height |= ((p[2] >> 5) & 0x03) << 12;
    const int64_t rateExt = ((p[2] & 0x1F) << 7) | (p[3] >> 1);
    s.bitRateValue |= rateExt << 18;
    s.vbvSize |= p[4] << 10;
    s.frameRateExtN = (p[5] >> 5) & 0x03;
    s.frameRateExtD = p[5] & 0x1F;
}

void ReadPictureCodingExtension(const uint8_t* p, std::size_t left, MpegPacketHeaders& out) {
    if (left < 5) return;
    out.pictureStructure = p[2] & 0x03;
    out.topFieldFirst = (p[3] & 0x80) != 0;
    out.repeatFirstField = (p[3] & 0x02) != 0;
}

}  // namespace

double MpegSequenceHeader::FrameRate() const {
    static constexpr double kRates[9] = {0.0, 24000.0 / 1001, 24.0, 25.0, 30000.0 / 1001,
                                         30.0, 50.0, 60000.0 / 1001, 60.0};
    if (frameRateCode < 1 || frameRateCode > 8) return 0.0;
    // Both extension fields are stored minus one: code 4 with N = 1 and D = 0 gives 59.94.
    return kRates[frameRateCode] * (frameRateExtN + 1) / (frameRateExtD + 1);
}

MpegPacketHeaders ParseMpegPacketHeaders(const uint8_t* data, std::size_t size) {
    MpegPacketHeaders out;
    bool inPicture = false;
    for (std::size_t at = NextStartCode(data, size, 0); at < size;
         at = NextStartCode(data, size, at + 1)) {
        const uint8_t code = data[at];
        const uint8_t* body = data + at + 1;
        const std::size_t left = size - at - 1;
        if (code >= kSliceFirst && code <= kSliceLast) {
            // Slices of a frame picture end the headers; a field picture
            // goes on to look for its second field.
            if (inPicture && out.pictureStructure == 3) break;
            at = at + 1;
            continue;
        }
        if (code == kPictureStart) {
            ++out.pictureCount;
            if (out.hasPicture) {
                // A second picture is counted but not parsed, so the fields stay those of the
                // first.
                if (out.pictureCount >= 2) break;
                continue;
            }
            // A picture start cut off here leaves pictureCount raised with hasPicture unset.
            if (left < 2) break;
            out.hasPicture = true;
            inPicture = true;
            // Ten bits of reference, then three of type: bytes 01 50 give reference 5, type 2.
            out.temporalReference = (body[0] << 2) | (body[1] >> 6);
            out.pictureType = (body[1] >> 3) & 0x07;
        } else if (code == kSequenceHeader && !inPicture) {
            ReadSequenceHeader(body, left, out);
        } else if (code == kGopHeader && !inPicture) {
            out.hasGop = true;
        } else if (code == kExtension && left >= 1) {
            const int id = body[0] >> 4;
            if (id == kSequenceExtensionId && !inPicture) ReadSequenceExtension(body, left, out);
            if (id == kPictureCodingExtensionId && inPicture && out.pictureCount == 1)
                ReadPictureCodingExtension(body, left, out);
        }
    }
    return out;
}

}  // namespace tq::mpeg
