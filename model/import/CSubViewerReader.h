#pragma once
// SubViewer subtitles (".sub"): a header of tags ("[COLF]&HFFFFFF,[STYLE]no,
// [SIZE]24,[FONT]Arial", several to a line), then entries of a time line
// "00:00:01.50,00:00:03.20" and text lines up to an empty line, "[br]"
// breaking a line. The header's font, size and style become each entry's
// text style; its colour becomes palette entry 0, in which every entry's
// pattern is drawn.

#include "core/regexp/CRegExp.h"
#include "model/import/CSubtitleReader.h"

#include <map>

class CSubViewerReader : public CSubtitleReader {
public:
    CSubViewerReader();
    ~CSubViewerReader() override;

    CString GetExtension() const override; // "sub"
    CString GetDescription() const override; // text 529
    int GetTimeKind() const override { return TIME_SECONDS; }
    /// Entry 0 (mask 1) when the file gave a colour.
    DWORD GetPalette(DWORD* colors) const override;
    double GetFrameRate() const override { return 0.0; }
    /// Reads the header: lines of tags up to the first time line. A line
    /// that is neither refuses the file, as does a file without a time line.
    bool Open(LPCTSTR path) override;
    /// Lines that are no time line are passed over.
    std::unique_ptr<CSubtitleEntry> ReadNext() override;
    void Close() override;

private:
    void ApplyTags(const std::map<CString, CString>& tags);

    std::unique_ptr<CTextFile> m_pFile;
    CRegExp m_tag;
    CRegExp m_times;
    CString m_strFace;
    int m_nSize = -1;
    int m_nStyle = -1;
    int m_nColor = -1; // COLORREF-style value 0 to 0xFFFFFF
    CString m_strSavedLine; // the first time line, read by Open
    bool m_bHaveSavedLine = false;
};
