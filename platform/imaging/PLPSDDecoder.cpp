/*
 * Decodes Photoshop documents into 32-bit pixels, either the composite picture or single layers.
 * ReadHeader checks the fixed fields, loads the palette and has ReadLayerSection and ReadLayerInfo
 * record where each layer's channels lie, without decoding them. ReadImage and GetNextLayer then
 * work independently from those offsets: both unpack channels into separate 8-bit planes with
 * DecodePlanes and merge them pixel by pixel with Compose. Layers come out in sequence through
 * m_nextLayer, and Close drops them, so they must be read while the decoder is open.
 */
#include "platform/imaging/PLPSDDecoder.h"

#include "platform/imaging/ByteReader.h"
#include "platform/imaging/DecodeUtil.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using plimaging::ByteReader;

// Colour modes of the file header.
constexpr int kModeBitmap = 0;
constexpr int kModeGrey = 1;
constexpr int kModeIndexed = 2;
constexpr int kModeRgb = 3;
constexpr int kModeCmyk = 4;
constexpr int kModeDuotone = 8;

// Channel encodings.
constexpr int kRaw = 0;
constexpr int kRle = 1;
constexpr int kZip = 2;
constexpr int kZipPredicted = 3;

constexpr int kMaxChannels = 56;
constexpr std::size_t kMinLayerRecord = 34; // rectangle, channel count, blend data, extra length

// Reports broken contents as PL_ERRFORMAT_UNKNOWN; variants that are merely not handled raise
// PL_ERRFORMAT_NOT_SUPPORTED instead.
[[noreturn]] void Corrupt(const std::string& why)
{
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Damaged Photoshop file: " + why);
}

// A length field: 4 bytes, or 8 in the wide-length variant of the format.
std::uint64_t ReadLength(ByteReader& in, bool large)
{
    if (!large)
        return in.U32BE();
    // The high half gets its own statement because the operands of | have no fixed evaluation
    // order, and two reads in one expression could swap the halves.
    const std::uint64_t high = in.U32BE();
    return (high << 32) | in.U32BE();
}

// Tagged blocks whose length is 8 bytes wide in the wide-length variant.
bool IsWideBlock(const std::string& key)
{
    static constexpr const char* kWide[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                            "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    for (const char* k : kWide) {
        if (key == k)
            return true;
    }
    return false;
}

// Colour channels a mode stores before any extra (alpha) channel.
int ColourChannels(int mode)
{
    switch (mode) {
    case kModeRgb: return 3;
    case kModeCmyk: return 4;
    default: return 1;
    }
}

std::size_t RowBytes(int width, int depth)
{
    // ReadHeader admits only depths 1, 8 and 16. A row of 10 pixels takes 2, 10 and 20 bytes
    // respectively.
    return depth == 1 ? (static_cast<std::size_t>(width) + 7) / 8
                      : static_cast<std::size_t>(width) * static_cast<std::size_t>(depth / 8);
}

// Turns one stored row into 8-bit samples: 16-bit keeps its high byte; a
// 1-bit row gives 0 for a set bit (ink) and 255 for a clear one.
void RowTo8(const PLBYTE* row, int width, int depth, PLBYTE* out)
{
    if (depth == 8) {
        std::memcpy(out, row, static_cast<std::size_t>(width));
    } else if (depth == 16) {
        for (int x = 0; x < width; ++x)
            out[x] = row[2 * x];
    } else {
        for (int x = 0; x < width; ++x)
            out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
    }
}

// Unpacks one run-length row (the byte-run scheme); the row ends where the
// input does. Runs beyond the row are cut; a short row is left zero-filled.
void UnpackRow(const PLBYTE* in, std::size_t inLen, PLBYTE* out, std::size_t outLen)
{
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < inLen && o < outLen) {
        // The control byte is signed: 2 copies the next 3 bytes, 0xFE is -2 and repeats the next
        // byte 3 times, and -128 does nothing.
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            // Both ends are clamped: count stays within the packed input and copy within the row,
            // so wrong run lengths cannot read or write outside the buffers.
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n) + 1, inLen - i);
            const std::size_t copy = std::min(count, outLen - o);
            std::memcpy(out + o, in + i, copy);
            i += count;
            o += copy;
        } else if (n != -128) {
            if (i >= inLen)
                break;
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(1 - n), outLen - o);
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    if (o < outLen)
        std::memset(out + o, 0, outLen - o);
}

// Reads the per-row byte counts of a run-length plane set.
std::vector<std::size_t> ReadRowCounts(ByteReader& in, std::size_t rows, bool large)
{
    const std::size_t width = large ? 4 : 2;
    // Dividing the remaining bytes avoids a product that could wrap, and testing before the
    // allocation keeps a bogus row total from reserving memory the file cannot back.
    if (rows > in.Remaining() / width)
        ByteReader::Truncated();
    std::vector<std::size_t> counts(rows);
    for (std::size_t& c : counts)
        c = large ? in.U32BE() : in.U16BE();
    return counts;
}

// Decodes planes stored one after the other with the given encoding into
// 8-bit planes of width x height (planes[k] for stored plane k; null entries
// are skipped but still consumed).
void DecodePlanes(ByteReader& in, int compression, int width, int height, int depth, bool large,
                  std::size_t dataLength, const std::vector<PLBYTE*>& planes)
{
    const std::size_t rowBytes = RowBytes(width, depth);
    const std::size_t rows = static_cast<std::size_t>(height);
    std::vector<PLBYTE> row(rowBytes);
    // Planes after the last wanted one need not be read (nor be present).
    std::size_t used = planes.size();
    while (used > 0 && planes[used - 1] == nullptr)
        --used;
    if (compression == kRaw) {
        for (std::size_t k = 0; k < used; ++k) {
            PLBYTE* plane = planes[k];
            for (std::size_t y = 0; y < rows; ++y) {
                const PLBYTE* src = in.Bytes(rowBytes);
                if (plane)
                    RowTo8(src, width, depth, plane + y * static_cast<std::size_t>(width));
            }
        }
    } else if (compression == kRle) {
        // The count table covers every stored plane, including the unwanted ones, and precedes all
        // packed rows. Hence planes.size() rather than used; a smaller table would make the row
        // data start too early.
        const std::vector<std::size_t> counts = ReadRowCounts(in, rows * planes.size(), large);
        std::size_t k = 0;
        for (std::size_t n = 0; n < used; ++n) {
            PLBYTE* plane = planes[n];
            // k runs on across planes and equals n * rows + y: with 100 rows, row 5 of plane 2
            // uses counts[205].
            for (std::size_t y = 0; y < rows; ++y, ++k) {
                const PLBYTE* src = in.Bytes(counts[k]);
                if (plane) {
                    UnpackRow(src, counts[k], row.data(), rowBytes);
                    RowTo8(row.data(), width, depth, plane + y * static_cast<std::size_t>(width));
                }
            }
        }
    } else if (compression == kZip || compression == kZipPredicted) {
        // One zlib stream per plane, filling the plane's rows exactly.
        if (planes.size() != 1 || depth == 1)
            throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Zip-encoded picture data is not supported here");
        std::vector<PLBYTE> raw(rowBytes * rows);
        const PLBYTE* src = in.Bytes(dataLength);
        // uncompress2 takes the buffer capacity in rawLen and returns the number of bytes produced
        // there.
        uLongf rawLen = static_cast<uLongf>(raw.size());
        uLong srcLen = static_cast<uLong>(dataLength);
        const int zr = uncompress2(raw.data(), &rawLen, src, &srcLen);
        // Z_BUF_ERROR can mean that the stream holds more than the buffer takes, which is accepted
        // as long as the rows are full. The length test turns away a stream that produced too
        // little.
        if ((zr != Z_OK && zr != Z_BUF_ERROR) || rawLen != raw.size())
            Corrupt("zip channel data");
        if (compression == kZipPredicted) {
            // Each sample was stored as the difference to its left neighbour.
            for (std::size_t y = 0; y < rows; ++y) {
                // Each row restarts the sum, its first sample being stored as it is.
                PLBYTE* r = raw.data() + y * rowBytes;
                if (depth == 8) {
                    // Sums wrap at 256: stored 10, 5, 250 become 10, 15, 9.
                    for (std::size_t x = 1; x < rowBytes; ++x)
                        r[x] = static_cast<PLBYTE>(r[x] + r[x - 1]);
                } else if (depth == 16) {
                    // Samples are big-endian pairs, and the sum must be made on the pair so that a
                    // carry reaches the high byte: 0x00FF followed by a difference of 0x0001 gives
                    // 0x0100. Adding byte by byte would give 0x0000.
                    for (std::size_t x = 2; x + 1 < rowBytes; x += 2) {
                        const unsigned v = ((unsigned(r[x]) << 8 | r[x + 1]) + (unsigned(r[x - 2]) << 8 | r[x - 1])) & 0xFFFF;
                        r[x] = static_cast<PLBYTE>(v >> 8);
                        r[x + 1] = static_cast<PLBYTE>(v);
                    }
                }
            }
        }
        if (planes[0]) {
            for (std::size_t y = 0; y < rows; ++y)
                RowTo8(raw.data() + y * rowBytes, width, depth, planes[0] + y * static_cast<std::size_t>(width));
        }
    } else {
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED,
                              "Photoshop channel encoding " + std::to_string(compression) + " is not supported");
    }
}

} // namespace

PLPSDDecoder::PLPSDDecoder() = default;

void PLPSDDecoder::ReadHeader()
{
    ByteReader in(Data(), DataSize());
    if (in.Size() < 4 || std::memcmp(in.Data(), "8BPS", 4) != 0)
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a Photoshop file");
    in.Skip(4);
    const int version = in.U16BE();
    if (version != 1 && version != 2)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Photoshop file version " + std::to_string(version));
    m_large = version == 2;
    in.Skip(6); // reserved
    m_channels = in.U16BE();
    const std::uint32_t height = in.U32BE();
    const std::uint32_t width = in.U32BE();
    m_depth = in.U16BE();
    m_mode = in.U16BE();
    if (m_channels < 1 || m_channels > kMaxChannels)
        Corrupt(std::to_string(m_channels) + " channels");
    if (m_depth != 1 && m_depth != 8 && m_depth != 16)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, std::to_string(m_depth) + "-bit Photoshop channels");
    if (m_mode != kModeBitmap && m_mode != kModeGrey && m_mode != kModeIndexed && m_mode != kModeRgb &&
        m_mode != kModeCmyk && m_mode != kModeDuotone)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Photoshop colour mode " + std::to_string(m_mode));
    if ((m_mode == kModeBitmap) != (m_depth == 1))
        Corrupt("depth " + std::to_string(m_depth) + " in colour mode " + std::to_string(m_mode));
    // Guarantees a stored plane for each colour that Compose reads. ReadImage depends on it: its
    // list of planes has m_channels entries, and the wanted ones must fit.
    if (m_channels < ColourChannels(m_mode))
        Corrupt(std::to_string(m_channels) + " channels in colour mode " + std::to_string(m_mode));

    // Colour mode data: the palette of an indexed document, planar R, G, B.
    const std::uint32_t modeDataLength = in.U32BE();
    const PLBYTE* modeData = in.Bytes(modeDataLength);
    m_palette.fill(PLPixel32(0, 0, 0, 255));
    if (m_mode == kModeIndexed) {
        // 768 is 256 entries for each of red, green and blue; entry i takes its parts from i, 256
        // + i and 512 + i.
        if (modeDataLength < 768)
            Corrupt("indexed document without a palette");
        for (int i = 0; i < 256; ++i)
            m_palette[static_cast<std::size_t>(i)] = PLPixel32(modeData[i], modeData[256 + i], modeData[512 + i], 255);
    }
    in.Skip(in.U32BE()); // image resources

    const std::uint64_t sectionLength = ReadLength(in, m_large);
    const std::size_t sectionStart = in.Pos();
    if (sectionLength > in.Remaining())
        ByteReader::Truncated();
    // Open can be called without Close, so layers of the previous document have to go before new
    // ones are recorded.
    m_layers.clear();
    m_nextLayer = 0;
    m_mergedAlpha = false;
    if (sectionLength == 0) {
        // A flat document: extra channels beyond the colours are transparency.
        m_mergedAlpha = m_channels > ColourChannels(m_mode);
    } else {
        ReadLayerSection(sectionStart, sectionStart + static_cast<std::size_t>(sectionLength));
    }
    // The composite begins right behind the section, wherever the layer parser stopped inside it.
    m_compositeOffset = sectionStart + static_cast<std::size_t>(sectionLength);
    // Has to follow ReadLayerSection, which may have set the flag; the composite counts as opaque
    // in these two modes.
    if (m_mode == kModeIndexed || m_mode == kModeBitmap)
        m_mergedAlpha = false;
    // A 16-bit RGB document with merged transparency reports 16 * 4 = 64 bits, the file's depth
    // and not that of the decoded bitmap.
    SetImageInfo(width, height, m_depth * std::min(m_channels, ColourChannels(m_mode) + (m_mergedAlpha ? 1 : 0)),
                 m_mergedAlpha);
}

void PLPSDDecoder::ReadLayerSection(std::size_t start, std::size_t end)
{
    // The reader ends at the section, so lengths inside it are checked against the section and not
    // the whole file.
    ByteReader in(Data(), end);
    in.Seek(start);
    const std::uint64_t infoLength = ReadLength(in, m_large);
    if (infoLength > in.Remaining())
        ByteReader::Truncated();
    if (infoLength > 0) {
        ReadLayerInfo(in.Pos(), in.Pos() + static_cast<std::size_t>(infoLength));
        return;
    }
    // Documents of 16 bits per channel leave the layer info empty and keep
    // it in a tagged block ("Lr16") after the global layer mask data.
    in.Skip(in.U32BE());
    while (in.Remaining() >= 12) {
        const PLBYTE* signature = in.Bytes(4);
        // An unknown signature ends the search quietly, leaving the document without layers
        // instead of failing.
        if (std::memcmp(signature, "8BIM", 4) != 0 && std::memcmp(signature, "8B64", 4) != 0)
            return;
        const std::string key(reinterpret_cast<const char*>(in.Bytes(4)), 4);
        // The key has to be read first because it decides the size of the length field: Lr16 has 8
        // bytes in the wide-length variant, a key outside the list 4.
        const std::uint64_t length = ReadLength(in, m_large && IsWideBlock(key));
        if (length > in.Remaining())
            ByteReader::Truncated();
        if (key == "Lr16") {
            ReadLayerInfo(in.Pos(), in.Pos() + static_cast<std::size_t>(length));
            return;
        }
        // Blocks are padded to an even length.
        in.Skip(std::min<std::uint64_t>(length + (length & 1), in.Remaining()));
    }
}

void PLPSDDecoder::ReadLayerInfo(std::size_t start, std::size_t end)
{
    ByteReader info(Data(), end);
    info.Seek(start);
    const int count = static_cast<std::int16_t>(info.U16BE());
    // A negative count says the composite's first extra channel is transparency.
    m_mergedAlpha = count < 0 && m_channels > ColourChannels(m_mode);
    const std::size_t layers = static_cast<std::size_t>(count < 0 ? -count : count);
    // Each record takes at least 34 bytes, so 340 remaining bytes allow 10 layers at most. The
    // test comes before resize so that the count alone cannot claim memory.
    if (layers > info.Remaining() / kMinLayerRecord)
        Corrupt(std::to_string(layers) + " layers in " + std::to_string(info.Remaining()) + " bytes");
    m_layers.resize(layers);
    for (Layer& layer : m_layers) {
        const auto top = static_cast<std::int32_t>(info.U32BE());
        const auto left = static_cast<std::int32_t>(info.U32BE());
        const auto bottom = static_cast<std::int32_t>(info.U32BE());
        const auto right = static_cast<std::int32_t>(info.U32BE());
        // Widened first because right - left can exceed 32 bits, as with 2000000000 and
        // -2000000000. The test below refuses negative extents only.
        const long long w = static_cast<long long>(right) - left;
        const long long h = static_cast<long long>(bottom) - top;
        if (w < 0 || h < 0)
            Corrupt("layer rectangle");
        PLBmp::CheckSize(w, h, GetMaxPixels());
        layer.top = top;
        layer.left = left;
        layer.width = static_cast<int>(w);
        layer.height = static_cast<int>(h);
        const int channels = info.U16BE();
        if (channels > kMaxChannels)
            Corrupt(std::to_string(channels) + " channels in a layer");
        layer.channels.resize(static_cast<std::size_t>(channels));
        for (Channel& c : layer.channels) {
            c.id = static_cast<std::int16_t>(info.U16BE());
            const std::uint64_t len = ReadLength(info, m_large);
            // Only keeps the length representable as std::size_t; whether the data lies inside the
            // layer info is settled in the loop after the records.
            if (len > DataSize())
                ByteReader::Truncated();
            c.length = static_cast<std::size_t>(len);
        }
        if (std::memcmp(info.Bytes(4), "8BIM", 4) != 0)
            Corrupt("layer blend signature");
        info.Skip(8); // blend mode, opacity, clipping, flags, filler
        const std::uint32_t extraLength = info.U32BE();
        if (extraLength > info.Remaining())
            ByteReader::Truncated();
        const std::size_t extraEnd = info.Pos() + extraLength;
        // A reader of its own confines the mask, ranges and name lengths to this record's extra
        // data.
        ByteReader extra(Data(), extraEnd);
        extra.Seek(info.Pos());
        extra.Skip(extra.U32BE()); // layer mask
        extra.Skip(extra.U32BE()); // blending ranges
        const std::size_t nameLength = extra.U8();
        layer.name.assign(reinterpret_cast<const char*>(extra.Bytes(nameLength)), nameLength);
        // Jumps over whatever follows the name, so the next record is found regardless of how much
        // was parsed.
        info.Seek(extraEnd);
    }
    // Channel data follows the records, layer after layer, channel after channel.
    std::size_t pos = info.Pos();
    for (Layer& layer : m_layers) {
        for (Channel& c : layer.channels) {
            // pos never passes info.Size(), because each length is tested before it is added; the
            // subtraction therefore cannot wrap.
            if (c.length > info.Size() - pos)
                ByteReader::Truncated();
            c.offset = pos;
            pos += c.length;
        }
    }
}

PLPixel32 PLPSDDecoder::Compose(const PLBYTE* const* p, std::size_t i, bool alpha) const
{
    // Transparency sits right after the colours: p[3] in RGB, p[4] in CMYK, p[1] in grey. With
    // alpha set, p must hold that entry.
    const PLBYTE a = alpha ? p[ColourChannels(m_mode)][i] : 255;
    switch (m_mode) {
    case kModeRgb: return PLPixel32(p[0][i], p[1][i], p[2][i], a);
    case kModeCmyk: {
        // Stored values are inverted inks: 255 means no ink.
        const unsigned k = p[3][i];
        // Ink and black multiply: 128 with k = 128 gives 128 * 128 / 255 = 64, and k = 0 gives
        // black whatever the other inks are.
        return PLPixel32(PLBYTE(p[0][i] * k / 255), PLBYTE(p[1][i] * k / 255), PLBYTE(p[2][i] * k / 255), a);
    }
    case kModeIndexed: {
        PLPixel32 c = m_palette[p[0][i]];
        return c;
    }
    default: return PLPixel32(p[0][i], p[0][i], p[0][i], a);
    }
}

void PLPSDDecoder::ReadImage(PLBmp& bmp)
{
    ByteReader in(Data(), DataSize());
    in.Seek(m_compositeOffset);
    const int compression = in.U16BE();
    const int w = GetWidth();
    const int h = GetHeight();
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const int wanted = ColourChannels(m_mode) + (m_mergedAlpha ? 1 : 0);
    // Compares the needed bytes with the file before the planes are allocated. Run-length data
    // cannot be judged this way, and its rows are checked as they are read.
    if (compression == kRaw && RowBytes(w, m_depth) * h * static_cast<std::size_t>(wanted) > in.Remaining())
        ByteReader::Truncated();
    std::vector<std::vector<PLBYTE>> storage(static_cast<std::size_t>(wanted), std::vector<PLBYTE>(pixels));
    // One entry per stored channel, wanted or not, because the run-length count table in
    // DecodePlanes is sized by this list.
    std::vector<PLBYTE*> planes(static_cast<std::size_t>(m_channels), nullptr);
    for (int k = 0; k < wanted; ++k)
        planes[static_cast<std::size_t>(k)] = storage[static_cast<std::size_t>(k)].data();
    if (compression != kRaw && compression != kRle)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED,
                              "Photoshop composite encoding " + std::to_string(compression) + " is not supported");
    DecodePlanes(in, compression, w, h, m_depth, m_large, in.Remaining(), planes);

    const PLBYTE* p[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < wanted; ++k)
        p[k] = storage[static_cast<std::size_t>(k)].data();
    PLBYTE** lines = bmp.GetLineArray();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            plimaging::PutPixel(lines[y], x, Compose(p, i, m_mergedAlpha));
        }
    }
    bmp.SetHasAlpha(m_mergedAlpha);
}

void PLPSDDecoder::GetNextLayer(PLBmp& bmp)
{
    if (Source() == nullptr)
        throw PLTextException(PL_ERRBAD_PARAMETER, "The decoder is not open");
    if (m_nextLayer >= GetNumLayers())
        throw PLTextException(PL_ERRBAD_PARAMETER, "No more layers");
    // The base class guards only ReadHeader and ReadImage against std::bad_alloc, so this public
    // entry translates it itself.
    try {
        const Layer& layer = m_layers[static_cast<std::size_t>(m_nextLayer)];
        PLBmp result;
        result.Create(layer.width, layer.height, 32, true);
        if (!result.IsEmpty()) {
            const std::size_t pixels = static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height);
            const int colours = ColourChannels(m_mode);
            // Colour channels default to 0, transparency to opaque.
            std::vector<std::vector<PLBYTE>> storage(static_cast<std::size_t>(colours) + 1);
            for (int k = 0; k < colours; ++k)
                storage[static_cast<std::size_t>(k)].assign(pixels, 0);
            storage[static_cast<std::size_t>(colours)].assign(pixels, 255);
            for (const Channel& c : layer.channels) {
                // Masks (ids -2, -3) have rectangles of their own and are not used.
                const int slot = c.id == -1 ? colours : c.id;
                // The length includes the 2-byte compression word; anything shorter has no data to
                // decode and leaves the default fill.
                if (slot < 0 || slot > colours || c.length < 2)
                    continue;
                // Ends at the channel, so bad row counts cannot run into the next one.
                ByteReader in(Data(), c.offset + c.length);
                in.Seek(c.offset);
                const int compression = in.U16BE();
                // One plane per call, as each channel carries its own encoding; the zip branch
                // accepts nothing else.
                DecodePlanes(in, compression, layer.width, layer.height, m_depth, m_large, c.length - 2,
                             {storage[static_cast<std::size_t>(slot)].data()});
            }
            const PLBYTE* p[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
            for (int k = 0; k <= colours; ++k)
                p[k] = storage[static_cast<std::size_t>(k)].data();
            PLBYTE** lines = result.GetLineArray();
            for (int y = 0; y < layer.height; ++y) {
                for (int x = 0; x < layer.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width) + static_cast<std::size_t>(x);
                    plimaging::PutPixel(lines[y], x, Compose(p, i, true));
                }
            }
        }
        bmp = std::move(result);
    } catch (const std::bad_alloc&) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory while reading a layer");
    }
    // Advances only after success, so a failed call can be repeated for the same layer, and the
    // offset and name getters still describe the one before.
    ++m_nextLayer;
}

PLPoint PLPSDDecoder::GetLayerOffset() const
{
    if (m_nextLayer == 0)
        return PLPoint{};
    const Layer& layer = m_layers[static_cast<std::size_t>(m_nextLayer - 1)];
    return PLPoint{layer.left, layer.top};
}

const std::string& PLPSDDecoder::GetLayerName() const
{
    static const std::string kNone;
    if (m_nextLayer == 0)
        return kNone;
    // The reference lasts only until Close or the next header read, which empty m_layers.
    return m_layers[static_cast<std::size_t>(m_nextLayer - 1)].name;
}

void PLPSDDecoder::Close()
{
    // Also runs when Open fails in ReadHeader, which removes half-recorded layers. Afterwards no
    // layer counts as read, so offset and name fall back to their defaults.
    PLPicDecoder::Close();
    m_layers.clear();
    m_nextLayer = 0;
}
