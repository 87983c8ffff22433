#pragma once
// Image-list scripts (".sst" and ".son"): a header of keys ("st_format 2",
// "tv_type PAL", "directory", "color (..)", "contrast (..)", "bg r g b",
// "display_area (..)", ...) ended by the column line
// "SP_NUMBER START END FILE_NAME", then one entry a line:
// "1 00:00:10:12 00:00:12:00 pic1.bmp". Times are h:m:s:ff, ff frames at the
// script's rate, given as seconds plus ff/100. The file column names an
// image below the image folder, or is the entry's text. Comment lines
// ("#") may define palette entries: "# 3 : RGB(255, 0, 0)". Keys between
// entries take effect at once. The two variants differ in how "color"
// numbers its palette entries: 1 to 16 ("sst") or 0 to 15 ("son").

#include "core/files/CPathString.h"
#include "core/regexp/CRegExp.h"
#include "model/import/CSubtitleReader.h"
#include "model/menus/CDvdColor.h"

#include <map>

class CImageScriptReader : public CSubtitleReader {
public:
    /// extension "sst" or "son", the description's text id, and the colour
    /// numbers of "color" lines: firstColor to firstColor + 15.
    CImageScriptReader(LPCTSTR extension, UINT descriptionId, int firstColor);
    ~CImageScriptReader() override;

    CString GetExtension() const override;
    CString GetDescription() const override;
    int GetTimeKind() const override { return TIME_SECONDS_FRAMES; }
    DWORD GetPalette(DWORD* colors) const override;
    /// The "tv_type" rate, else the tracks' default rate.
    double GetFrameRate() const override { return m_dFrameRate; }
    /// Reads the header up to the column line; the file is refused without
    /// "st_format" of exactly "2", and at any line that is neither a key
    /// nor the column line.
    bool Open(LPCTSTR path) override;
    /// Lines that are neither an entry nor a key are passed over. An entry
    /// whose time counts a frame number the rate does not reach, or whose
    /// end is not after its start, is left out and noted (GetSkipped).
    std::unique_ptr<CSubtitleEntry> ReadNext() override;
    void Close() override;

private:
    /// The next non-empty line that is no comment; a comment may set a
    /// palette entry on the way.
    bool ReadScriptLine(CString& line);
    void ApplyKey(const CString& key, const CString& value);
    /// True when the frame field of a time is below the frames a second of
    /// the script's rate.
    bool IsFrameOfRate(const CString& frame) const;
    /// The four numbers of a "(a b c d)" value into numbers;
    /// false when the value is not of that form.
    bool ReadFourNumbers(const CString& value, int* numbers);

    const CString m_strExtension;
    const UINT m_descriptionId;
    const int m_firstColor;

    CRegExp m_paletteLine;
    CRegExp m_keyLine;
    CRegExp m_columnLine;
    CRegExp m_entryLine;
    CRegExp m_entryWithoutFile; // number, start and end column, and nothing after them
    CRegExp m_endTime;
    CRegExp m_threeNumbers;
    CRegExp m_fourNumbers;

    std::unique_ptr<CTextFile> m_pFile;
    std::map<CString, CString> m_keys; // key (lower case) -> value, until the column line
    double m_dFrameRate;
    CPathString m_scriptFolder;
    CPathString m_imageFolder;
    CDvdColor m_color;
    bool m_bIndexesGiven = false;
    bool m_bContrastsGiven = false;
    bool m_bColorsGiven = false;
    RECT m_displayArea = {0, 0, 0, 0};
    int m_nForced = 0;
    DWORD m_palette[kPaletteSize] = {};
    DWORD m_paletteMask = 0;
};
