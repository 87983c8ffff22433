#pragma once
// ConvertAudioStream: turns one audio stream of an asset into a file the disc
// takes: kind 1 an MPEG audio file through the audio encoder (48000 Hz), kind
// 2 a 16-bit PCM WAVE file at 48000 Hz, kind 3 one at 96000 Hz; any other
// non-zero kind works as kind 2.
//
// Codes: 0; 103 kind 0, a stream of other than 1 or 2 channels, of stated bits
// other than 16, or of an unknown sample rate or one the resampler cannot take
// (below 1/256 of the target; nothing is written then); 201
// the output cannot be written; 202 the source gave no samples (its decoder
// could read nothing of it); 105 stopped through the progress task; the
// source's codes.
//
// A WAVE file's header is set at the end to the samples written, which are
// round(input frames x target / input rate) when a resampler stands between.
// `flags` adds CAudioSource's flags to the decoding (its used part).

#include "platform/mfc/WinTypes.h"

class CAudioInfo;
class CProgressTask;

int ConvertAudioStream(CAudioInfo* audio, int stream, int kind, CProgressTask* progress, LPCTSTR path,
                       int flags = 0);
