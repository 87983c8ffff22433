#pragma once
// Identification of audio files: AC-3, linear PCM in a RIFF WAVE file, MPEG-1 audio. Each
// parser answers 0 with the facts filled, 206 when the file is not of its kind, or 200 when
// it cannot be opened or read.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>

struct CAudioFileFacts {
    int type = 0; // audio type code
    std::int64_t samples = 0; // per channel; 0 until counted
    int rate = 0;
    double kbps = 0.0;
    int channels = 0;
    int bits = 0;       // bits of a sample's container (as the format's bits-per-sample field says)
    int validBits = 0;  // bits that carry the sample (WAVE only; the container's unless stated)
    DWORD channelMask = 0; // speaker positions of the channels (extensible WAVE only)
    int surround = 0; // AC-3 channel mode shifted right by 2
};

int ParseAc3File(LPCTSTR path, CAudioFileFacts& facts);
int ParseWaveFile(LPCTSTR path, CAudioFileFacts& facts);
int ParseMpegAudioFile(LPCTSTR path, CAudioFileFacts& facts);

/// Why a file cannot be used that the MPEG audio parser refuses as of the wrong type
/// because it holds MPEG-2 or MPEG-2.5 audio (half or a quarter of the MPEG-1 rates),
/// naming its rate; empty for every other file. The text (by id) takes the rate (%d);
/// the default says what a disc takes, a caller that takes other audio says its own.
CString OtherMpegAudioReason(LPCTSTR path, UINT textId = 719);

/// Why a file cannot go on a DVD that the WAVE parser refuses as of the wrong type
/// because its sound is linear PCM of a sample size the disc does not take (8 or 32
/// bits) or floating point, naming that and its rate; empty for every other file.
/// The texts (by id, for PCM and for floating point) take the bits and the rate
/// (%d, %d); the defaults say what a disc takes.
CString OtherWaveReason(LPCTSTR path, UINT pcmTextId = 715, UINT floatTextId = 797);

class CAsset;
/// Why a file taken as sound gives none, by what its asset is: a picture, a
/// subtitle file, else a file (a video among them) without a sound stream.
CString NoSoundReason(CAsset& asset);

/// Samples per channel of an AC-3 file (1536 per frame); 0 when none can be counted.
std::int64_t CountAc3FileSamples(LPCTSTR path);
