#pragma once
// A small writer of 8-bit RGB Photoshop documents for the tests: layers with
// raw or run-length channels, names, any rectangle, and a composite.

#include "platform/imaging/PLPixel32.h"
#include "tests/platform/imaging/ImagingTestUtil.h"

#include <string>
#include <vector>

namespace imagingtest {

struct PsdLayer {
    std::string name;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool rle = true;
    bool withAlpha = true;
    // Pixel (x, y) of the layer's own rectangle.
    PLPixel32 (*colour)(int x, int y) = nullptr;
};

// The byte-run scheme: runs of 2..128 equal bytes as (1 - n, byte), other
// bytes as literals (n - 1, bytes...).
inline Bytes PackRow(const Bytes& row)
{
    Bytes out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t lit = 1;
        while (i + lit < row.size() && lit < 128 && !(i + lit + 1 < row.size() && row[i + lit] == row[i + lit + 1]))
            ++lit;
        out.push_back(static_cast<std::uint8_t>(lit - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(i + lit));
        i += lit;
    }
    return out;
}

// A row byte count: 2 bytes, 4 in the wide-length variant.
inline void PutCount(Bytes& out, std::size_t n, bool large)
{
    if (large)
        PutBE32(out, static_cast<std::uint32_t>(n));
    else
        PutBE16(out, static_cast<unsigned>(n));
}

// A length field: 4 bytes, 8 in the wide-length variant.
inline void PutLength(Bytes& out, std::size_t n, bool large)
{
    if (large)
        PutBE32(out, 0);
    PutBE32(out, static_cast<std::uint32_t>(n));
}

// One channel's data: compression word, then rows (raw or packed with counts).
inline Bytes ChannelData(const std::vector<Bytes>& rows, bool rle, bool large)
{
    Bytes out;
    PutBE16(out, rle ? 1 : 0); // compression
    if (!rle) {
        for (const Bytes& r : rows)
            out.insert(out.end(), r.begin(), r.end());
        return out;
    }
    std::vector<Bytes> packed;
    for (const Bytes& r : rows)
        packed.push_back(PackRow(r));
    for (const Bytes& p : packed)
        PutCount(out, p.size(), large); // row byte counts
    for (const Bytes& p : packed)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Rows of one channel (0 red, 1 green, 2 blue, 3 alpha) of a picture, with
// 8 or 16 bits per sample (a 16-bit sample v * 257, big-endian).
template <typename Fn>
std::vector<Bytes> PlaneRows(int width, int height, int channel, Fn colour, int depth = 8)
{
    const std::size_t bytes = static_cast<std::size_t>(depth / 8);
    std::vector<Bytes> rows(static_cast<std::size_t>(height), Bytes(static_cast<std::size_t>(width) * bytes));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PLPixel32 p = colour(x, y);
            const std::uint8_t v[4] = {p.r, p.g, p.b, p.a};
            for (std::size_t k = 0; k < bytes; ++k)
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x) * bytes + k] = v[channel];
        }
    }
    return rows;
}

/// A document of width x height with the layers in order and an RLE
/// composite (with its transparency channel when compositeAlpha). At 16 bits
/// per channel the layers go into the tagged block such documents use; large
/// writes the wide-length variant of the format.
inline Bytes WritePsd(int width, int height, const std::vector<PsdLayer>& layers,
                      PLPixel32 (*composite)(int x, int y), bool compositeAlpha, int depth = 8, bool large = false)
{
    Bytes out = {'8', 'B', 'P', 'S'};
    PutBE16(out, large ? 2 : 1);           // version
    out.insert(out.end(), 6, 0);           // reserved
    PutBE16(out, compositeAlpha ? 4 : 3);  // channels
    PutBE32(out, static_cast<std::uint32_t>(height));
    PutBE32(out, static_cast<std::uint32_t>(width));
    PutBE16(out, static_cast<unsigned>(depth)); // depth
    PutBE16(out, 3);                       // colour mode: RGB
    PutBE32(out, 0);                       // colour mode data length
    PutBE32(out, 0);                       // image resources length

    Bytes records;
    Bytes channelData;
    for (const PsdLayer& l : layers) {
        const int w = l.right - l.left;
        const int h = l.bottom - l.top;
        PutBE32(records, static_cast<std::uint32_t>(l.top));
        PutBE32(records, static_cast<std::uint32_t>(l.left));
        PutBE32(records, static_cast<std::uint32_t>(l.bottom));
        PutBE32(records, static_cast<std::uint32_t>(l.right));
        std::vector<int> ids = {0, 1, 2};
        if (l.withAlpha)
            ids.insert(ids.begin(), -1);
        PutBE16(records, static_cast<unsigned>(ids.size()));
        for (int id : ids) {
            const Bytes data = ChannelData(PlaneRows(w, h, id < 0 ? 3 : id, l.colour, depth), l.rle, large);
            PutBE16(records, static_cast<unsigned>(id & 0xFFFF)); // channel id
            PutLength(records, data.size(), large);                // data length
            channelData.insert(channelData.end(), data.begin(), data.end());
        }
        records.insert(records.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'}); // blend mode
        records.insert(records.end(), {255, 0, 0, 0}); // opacity, clipping, flags, filler
        Bytes extra;
        PutBE32(extra, 0); // layer mask data
        PutBE32(extra, 0); // blending ranges
        extra.push_back(static_cast<std::uint8_t>(l.name.size())); // name, padded to 4
        extra.insert(extra.end(), l.name.begin(), l.name.end());
        while (extra.size() % 4 != 0)
            extra.push_back(0);
        PutBE32(records, static_cast<std::uint32_t>(extra.size()));
        records.insert(records.end(), extra.begin(), extra.end());
    }
    Bytes info;
    const int count = static_cast<int>(layers.size());
    PutBE16(info, static_cast<unsigned>((compositeAlpha ? -count : count) & 0xFFFF)); // layer count
    info.insert(info.end(), records.begin(), records.end());
    info.insert(info.end(), channelData.begin(), channelData.end());
    if (info.size() % 2 != 0)
        info.push_back(0);
    const std::size_t lengthBytes = large ? 8 : 4;
    if (depth == 8) {
        PutLength(out, lengthBytes + info.size() + 4, large); // layer and mask section length
        PutLength(out, info.size(), large);                   // layer info length
        out.insert(out.end(), info.begin(), info.end());
        PutBE32(out, 0); // global layer mask info length
    } else {
        PutLength(out, lengthBytes + 4 + 8 + lengthBytes + info.size(), large); // layer and mask section length
        PutLength(out, 0, large);                                  // layer info length: empty
        PutBE32(out, 0);                                           // global layer mask info length
        out.insert(out.end(), {'8', 'B', 'I', 'M', 'L', 'r', '1', '6'}); // tagged block
        PutLength(out, info.size(), large);                        // block length
        out.insert(out.end(), info.begin(), info.end());
    }

    // Composite: all row counts of all channels first, then the rows.
    PutBE16(out, 1);
    std::vector<Bytes> packed;
    for (int c = 0; c < (compositeAlpha ? 4 : 3); ++c) {
        for (const Bytes& r : PlaneRows(width, height, c, composite, depth))
            packed.push_back(PackRow(r));
    }
    for (const Bytes& p : packed)
        PutCount(out, p.size(), large);
    for (const Bytes& p : packed)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace imagingtest
