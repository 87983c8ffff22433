#pragma once
// Shared body of the single-picture reader fuzzers: the reader must answer a
// picture or the kit's exception, never crash, hang or read outside the input.

#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"

#include <cstddef>
#include <cstdint>

template <typename Decoder>
int FuzzDecode(const std::uint8_t* data, std::size_t size)
{
    Decoder decoder;
    // Large enough for every code path, small enough to keep runs fast.
    decoder.SetMaxPixels(4096LL * 1024LL);
    PLBmp bmp;
    try {
        decoder.MakeBmpFromMemory(data, size, &bmp, 32);
    } catch (const PLTextException&) {
    }
    return 0;
}
