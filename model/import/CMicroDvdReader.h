#pragma once
// Frame-numbered subtitles (".sub"): one line per subtitle,
// "{start}{end}text", frames counted at the file's rate, "|" separating the
// lines of the text. A first line whose two frames are equal may state the
// rate as its text ("{1}{1}25"). The control codes that open a line ({y:i}
// for the line, {Y:i} for the subtitle, font, size, colour, position and
// character set) are taken out of the text; a subtitle whose every line is
// in an emphasis carries it in its style.

#include "core/regexp/CRegExp.h"
#include "model/import/CSubtitleReader.h"

class CMicroDvdReader : public CSubtitleReader {
public:
    CMicroDvdReader();
    ~CMicroDvdReader() override;

    CString GetExtension() const override; // "sub"
    CString GetDescription() const override; // text 528
    int GetTimeKind() const override { return TIME_FRAMES; }
    DWORD GetPalette(DWORD*) const override { return 0; }
    /// The rate the file states, else 0.0.
    double GetFrameRate() const override { return m_dFrameRate; }
    /// Accepts a file whose first non-empty line is a subtitle line.
    bool Open(LPCTSTR path) override;
    /// Lines that are no subtitle line, and those whose start is not before
    /// their end (the rate line among them), are passed over; the latter but
    /// the rate line are noted (GetSkipped).
    std::unique_ptr<CSubtitleEntry> ReadNext() override;
    void Close() override;

private:
    std::unique_ptr<CTextFile> m_pFile;
    CRegExp m_line;
    double m_dFrameRate = 0.0;
    int m_rateLine = 0;  // the first line's number when its two frames are equal (a rate line)
};
