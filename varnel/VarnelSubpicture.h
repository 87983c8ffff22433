#pragma once
// DVD subpictures: 2-bit pictures (0 background, 1 pattern, 2 emphasis 1,
// 3 emphasis 2), run-length coded with a display control sequence table, as
// menu highlights (untimed, forced on and never stopped) and subtitles (timed).
// VarnelSupWriter appends them to a subpicture stream file, one unit each; the
// multiplexer takes such files as subpicture streams.

#include "varnel/VarnelNode.h"

#include <cstdint>
#include <cstdio>

/// One command of a display control sequence.
class VarnelSpuCommand : public VarnelNode {
public:
    enum Code {
        FSTA_DSP = 0x00,
        STA_DSP = 0x01,
        STP_DSP = 0x02,
        SET_COLOR = 0x03,
        SET_CONTR = 0x04,
        SET_DAREA = 0x05,
        SET_DSPXA = 0x06,
        NONE = 0xFF,
    };

    void SetStart(bool forced) { m_code = forced ? FSTA_DSP : STA_DSP; }
    void SetStop() { m_code = STP_DSP; }
    /// Palette indices (or contrasts) of the pixel values 0, 1, 2, 3.
    void SetColor(int v0, int v1, int v2, int v3);
    void SetContrast(int v0, int v1, int v2, int v3);
    void SetArea(int x0, int y0, int x1, int y1);
    /// Offsets of the top and bottom field's pixel data from the unit size field.
    void SetFieldOffsets(int top, int bottom);
    /// Writes the code and its parameters to `out` (null: only measures); the size.
    int Serialize(std::uint8_t* out) const;
    int GetCode() const { return m_code; }

private:
    int m_code = NONE;
    int m_values[4] = {};
};

/// A display control sequence: a delay in units of 1024/90000 s and commands.
/// Sequences are chained through the node links.
class VarnelSpuSequence : public VarnelNode {
public:
    /// delay := seconds x 90000 / 1024, the product cut to a whole number.
    explicit VarnelSpuSequence(double delaySeconds);
    ~VarnelSpuSequence() override;

    /// A new command at the end; null when out of memory.
    VarnelSpuCommand* AddCommand();
    int GetDelay() const { return m_delay; }
    /// Writes this sequence and the ones chained after it to `out` (null: only
    /// measures), their offsets counted from `baseOffset`; the total size. The
    /// last sequence names itself as the next one.
    int Serialize(std::uint8_t* out, int baseOffset) const;

private:
    int SerializeOne(std::uint8_t* out, int offset, int nextOffset) const;

    int m_delay;
    VarnelSpuCommand* m_commands = nullptr;
};

class VarnelSubpicture : public VarnelNode {
public:
    static constexpr int MAX_WIDTH = 720;
    static constexpr int MAX_HEIGHT_PAL = 576;
    static constexpr int MAX_HEIGHT_NTSC = 480;

    /// A subpicture from a 32-bit picture of width x height, rows bottom-up,
    /// each pixel mapped to the nearest of the four reference colours (0x00BBGGRR
    /// for pixels stored blue, green, red). The picture is cut to 720 columns and
    /// to 576 (PAL) or 480 lines, keeping its top lines. A negative x becomes 0, a
    /// negative y 3 (PAL) or 2. A negative start: no time (a menu highlight). Null
    /// when out of memory or without pixels.
    static VarnelSubpicture* Create(const std::uint8_t* pixels, bool pal, int width, int height, std::uint32_t colour0,
                                    std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3, int x, int y,
                                    double start);
    ~VarnelSubpicture() override;

    /// Palette indices of the pixel values 0, 2, 3 and 1, in this order; 0xFF leaves one unset.
    void SetColors(int c0, int c2, int c3, int c1);
    /// The same order; with `useDefaults` unset values read 0, 1, 2, 3 (by pixel value).
    void GetColors(int* c0, int* c2, int* c3, int* c1, bool useDefaults) const;
    /// Contrasts, as SetColors; unset values default to 0, 5, 5, 5.
    void SetContrast(int c0, int c2, int c3, int c1);
    void GetContrast(int* c0, int* c2, int* c3, int* c1, bool useDefaults) const;
    void SetEndTime(double seconds) { m_duration = seconds; }
    /// The display duration; 2 s when unset and `useDefault`.
    double GetEndTime(bool useDefault) const;
    /// Only a timed subpicture takes the flag.
    void SetForced(bool forced);

    bool IsPal() const { return m_pal; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::uint8_t* GetPixels() const { return m_pixels; }
    double GetStartTime() const { return m_start; }
    bool IsForced() const { return m_forced; }
    /// 0..3: the reference colour nearest to the pixel's first three bytes; the
    /// lowest index on ties.
    int NearestColour(const std::uint8_t* pixel) const;
    /// Every pixel of value `from` takes value `to` (0..3): the same picture
    /// in fewer colours, which codes in fewer runs. The number of pixels changed.
    int ReplaceValue(int from, int to);

private:
    VarnelSubpicture() = default;

    bool m_pal = false;
    std::uint8_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_x = 0;
    int m_y = 0;
    double m_start = -1.0;
    double m_duration = -1.0;
    std::uint8_t m_colors[4] = {0xFF, 0xFF, 0xFF, 0xFF};   // by pixel value
    std::uint8_t m_contrast[4] = {0xFF, 0xFF, 0xFF, 0xFF}; // by pixel value
    bool m_forced = false;
    std::uint32_t m_reference[4] = {};
};

/// Appends subpicture units to a subpicture stream file.
class VarnelSupWriter {
public:
    /// Largest unit, from its size field; a coded row may take at most 180 bytes.
    static constexpr int MAX_UNIT = 53220;
    static constexpr int MAX_ROW = 180;

    VarnelSupWriter() = default;
    VarnelSupWriter(const VarnelSupWriter&) = delete;
    VarnelSupWriter& operator=(const VarnelSupWriter&) = delete;
    virtual ~VarnelSupWriter();

    /// Closes an open file and creates `path` (UTF-8), replacing one;
    /// VARNEL_OPEN_FILE_FAILURE when it cannot be created.
    int Open(const char* path);
    /// Appends one unit: VARNEL_NULL_PTR without a file or subpicture,
    /// VARNEL_SUBPIC_ROW_TOO_BIG, VARNEL_SUBPIC_TOO_BIG, VARNEL_WRITE_FILE_FAILURE.
    /// A failed unit writes nothing.
    int WriteSubpicture(const VarnelSubpicture* subpicture);
    /// Closes the file; VARNEL_WRITE_FILE_FAILURE when that fails.
    int Close();
    /// The units written since Open.
    int GetUnitCount() const { return m_units; }

private:
    std::FILE* m_file = nullptr;
    int m_units = 0;
};
