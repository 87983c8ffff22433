// Subpictures, their run-length coding and the subpicture stream file.

#include "varnel/VarnelSubpicture.h"

#include "varnel/VarnelError.h"
#include "varnel/VarnelSectorBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint8_t DEFAULT_COLORS[4] = {0, 1, 2, 3};
// Contrast 0 makes pixel value 0, the background, transparent unless the caller sets another
// contrast.
constexpr std::uint8_t DEFAULT_CONTRAST[4] = {0, 5, 5, 5};

// Writes bits most significant first into [begin, limit); writes at or past the
// limit are refused and remembered, the position still advances.
class BitWriter {
public:
    BitWriter(std::uint8_t* at, const std::uint8_t* limit) : m_at(at), m_limit(limit) {}

    void Put(std::uint32_t value, int bits)
    {
        // Only one bits are stored, by OR, so the target memory must be zero beforehand. The
        // position moves on past the limit too, which keeps sizes taken from it true after a
        // refusal.
        for (int i = bits - 1; i >= 0; --i) {
            if (m_at >= m_limit) {
                m_refused = true;
            } else if ((value >> i) & 1) {
                *m_at |= static_cast<std::uint8_t>(0x80 >> m_bit);
            }
            if (++m_bit == 8) {
                m_bit = 0;
                ++m_at;
            }
        }
    }
    void Align()
    {
        // The unused bits of the last byte stay zero; a position already on a byte boundary does
        // not move.
        if (m_bit != 0) {
            m_bit = 0;
            ++m_at;
        }
    }
    std::uint8_t* Position() const { return m_at; }
    bool Refused() const { return m_refused; }

private:
    std::uint8_t* m_at;
    const std::uint8_t* m_limit;
    int m_bit = 0;
    bool m_refused = false;
};

// One run shorter than 256 pixels.
void PutRun(BitWriter& bits, int length, int value)
{
    // The code is the length followed by the two value bits, and its width grows with the length,
    // so the leading zeros tell a reader how wide it is. Length 5 of value 2 gives 5 << 2 | 2 =
    // 22, written as 0x16 in 8 bits. Lengths above 255 would not fit this scheme and must be split
    // by the caller.
    if (length < 4)
        bits.Put(static_cast<std::uint32_t>(length << 2 | value), 4);
    else if (length < 16)
        bits.Put(static_cast<std::uint32_t>(length << 2 | value), 8);
    else if (length < 64)
        bits.Put(static_cast<std::uint32_t>(length << 2 | value), 12);
    else
        bits.Put(static_cast<std::uint32_t>(length << 2 | value), 16);
}

// Codes one row; false when it takes more than the row limit.
bool CodeRow(BitWriter& bits, const std::uint8_t* row, int width)
{
    // Rows start on a byte boundary because the one before ended with Align, so the difference of
    // two positions is the row's size in whole bytes.
    const std::uint8_t* start = bits.Position();
    for (int j = 0; j < width;) {
        const int value = row[j] & 3;
        int length = 1;
        while (j + length < width && (row[j + length] & 3) == value)
            ++length;
        // Only a run that reaches the row's end may use the to-the-end code, which carries no
        // length.
        const bool last = j + length == width;
        if (length >= 256 && last) {
            bits.Put(static_cast<std::uint32_t>(value), 16); // 14 zero bits: to the end of the line
        } else {
            // A run of 600 pixels inside a row becomes 255, 255 and 90. A run of exactly 255
            // leaves no remainder, and the test below keeps a zero length from being written,
            // which would read as the to-the-end code.
            for (int k = 0; k < length / 255; ++k)
                PutRun(bits, 255, value);
            if (length % 255 != 0)
                PutRun(bits, length % 255, value);
        }
        j += length;
    }
    bits.Align();
    return bits.Position() - start <= VarnelSupWriter::MAX_ROW;
}

void Store16(std::uint8_t* at, int value)
{
    // Keeps the low 16 bits; offsets inside a unit fit, as a unit stays below 53220 bytes.
    VarnelStoreBigEndian(at, static_cast<std::uint32_t>(value), 2);
}

// Two seconds give 180000 / 1024 = 175.78, stored as 175. Zero and negative times give no delay.
int Delay(double seconds)
{
    // The product is cut, so a 2.9 s display lasts 2.9 s.
    return seconds > 0 ? static_cast<int>(std::floor(seconds * 90000.0 / 1024.0)) : 0;
}

} // namespace

void VarnelSpuCommand::SetColor(int v0, int v1, int v2, int v3)
{
    m_code = SET_COLOR;
    m_values[0] = v0, m_values[1] = v1, m_values[2] = v2, m_values[3] = v3;
}

void VarnelSpuCommand::SetContrast(int v0, int v1, int v2, int v3)
{
    // SetColor stores the values but also sets its own code, so the contrast code has to be set
    // after it.
    SetColor(v0, v1, v2, v3);
    m_code = SET_CONTR;
}

void VarnelSpuCommand::SetArea(int x0, int y0, int x1, int y1)
{
    m_code = SET_DAREA;
    // Kept as two corner points; Serialize regroups them into a column pair and a row pair.
    m_values[0] = x0, m_values[1] = y0, m_values[2] = x1, m_values[3] = y1;
}

void VarnelSpuCommand::SetFieldOffsets(int top, int bottom)
{
    m_code = SET_DSPXA;
    m_values[0] = top, m_values[1] = bottom;
}

int VarnelSpuCommand::Serialize(std::uint8_t* out) const
{
    int size = 1;
    switch (m_code) {
    case SET_COLOR:
    case SET_CONTR:
        size = 3;
        if (out != nullptr) {
            // Pixel value 3 comes first and 0 last, four bits each: the values 0, 1, 2, 3 are
            // written as 0x32 0x10.
            out[1] = static_cast<std::uint8_t>((m_values[3] & 15) << 4 | (m_values[2] & 15));
            out[2] = static_cast<std::uint8_t>((m_values[1] & 15) << 4 | (m_values[0] & 15));
        }
        break;
    case SET_DAREA:
        size = 7;
        if (out != nullptr) {
            // x0, x1, y0, y1: 12 bits each.
            VarnelStoreBigEndian(out + 1, static_cast<std::uint32_t>((m_values[0] & 0xFFF) << 12 | (m_values[2] & 0xFFF)), 3);
            // Rows 2 to 479 pack into 0x0021DF, stored as 00 21 DF.
            VarnelStoreBigEndian(out + 4, static_cast<std::uint32_t>((m_values[1] & 0xFFF) << 12 | (m_values[3] & 0xFFF)), 3);
        }
        break;
    case SET_DSPXA:
        size = 5;
        if (out != nullptr) {
            Store16(out + 1, m_values[0]);
            Store16(out + 3, m_values[1]);
        }
        break;
    // Start and stop commands are the code byte alone. A command left at NONE would write 0xFF,
    // the same byte that ends a sequence, so a code must be set before serializing.
    default:
        break;
    }
    if (out != nullptr)
        out[0] = static_cast<std::uint8_t>(m_code);
    return size;
}

VarnelSpuSequence::VarnelSpuSequence(double delaySeconds) : m_delay(Delay(delaySeconds)) {}

VarnelSpuSequence::~VarnelSpuSequence()
{
    VarnelNode::DeleteChain(m_commands);
}

VarnelSpuCommand* VarnelSpuSequence::AddCommand()
{
    return VarnelAppend(m_commands, new (std::nothrow) VarnelSpuCommand);
}

int VarnelSpuSequence::SerializeOne(std::uint8_t* out, int offset, int nextOffset) const
{
    if (out != nullptr) {
        Store16(out, m_delay);      // delay
        Store16(out + 2, nextOffset); // offset of the next sequence
    }
    (void)offset;
    // Four bytes are taken by the delay and the next offset. The sizes added here are the same
    // with and without `out`, so a measuring pass predicts the writing pass exactly.
    int size = 4;
    for (const VarnelSpuCommand* c : VarnelChain<VarnelSpuCommand>(m_commands))
        size += c->Serialize(out != nullptr ? out + size : nullptr);
    if (out != nullptr)
        out[size] = 0xFF; // end of the commands
    return size + 1;
}

int VarnelSpuSequence::Serialize(std::uint8_t* out, int baseOffset) const
{
    int total = 0;
    for (const VarnelNode* node = this; node != nullptr; node = node->GetNext()) {
        const auto* sequence = static_cast<const VarnelSpuSequence*>(node);
        // The sequence is measured before it is written because its header holds the offset of the
        // next one. With base offset 100 and sequences of 24 and 6 bytes, the first names 124, the
        // second starts at 124 and names 124 itself, and the total is 30.
        const int size = sequence->SerializeOne(nullptr, 0, 0);
        const int offset = baseOffset + total;
        const int next = node->GetNext() != nullptr ? offset + size : offset;
        if (out != nullptr)
            sequence->SerializeOne(out + total, offset, next);
        total += size;
    }
    return total;
}

VarnelSubpicture* VarnelSubpicture::Create(const std::uint8_t* pixels, bool pal, int width, int height,
                                           std::uint32_t colour0, std::uint32_t colour1, std::uint32_t colour2,
                                           std::uint32_t colour3, int x, int y, double start)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<VarnelSubpicture> sub(new (std::nothrow) VarnelSubpicture);
    if (!sub)
        return nullptr;
    sub->m_pal = pal;
    sub->m_x = x < 0 ? 0 : x;
    sub->m_y = y < 0 ? (pal ? 3 : 2) : y;
    sub->m_start = start;
    // A picture without a time is forced from the start, and SetForced leaves that unchanged.
    sub->m_forced = start < 0;
    sub->m_reference[0] = colour0, sub->m_reference[1] = colour1;
    sub->m_reference[2] = colour2, sub->m_reference[3] = colour3;
    const int w = std::min(width, MAX_WIDTH);
    const int h = std::min(height, pal ? MAX_HEIGHT_PAL : MAX_HEIGHT_NTSC);
    sub->m_pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(w) * static_cast<std::size_t>(h)];
    // The unique_ptr deletes the half-built subpicture on this return.
    if (sub->m_pixels == nullptr)
        return nullptr;
    sub->m_width = w;
    sub->m_height = h;
    // Output row r (top-down) is the source's r-th line from the top; a picture
    // taller than the limit keeps its top lines.
    const std::size_t sourceStride = static_cast<std::size_t>(width) * 4;
    for (int r = 0; r < h; ++r) {
        // The source is stored bottom-up and stepped by its full width, so columns beyond the
        // limit are skipped. For a PAL picture of 600 lines, output row 0 reads source row 599 and
        // row 575 reads row 24; the lowest 24 lines are dropped.
        const std::uint8_t* row = pixels + static_cast<std::size_t>(height - 1 - r) * sourceStride;
        std::uint8_t* out = sub->m_pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
        for (int j = 0; j < w; ++j)
            out[j] = static_cast<std::uint8_t>(sub->NearestColour(row + 4 * j));
    }
    return sub.release();
}

VarnelSubpicture::~VarnelSubpicture()
{
    delete[] m_pixels;
}

int VarnelSubpicture::NearestColour(const std::uint8_t* pixel) const
{
    int best = 0;
    long bestDistance = -1;
    for (int k = 0; k < 4; ++k) {
        // The pixel's first byte is compared with bits 16 to 23 of the reference, its third with
        // the lowest eight.
        const long d0 = static_cast<long>((m_reference[k] >> 16) & 0xFF) - pixel[0];
        const long d1 = static_cast<long>((m_reference[k] >> 8) & 0xFF) - pixel[1];
        const long d2 = static_cast<long>(m_reference[k] & 0xFF) - pixel[2];
        const long distance = d0 * d0 + d1 * d1 + d2 * d2;
        // A negative best distance means nothing has been compared yet; the strict comparison
        // keeps the lower index on a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

int VarnelSubpicture::ReplaceValue(int from, int to)
{
    int changed = 0;
    if (m_pixels == nullptr || from == to || from < 0 || from > 3 || to < 0 || to > 3)
        return 0;
    const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < count; ++i)
        if (m_pixels[i] == from) {
            m_pixels[i] = static_cast<std::uint8_t>(to);
            ++changed;
        }
    return changed;
}

void VarnelSubpicture::SetColors(int c0, int c2, int c3, int c1)
{
    // The arrays are indexed by pixel value while the parameters come as 0, 2, 3, 1, so match them
    // by name and not by position.
    m_colors[0] = static_cast<std::uint8_t>(c0), m_colors[2] = static_cast<std::uint8_t>(c2);
    m_colors[3] = static_cast<std::uint8_t>(c3), m_colors[1] = static_cast<std::uint8_t>(c1);
}

void VarnelSubpicture::GetColors(int* c0, int* c2, int* c3, int* c1, bool useDefaults) const
{
    // Each value is tested on its own, so set and default entries can mix. Without defaults an
    // unset entry reads 255.
    const auto value = [&](int v) { return m_colors[v] == 0xFF && useDefaults ? DEFAULT_COLORS[v] : m_colors[v]; };
    *c0 = value(0), *c2 = value(2), *c3 = value(3), *c1 = value(1);
}

void VarnelSubpicture::SetContrast(int c0, int c2, int c3, int c1)
{
    m_contrast[0] = static_cast<std::uint8_t>(c0), m_contrast[2] = static_cast<std::uint8_t>(c2);
    m_contrast[3] = static_cast<std::uint8_t>(c3), m_contrast[1] = static_cast<std::uint8_t>(c1);
}

void VarnelSubpicture::GetContrast(int* c0, int* c2, int* c3, int* c1, bool useDefaults) const
{
    const auto value = [&](int v) {
        return m_contrast[v] == 0xFF && useDefaults ? DEFAULT_CONTRAST[v] : m_contrast[v];
    };
    *c0 = value(0), *c2 = value(2), *c3 = value(3), *c1 = value(1);
}

double VarnelSubpicture::GetEndTime(bool useDefault) const
{
    // -1.0 is the field's initial value and serves as the unset mark, so setting exactly -1 also
    // counts as unset.
    return m_duration == -1.0 && useDefault ? 2.0 : m_duration;
}

void VarnelSubpicture::SetForced(bool forced)
{
    if (m_start >= 0)
        m_forced = forced;
}

VarnelSupWriter::~VarnelSupWriter()
{
    Close();
}

int VarnelSupWriter::Open(const char* path)
{
    Close();
    m_units = 0;
    m_file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    return m_file != nullptr ? VARNEL_OK : VARNEL_OPEN_FILE_FAILURE;
}

int VarnelSupWriter::Close()
{
    if (m_file == nullptr)
        return VARNEL_OK;
    // fclose writes out buffered data, so a write error may show only here. The pointer is cleared
    // even then, because the stream may not be used after fclose.
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok ? VARNEL_OK : VARNEL_WRITE_FILE_FAILURE;
}

int VarnelSupWriter::WriteSubpicture(const VarnelSubpicture* sub)
{
    if (m_file == nullptr || sub == nullptr)
        return VARNEL_NULL_PTR;
    // Room for the 8-byte time and a whole unit.
    std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[MAX_UNIT + 8]());
    if (!scratch)
        return VARNEL_OUT_OF_MEMORY;
    std::uint8_t* unit = scratch.get();
    const double start = sub->GetStartTime();
    if (start >= 0) {
        // The start in 27 MHz ticks, to the nearest tick: rounded down to a
        // whole 1/27 s it could fall up to 37 ms before the picture it starts
        // on, and a unit that starts on a chapter's first picture would then
        // belong to the chapter before, which a chapter jump never reads.
        const auto ticks = static_cast<std::uint64_t>(std::llround(start * 27000000.0));
        // High half first, making eight big-endian bytes: 1.5 s is 40500000 ticks, stored as 00 00
        // 00 00 02 69 FB 20.
        VarnelStoreBigEndian(unit, static_cast<std::uint32_t>(ticks >> 32), 4);
        VarnelStoreBigEndian(unit + 4, static_cast<std::uint32_t>(ticks), 4);
        // From here `unit` points behind the time, since the offsets and the size inside a unit do
        // not count it. A menu highlight has no time in front.
        unit += 8;
    }
    const std::uint8_t* limit = unit + MAX_UNIT;
    // The first four bytes are left for the unit size and the control sequence offset, both known
    // only later; the pixel data therefore starts at offset 4.
    BitWriter bits(unit + 4, limit);
    int fieldOffset[2] = {};
    // Field 0 takes rows 0, 2, 4 and so on, field 1 rows 1, 3, 5, each stored as one block with
    // its own offset.
    for (int field = 0; field < 2; ++field) {
        fieldOffset[field] = static_cast<int>(bits.Position() - unit);
        for (int r = field; r < sub->GetHeight(); r += 2)
            if (!CodeRow(bits, sub->GetPixels() + static_cast<std::size_t>(r) * static_cast<std::size_t>(sub->GetWidth()),
                         sub->GetWidth()))
                return VARNEL_SUBPIC_ROW_TOO_BIG;
    }
    // One check after both fields is enough, as the writer remembers a refusal and stores nothing
    // past the limit.
    if (bits.Refused())
        return VARNEL_SUBPIC_TOO_BIG;
    std::uint8_t* w = bits.Position();
    Store16(unit + 2, static_cast<int>(w - unit)); // offset of the first control sequence

    std::unique_ptr<VarnelSpuSequence> first(new (std::nothrow) VarnelSpuSequence(0));
    if (!first)
        return VARNEL_OUT_OF_MEMORY;
    int c0, c1, c2, c3;
    // Turns a null command into an exception, so the catch below handles every failed allocation
    // of the control sequences.
    const auto add = [&](VarnelSpuSequence& sequence) {
        VarnelSpuCommand* command = sequence.AddCommand();
        if (command == nullptr)
            throw std::bad_alloc();
        return command;
    };
    try {
        // A highlight starts forced and gets no stop sequence, so it stays on display.
        if (start < 0)
            add(*first)->SetStart(true);
        sub->GetColors(&c0, &c2, &c3, &c1, true);
        add(*first)->SetColor(c0, c1, c2, c3);
        sub->GetContrast(&c0, &c2, &c3, &c1, true);
        add(*first)->SetContrast(c0, c1, c2, c3);
        // The corners are inclusive and kept inside the frame: a 480-line NTSC picture at y 2 ends
        // at min(2 + 478 - 1, 479) = 479.
        const int maxTop = sub->IsPal() ? 573 : 478;
        const int maxBottom = sub->IsPal() ? 575 : 479;
        add(*first)->SetArea(sub->GetX(), sub->GetY(), std::min(sub->GetX() + sub->GetWidth() - 1, 719),
                             std::min(sub->GetY() + std::min(sub->GetHeight(), maxTop) - 1, maxBottom));
        add(*first)->SetFieldOffsets(fieldOffset[0], fieldOffset[1]);
        if (start >= 0) {
            add(*first)->SetStart(sub->IsForced());
            // The delay counts from the unit's start, so the display duration goes in directly.
            // Plain new throws on failure, which the same catch covers.
            auto* stop = new VarnelSpuSequence(sub->GetEndTime(true));
            first->Append(stop);
            add(*stop)->SetStop();
        }
    } catch (const std::bad_alloc&) {
        // `first` owns only the first node through its unique_ptr; the stop sequence is detached
        // and deleted separately.
        if (first->GetNext() != nullptr)
            VarnelNode::DeleteChain(first->DetachNext());
        return VARNEL_OUT_OF_MEMORY;
    }
    const int size = first->Serialize(nullptr, 0);
    int rc = VARNEL_OK;
    // Measured before anything is written, so the control sequences cannot run past the buffer.
    // Reaching the limit exactly is refused as well.
    if (w + size >= limit) {
        rc = VARNEL_SUBPIC_TOO_BIG;
    } else {
        // The base is the offset already stored at `unit + 2`, so the sequences' own offsets count
        // from the unit's start too.
        first->Serialize(w, static_cast<int>(w - unit));
        w += size;
        Store16(unit, static_cast<int>(w - unit)); // unit size
        // Counted from the scratch start, this length includes the 8-byte time that the unit size
        // above leaves out.
        const auto length = static_cast<std::size_t>(w - scratch.get());
        if (std::fwrite(scratch.get(), 1, length, m_file) != length)
            rc = VARNEL_WRITE_FILE_FAILURE;
        else
            ++m_units;
    }
    if (first->GetNext() != nullptr)
        VarnelNode::DeleteChain(first->DetachNext());
    return rc;
}
