#include "varnel/VarnelConvert.h"

#include <cmath>
#include <cstring>

namespace {

std::uint32_t Bcd(unsigned value)
{
    return ((value / 10) % 10) << 4 | (value % 10);
}

unsigned FromBcd(std::uint32_t byte)
{
    return ((byte >> 4) & 0x0F) * 10 + (byte & 0x0F);
}

} // namespace

std::uint32_t VarnelSecondsToBcd(double seconds, double frameRate)
{
    // Negative, non-finite or absurd times would overflow the integer conversions;
    // they cannot be shown in a time code anyway.
    if (!(seconds > 0.0) || !(frameRate > 0.0) || seconds > 359999.0)
        return 0;
    auto s = static_cast<unsigned>(seconds);
    auto f = static_cast<unsigned>((seconds - s) * frameRate + 0.5);
    // Rounding can reach the frame count of a whole second (25 at 25 fps, 30 at
    // 29.97 fps), which no time code can hold: that is the next second's frame 0.
    if (f >= static_cast<unsigned>(std::ceil(frameRate))) {
        f = 0;
        ++s;
    }
    return Bcd(s / 3600) << 24 | Bcd((s / 60) % 60) << 16 | Bcd(s % 60) << 8 | Bcd(f);
}

double VarnelBcdToSeconds(std::uint32_t timeCode, double frameRate)
{
    const unsigned hours = FromBcd(timeCode >> 24);
    const unsigned minutes = FromBcd((timeCode >> 16) & 0xFF);
    const unsigned secs = FromBcd((timeCode >> 8) & 0xFF);
    const unsigned frames = FromBcd(timeCode & 0xFF);
    double result = hours * 3600.0 + minutes * 60.0 + secs;
    if (frameRate > 0.0)
        result += frames / frameRate;
    return result;
}

std::uint32_t VarnelRgbToYCrCb(std::uint32_t colour)
{
    const int r = static_cast<int>(colour & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int b = static_cast<int>((colour >> 16) & 0xFF);
    // Integer division truncates toward zero, which the palette values rely on.
    const int y = (257 * r + 504 * g + 98 * b + 16500) / 1000;
    const int cr = (439 * r - 368 * g - 71 * b + 128500) / 1000;
    const int cb = (-148 * r - 291 * g + 439 * b + 128500) / 1000;
    return static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(cr) << 8 |
           static_cast<std::uint32_t>(cb);
}

void VarnelNarrowLanguage(const char code[2], std::uint8_t out[2])
{
    // Only printable ASCII survives; anything else becomes '?', as a narrowing
    // conversion does with a character it cannot represent.
    for (int i = 0; i < 2; ++i) {
        const auto c = static_cast<unsigned char>(code[i]);
        out[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
}

void VarnelStoreLanguageCode(char (*codes)[3], int count, const char* code, int index)
{
    if (!code || !code[0] || !code[1] || index >= count)
        return;
    char lowered[3] = {code[0], code[1], 0};
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (int i = index < 0 ? 0 : index; i < (index < 0 ? count : index + 1); ++i)
        std::memcpy(codes[i], lowered, 3);
}
