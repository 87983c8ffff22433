#pragma once

#include <cstdint>

constexpr double VARNEL_NTSC_RATE = 30000.0 / 1001.0;
constexpr double VARNEL_PAL_RATE = 25.0;

/// Time code of `seconds`: hours, minutes, seconds and frames, each one byte of two
/// decimal digits, hours first. The two frame-rate bits of the last byte stay 0.
std::uint32_t VarnelSecondsToBcd(double seconds, double frameRate);
/// Seconds of a time code whose frame-rate bits are cleared.
double VarnelBcdToSeconds(std::uint32_t timeCode, double frameRate);
/// 0x00BBGGRR to the palette entry 0x00YYCrCb.
std::uint32_t VarnelRgbToYCrCb(std::uint32_t colour);
/// The two characters of a language code as the two bytes the tables store.
void VarnelNarrowLanguage(const char code[2], std::uint8_t out[2]);
/// Stores the first two characters of `code`, lowered, in entry `index` of `codes`, or
/// in all `count` entries for a negative index. Short codes and indexes past the end
/// change nothing.
void VarnelStoreLanguageCode(char (*codes)[3], int count, const char* code, int index);
