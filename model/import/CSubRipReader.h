#pragma once
// SubRip subtitles (".srt"): a counter line, a time line
// "00:00:01,500 --> 00:00:04,000", then text lines up to an empty line.
// Times are seconds; the digits after the comma are a decimal fraction.
// The text loses the markup such files carry (<i>, <b>, <u>, <font ...> and
// their closers in any case, brace overrides such as {\an8}); an entry held
// wholly by one emphasis tag carries that emphasis in its style, and the first
// {\an1} to {\an9} its alignment.

#include "core/regexp/CRegExp.h"
#include "model/import/CSubtitleReader.h"

class CSubRipReader : public CSubtitleReader {
public:
    CSubRipReader();
    ~CSubRipReader() override;

    CString GetExtension() const override; // "srt"
    CString GetDescription() const override; // text 527
    int GetTimeKind() const override { return TIME_SECONDS; }
    DWORD GetPalette(DWORD*) const override { return 0; }
    double GetFrameRate() const override { return 0.0; }
    /// Accepts a file whose first non-empty line is a counter and whose next
    /// one is a time line.
    bool Open(LPCTSTR path) override;
    /// The next counter line followed by a time line starts an entry; other
    /// lines are passed over, and an entry whose end is not after its start
    /// is skipped. Lines that held only markup are left out of the text.
    std::unique_ptr<CSubtitleEntry> ReadNext() override;
    void Close() override;

private:
    std::unique_ptr<CTextFile> m_pFile;
    CRegExp m_counter;
    CRegExp m_times;
};
