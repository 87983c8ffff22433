#include "platform/mpeg/audiodec/MpegAudioFrames.h"

namespace tq::mpeg {
namespace {

// kbit/s by bit-rate index; rows: MPEG-1 Layer I, II, III; MPEG-2/2.5
// Layer I; MPEG-2/2.5 Layers II and III.
constexpr int kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// AC-3 kbit/s by frame size code / 2.
constexpr int kAc3BitRates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
// AC-3 full-bandwidth channels by coding mode.
constexpr int kAc3Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

}  // namespace

bool ParseMpegAudioFrameHeader(const uint8_t* p, MpegAudioFrameHeader* header) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 0x03;
    const int layerBits = (p[1] >> 1) & 0x03;
    const int rateIndex = p[2] >> 4;
    const int sampleIndex = (p[2] >> 2) & 0x03;
    if (version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return false;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int row = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    MpegAudioFrameHeader h;
    h.version = version;
    h.layer = layer;
    h.bitRate = kBitRates[row][rateIndex];
    h.sampleRate = kSampleRates[sampleIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const int padding = (p[2] >> 1) & 0x01;
    if (layer == 1) {
        h.frameLength = (12000 * h.bitRate / h.sampleRate + padding) * 4;
        h.samplesPerFrame = 384;
    } else if (layer == 3 && !mpeg1) {
        // Half-rate Layer III frames carry 576 samples.
        h.frameLength = 72000 * h.bitRate / h.sampleRate + padding;
        h.samplesPerFrame = 576;
    } else {
        h.frameLength = 144000 * h.bitRate / h.sampleRate + padding;
        h.samplesPerFrame = 1152;
    }
    if (h.frameLength < kMpegAudioHeaderSize || h.frameLength > kMaxMpegAudioFrameLength) return false;
    *header = h;
    return true;
}

bool ParseAc3FrameHeader(const uint8_t* p, MpegAudioFrameHeader* header) {
    if (p[0] != 0x0B || p[1] != 0x77) return false;
    const int rateCode = p[4] >> 6;
    const int sizeCode = p[4] & 0x3F;
    const int bsid = p[5] >> 3;
    if (rateCode == 3 || (sizeCode >> 1) > 18 || bsid > 8) return false;
    const int kbps = kAc3BitRates[sizeCode >> 1];
    MpegAudioFrameHeader h;
    h.bitRate = kbps;
    switch (rateCode) {
    case 0:
        h.sampleRate = 48000;
        h.frameLength = 4 * kbps;
        break;
    case 1:
        // 44.1 kHz frames alternate between two word counts; the low code bit adds one word.
        h.sampleRate = 44100;
        h.frameLength = 2 * (kbps * 320 / 147 + (sizeCode & 1));
        break;
    default:
        h.sampleRate = 32000;
        h.frameLength = 6 * kbps;
        break;
    }
    h.channels = ReadAc3ChannelMode(p).channels;
    h.samplesPerFrame = kAc3SamplesPerFrame;
    *header = h;
    return true;
}

Ac3ChannelMode ReadAc3ChannelMode(const uint8_t* p) {
    // Byte 6 opens with the 3-bit coding mode; the optional fields after it take 2 bits
    // each and the LFE flag one, so all of them end within this byte.
    const int b = p[6];
    Ac3ChannelMode m;
    m.codingMode = b >> 5;
    int bit = 3;  // from the byte's top bit
    if ((m.codingMode & 1) != 0 && m.codingMode != 1) bit += 2;  // centre mix level
    if ((m.codingMode & 4) != 0) bit += 2;                       // surround mix level
    if (m.codingMode == 2) {
        // Surround mode: 2 marks matrix-encoded surround; 0 says nothing, 1 says not encoded.
        m.surroundEncoded = ((b >> (6 - bit)) & 3) == 2;
        bit += 2;
    }
    m.lfe = ((b >> (7 - bit)) & 1) != 0;
    m.channels = kAc3Channels[m.codingMode] + (m.lfe ? 1 : 0);
    return m;
}

}  // namespace tq::mpeg
