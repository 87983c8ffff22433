/*
 * Turns an image-list script into subtitle entries in two stages. Open collects the header's keys
 * and applies them once the column line is reached with the right format; after that each ReadNext
 * call returns the next usable entry, or null at the end of the file. Both take their lines from
 * ReadScriptLine, which picks up palette comments on the way, and both change settings through
 * ApplyKey. Those settings are running state: an entry gets the values in force when its line is
 * read, and Close resets them before another script is opened.
 */
#include "model/import/CImageScriptReader.h"

#include "assets/core/CAssetKinds.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetImage.h"
#include "core/files/CTextFile.h"
#include "core/text/CResString.h"
#include "model/import/ImportSupport.h"
#include "model/tracks/DefaultFrameRate.h"

#include <cmath>

using importsupport::MatchLine;
using importsupport::TextToInt;

namespace {

constexpr int kPaletteColors = CSubtitleReader::kPaletteSize;
// "color" and "contrast" list the slots emphasis 2, emphasis 1, pattern,
// background, in that order.
constexpr int kSlotOrder[CDvdColor::kSlots] = {2, 1, 3, 0};

DWORD ColorOf(int red, int green, int blue)
{
    // Red is the lowest byte: 255, 128, 0 gives 0x000080FF.
    return (static_cast<DWORD>(blue) << 16) | (static_cast<DWORD>(green) << 8) | static_cast<DWORD>(red);
}

// h:m:s:ff from four groups, as seconds plus ff hundredths (ff being frames).
double FrameTime(const CRegExp& expression, int firstGroup)
{
    // The four groups must follow one another in the expression. "00:00:10:12" gives 10.12, which
    // orders times correctly but is not a true number of seconds.
    return importsupport::SecondsOf(expression.GetMatch(firstGroup), expression.GetMatch(firstGroup + 1),
                                    expression.GetMatch(firstGroup + 2)) +
           static_cast<double>(TextToInt(expression.GetMatch(firstGroup + 3))) * 0.01;
}

} // namespace

// In m_entryLine groups 1 to 4 are the start time, 5 the whole end column and 6 the file column;
// m_endTime then splits group 5 by itself, as that column need not hold a time.
CImageScriptReader::CImageScriptReader(LPCTSTR extension, UINT descriptionId, int firstColor)
    : m_strExtension(extension), m_descriptionId(descriptionId), m_firstColor(firstColor),
      m_paletteLine(u"(\\d+)\\b*:\\b*RGB\\(\\b*(\\d+)\\b*,\\b*(\\d+)\\b*,\\b*(\\d+)\\b*\\)"),
      m_keyLine(u"(\\w+)\\b*(\\p*)"), m_columnLine(u"SP_NUMBER\\b+START\\b+END\\b+\\FILE_NAME"),
      m_entryLine(u"\\d+\\b*(\\d+):(\\d+):(\\d+):(\\d+)\\b+(\\p+)\\b+(\\p*)"),
      m_entryWithoutFile(u"^\\d+\\b*\\d+:\\d+:\\d+:\\d+\\b+\\p+$"),
      m_endTime(u"(\\d+):(\\d+):(\\d+):(\\d+)"), m_threeNumbers(u"(\\d+)\\b*(\\d+)\\b*(\\d+)"),
      m_fourNumbers(u"\\(\\b*(\\d+)\\b+(\\d+)\\b+(\\d+)\\b+(\\d+)\\)"), m_dFrameRate(GetDefaultTrackFrameRate())
{
}

CImageScriptReader::~CImageScriptReader()
{
    if (m_pFile)
        m_pFile->Close();
}

CString CImageScriptReader::GetExtension() const
{
    return m_strExtension;
}

CString CImageScriptReader::GetDescription() const
{
    return CResString(m_descriptionId);
}

DWORD CImageScriptReader::GetPalette(DWORD* colors) const
{
    // Only entries the script has defined are written, so the caller's other colours stay as they
    // are. With a null pointer just the mask is returned.
    if (colors) {
        for (int i = 0; i < kPaletteColors; ++i) {
            if (m_paletteMask & (1u << i))
                colors[i] = m_palette[i];
        }
    }
    return m_paletteMask;
}

bool CImageScriptReader::ReadScriptLine(CString& line)
{
    // With no file open this returns false at once, so ReadNext gives null after Close. The line
    // is never empty here, which lets line[0] be read.
    while (m_pFile && m_pFile->ReadNonEmptyLine(line)) {
        if (line[0] != u'#')
            return true;
        if (MatchLine(m_paletteLine, line)) {
            const int number = TextToInt(m_paletteLine.GetMatch(1));
            // The number is used as it stands, without the m_firstColor shift that "color" lines
            // get. "# 3 : RGB(255, 0, 0)" stores 0x0000FF in entry 3 and sets mask bit 8; numbers
            // outside the palette are ignored.
            if (number >= 0 && number < kPaletteColors) {
                m_palette[number] = ColorOf(TextToInt(m_paletteLine.GetMatch(2)), TextToInt(m_paletteLine.GetMatch(3)),
                                            TextToInt(m_paletteLine.GetMatch(4)));
                m_paletteMask |= 1u << number;
            }
        }
    }
    return false;
}

bool CImageScriptReader::Open(LPCTSTR path)
{
    Close();
    // Close does not drop the notes on skipped lines, so they can still be read after it and are
    // cleared here instead.
    ForgetSkipped();
    m_pFile = std::make_unique<CTextFile>(path);
    m_scriptFolder = CPathString(path).GetFolder();
    m_imageFolder = m_scriptFolder;
    CString line;
    while (ReadScriptLine(line)) {
        // Tested before the key pattern, which would take SP_NUMBER for a key.
        if (MatchLine(m_columnLine, line)) {
            auto format = m_keys.find(u"st_format");
            if (format == m_keys.end() || format->second != u"2")
                break;
            m_keys.erase(format);
            // The map hands the keys over in alphabetical order, not the file's. That does no harm
            // as long as no two keys set the same field.
            for (const auto& [key, value] : m_keys)
                ApplyKey(key, value);
            return true;
        }
        if (!MatchLine(m_keyLine, line))
            break;
        CString key = m_keyLine.GetMatch(1);
        // ApplyKey compares with lower-case names; folding also makes a repeated key replace its
        // earlier value.
        key.MakeLower();
        m_keys[key] = m_keyLine.GetMatch(2);
    }
    // Reached on a refused line, a wrong format or a file that ends before its column line.
    Close();
    return false;
}

bool CImageScriptReader::IsFrameOfRate(const CString& frame) const
{
    // 25 frames a second for PAL, 30 for NTSC's 29.97.
    const int frames = static_cast<int>(std::ceil(m_dFrameRate - 0.01));
    // At 25, ceil(24.99) is 25 and frames 0 to 24 pass; at 29.97, ceil(29.96) is 30 and 0 to 29
    // pass. The 0.01 keeps a rate a hair above 25 from rounding up to 26.
    return TextToInt(frame) < frames;
}

bool CImageScriptReader::ReadFourNumbers(const CString& value, int* numbers)
{
    // On false the caller's numbers are untouched.
    if (!MatchLine(m_fourNumbers, value))
        return false;
    for (int i = 0; i < 4; ++i)
        numbers[i] = TextToInt(m_fourNumbers.GetMatch(i + 1));
    return true;
}

void CImageScriptReader::ApplyKey(const CString& key, const CString& value)
{
    // Unknown keys fall through all the branches, and a value that does not match its pattern
    // leaves the setting as it was.
    int numbers[4] = {};
    if (key == u"tv_type") {
        if (value.CompareNoCase(u"PAL") == 0)
            m_dFrameRate = kPalFrameRate;
        else if (value.CompareNoCase(u"NTSC") == 0)
            m_dFrameRate = kNtscFrameRate;
    } else if (key == u"display_start") {
        // Any value other than "forced" switches forcing off again.
        m_nForced = value.CompareNoCase(u"forced") == 0 ? 1 : 0;
    } else if (key == u"directory") {
        // Starts from the script's folder each time, so a second "directory" key replaces the
        // first instead of going below it. An empty value or "." means the script's own folder.
        m_imageFolder = m_scriptFolder;
        if (!value.IsEmpty() && value != u".") {
            // '\' reads as '/'; an absolute folder replaces the script's.
            const CPathString folder(value);
            if (IsAbsolutePath(folder) || m_imageFolder.IsEmpty())
                m_imageFolder = folder;
            else
                m_imageFolder.Append(folder);
        }
    } else if (key == u"color") {
        if (ReadFourNumbers(value, numbers)) {
            for (int i = 0; i < CDvdColor::kSlots; ++i) {
                const int number = numbers[i];
                // Numbers are shifted to count from 0: with m_firstColor 1, "(1 2 3 4)" gives
                // slots 2, 1, 3 and 0 the indexes 0, 1, 2 and 3. A number out of range ends the
                // loop, and slots already set keep their new values.
                if (number < m_firstColor || number > m_firstColor + kPaletteColors - 1)
                    break;
                m_color.SetColorIndex(kSlotOrder[i], static_cast<BYTE>(number - m_firstColor));
                m_bIndexesGiven = true;
            }
        }
    } else if (key == u"contrast") {
        if (ReadFourNumbers(value, numbers)) {
            for (int i = 0; i < CDvdColor::kSlots; ++i) {
                // Stops at the first value out of range, as for "color".
                if (numbers[i] < 0 || numbers[i] > CDvdColor::kMaxIndex)
                    break;
                m_color.SetContrast(kSlotOrder[i], static_cast<BYTE>(numbers[i]));
                m_bContrastsGiven = true;
            }
        }
    } else if (key == u"bg" || key == u"e1" || key == u"e2" || key == u"pa") {
        // The slot numbers must agree with kSlotOrder: 0 background, 1 emphasis 1, 2 emphasis 2, 3
        // pattern.
        const int slot = key == u"bg" ? 0 : key == u"e1" ? 1 : key == u"e2" ? 2 : 3;
        if (MatchLine(m_threeNumbers, value)) {
            m_color.SetRGB(slot, ColorOf(TextToInt(m_threeNumbers.GetMatch(1)), TextToInt(m_threeNumbers.GetMatch(2)),
                                         TextToInt(m_threeNumbers.GetMatch(3))));
            m_bColorsGiven = true;
        }
    } else if (key == u"display_area") {
        // The order is left, top, right, bottom. The size is not checked until an entry is built.
        if (ReadFourNumbers(value, numbers))
            m_displayArea = RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
    }
}

std::unique_ptr<CSubtitleEntry> CImageScriptReader::ReadNext()
{
    CString line;
    while (ReadScriptLine(line)) {
        if (!MatchLine(m_entryLine, line)) {
            // An entry whose file column is missing names neither a picture
            // nor a text: it would be a subtitle that shows nothing.
            if (MatchLine(m_entryWithoutFile, line)) {
                NoteSkipped(m_pFile->GetLineNumber(), CTextListSkip::NO_TEXT);
                continue;
            }
            // The key changes only the entries after it; those already returned hold their own
            // values.
            if (MatchLine(m_keyLine, line)) {
                CString key = m_keyLine.GetMatch(1);
                key.MakeLower();
                ApplyKey(key, m_keyLine.GetMatch(2));
            }
            continue;
        }
        const double start = FrameTime(m_entryLine, 1);
        const CString endColumn = m_entryLine.GetMatch(5);
        const CString fileColumn = m_entryLine.GetMatch(6);
        const bool ended = MatchLine(m_endTime, endColumn);
        // An end column without a time gives -1 and passes both end checks below, so the entry is
        // kept.
        const double end = ended ? FrameTime(m_endTime, 1) : -1.0;
        // A frame number the script's rate does not reach (hundredths of a
        // second written for frames) would move the subtitle; it is left out
        // and named instead. Frames below the rate keep the times in order,
        // so an end at or before the start gives no length.
        const int line = m_pFile->GetLineNumber();
        if (!IsFrameOfRate(m_entryLine.GetMatch(4)) || (ended && !IsFrameOfRate(m_endTime.GetMatch(4)))) {
            NoteSkipped(line, CTextListSkip::FRAME_NUMBER);
            continue;
        }
        if (ended && !(end > start)) {
            NoteSkipped(line);
            continue;
        }

        // A text of spaces that are no blanks (no-break, zero-width,
        // ideographic), format or control characters alone draws nothing,
        // as in the text formats.
        if (ShowsNothing(fileColumn)) {
            NoteSkipped(line, CTextListSkip::NO_TEXT);
            continue;
        }

        auto entry = std::make_unique<CSubtitleEntry>();
        entry->SetTimes(start, end);
        CPathString path(m_imageFolder);
        if (path.IsEmpty())
            path = fileColumn;
        else
            path.Append(fileColumn);
        // The extension alone decides whether the column names a picture or is the text itself.
        if (path.HasExtension(kStillImageExtensions)) {
            // A picture that is not there, or that the manager cannot name,
            // would leave a subtitle that shows nothing: it is left out and
            // named with its line.
            CAssetToken token;
            // MakeToken returns 0 on success and fills the token that SetImage takes below.
            if (!path.FileExists() || GetAssetManager().MakeToken(path, token) != 0) {
                NoteSkipped(line, CTextListSkip::NO_PICTURE);
                continue;
            }
            // Nor would one the imaging kit cannot read (a file of another
            // kind under a picture's name, or a damaged one).
            if (CAssetImage::CheckPicture(path) != 0) {
                NoteSkipped(line, CTextListSkip::BAD_PICTURE);
                continue;
            }
            entry->SetImage(token);
        } else {
            entry->SetText(fileColumn);
        }
        // A group of settings the script never gave is not copied, so the entry keeps its own
        // defaults. Once one slot of a group is given, all its slots are copied.
        for (int slot = 0; slot < CDvdColor::kSlots; ++slot) {
            if (m_bIndexesGiven)
                entry->SetColorIndex(slot, m_color.GetColorIndex(slot));
            if (m_bContrastsGiven)
                entry->SetContrast(slot, m_color.GetContrast(slot));
            if (m_bColorsGiven)
                entry->SetRGB(slot, static_cast<int>(m_color.GetRGB(slot)));
        }
        // An empty or reversed area leaves the entry's own rectangle, so a later "display_area (0
        // 0 0 0)" ends the effect of an earlier one.
        if (m_displayArea.right - m_displayArea.left > 0 && m_displayArea.bottom - m_displayArea.top > 0)
            entry->SetRect(m_displayArea);
        entry->SetForced(m_nForced);
        return entry;
    }
    return nullptr;
}

void CImageScriptReader::Close()
{
    // May run with no file open, as when Open calls it first.
    if (m_pFile) {
        m_pFile->Close();
        m_pFile.reset();
    }
    m_keys.clear();
    m_scriptFolder.Empty();
    m_imageFolder.Empty();
    m_bIndexesGiven = false;
    m_bContrastsGiven = false;
    m_bColorsGiven = false;
    m_nForced = 0;
    m_color = CDvdColor();
    // Clearing the mask is enough: old colours stay in m_palette, but GetPalette passes over
    // entries without their bit.
    m_paletteMask = 0;
    // Asked for again here, so the next script starts from the current default and not from the
    // last "tv_type".
    m_dFrameRate = GetDefaultTrackFrameRate();
    m_displayArea = RECT{0, 0, 0, 0};
}
