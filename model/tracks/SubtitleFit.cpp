#include "model/tracks/SubtitleFit.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdText.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/GdiLetters.h"

#include <string>
#include <vector>

namespace {

constexpr UINT kWordBrokenText = 800;
constexpr UINT kLinesCutText = 801;
constexpr UINT kLeftOutText = 802;
constexpr UINT kNoFontText = 820;
// Enough times to find the subtitles in the track editor; a longer list
// reads no better.
constexpr int kShownTimes = 30;
// Letters named by their code points (the list itself is drawn in a font
// that lacks them too); a few tell which script is missing.
constexpr int kShownLetters = 10;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

/// Measures single lines in the text's font on one device context, as
/// CalcRect measures them: an outlined line with what its letters and outline
/// reach past its box.
class LineMeasure {
public:
    explicit LineMeasure(const CDvdText& text) : m_text(text)
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_oldFont = text.SelectFont(m_dc, m_font, 0, FALSE);
        SIZE size{};
        m_dc.GetTextExtentPoint32(u"X", 1, &size);
        m_height = size.cy;
        const RECT reach = text.GetInkReach(m_dc, text.GetText());
        m_reachDown = reach.top + reach.bottom;
    }
    ~LineMeasure() { m_dc.SelectObject(m_oldFont); }
    LineMeasure(const LineMeasure&) = delete;
    LineMeasure& operator=(const LineMeasure&) = delete;

    int Width(const CString& line) const
    {
        SIZE size{};
        if (!m_dc.GetTextExtentPoint32(line.GetString(), line.GetLength(), &size))
            return 0;
        if (m_text.GetOutlineWidth() <= 0)
            return size.cx;
        const RECT reach = m_text.GetInkReach(m_dc, line);
        return size.cx + reach.left + reach.right;
    }
    int Height() const { return m_height; }
    /// What an outlined text reaches above its first line and below its last.
    int ReachDown() const { return m_reachDown; }

private:
    const CDvdText& m_text;
    mutable CDC m_dc; // measuring an outline selects its pen for a moment
    CFont m_font;
    HGDIOBJ m_oldFont = nullptr;
    int m_height = 0;
    int m_reachDown = 0;
};

/// The text's lines as drawing splits them: at CR LF, a lone CR or a lone
/// LF; a closing break starts no further line.
std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    CString current;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(current);
            current.Empty();
            if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.IsEmpty() || lines.empty())
        lines.push_back(current);
    return lines;
}

/// Adds each letter of letters (UTF-16) not in all yet.
void AddNewLetters(std::u32string& all, const CString& letters)
{
    const std::u16string_view units = letters.View();
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        }
        if (all.find(c) == std::u32string::npos)
            all += c;
    }
}

/// The letters as "U+4F60 U+597D", the first kShownLetters of them.
CString CodePoints(const std::u32string& letters)
{
    CString said;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i == kShownLetters) {
            said += u" ...";
            break;
        }
        CString one;
        one.Format(i == 0 ? u"U+%04X" : u" U+%04X", static_cast<unsigned>(letters[i]));
        said += one;
    }
    return said;
}

/// The line without the blanks that close it.
CString WithoutClosingBlanks(const CString& line)
{
    int length = line.GetLength();
    while (length > 0 && IsBlank(line[length - 1]))
        --length;
    return line.Left(length);
}

/// Breaks one line so that every piece is at most width wide, where Unicode
/// line breaking allows: after the blanks that follow a word (blanks at a
/// break are dropped) and between the letters of scripts written without
/// blanks. A word wider than width is broken where it reaches width. False
/// when not even one letter fits.
bool BreakLine(const CString& line, int width, const LineMeasure& measure, std::vector<CString>& out, UINT& shortfall)
{
    if (measure.Width(line) <= width) {
        out.push_back(line);
        return true;
    }
    std::vector<int> breaks = LineBreakPositions(line);
    breaks.push_back(line.GetLength());
    CString current;
    int from = 0;
    for (const int to : breaks) {
        // A word with the blanks after it, or one letter of Chinese.
        const CString piece = line.Mid(from, to - from);
        from = to;
        if (measure.Width(WithoutClosingBlanks(current + piece)) <= width) {
            current += piece;
            continue;
        }
        current = WithoutClosingBlanks(current);
        if (!current.IsEmpty())
            out.push_back(current);
        CString word = WithoutClosingBlanks(piece);
        const CString blanks = piece.Mid(word.GetLength());
        while (measure.Width(word) > width) {
            // The longest start of the word that fits; widths grow with length.
            int low = 0;
            int high = word.GetLength();
            while (low < high) {
                const int mid = (low + high + 1) / 2;
                if (measure.Width(word.Left(mid)) <= width)
                    low = mid;
                else
                    high = mid - 1;
            }
            // A pair of surrogates stays whole.
            if (low > 0 && low < word.GetLength() && IsLowSurrogate(word[low]))
                --low;
            if (low == 0)
                return false;
            out.push_back(word.Left(low));
            word = word.Mid(low);
            shortfall |= SubtitleFit::FIT_WORD_BROKEN;
        }
        current = word + blanks;
    }
    // Blanks that close the line are kept while they fit, as drawing does.
    out.push_back(measure.Width(current) <= width ? current : WithoutClosingBlanks(current));
    return true;
}

/// The video's length in the track's frames, as the build counts it; -1
/// without a video.
long long VideoFrames(const CDvdTrack& track)
{
    const double fps = track.GetFrameRate();
    const double duration = track.GetVideoDuration();
    return duration > 0.0 && fps > 0.0 ? static_cast<long long>(duration * fps + 0.5) : -1;
}

} // namespace

SIZE TrackDisplaySize(const CDvdTrack* track)
{
    CMpegVideo* video = track ? track->GetVideoInfo() : nullptr;
    const bool pal = video ? video->IsPal() : CDvdTrack::GetIsPalSetting() != 0;
    const bool wide = video ? video->IsWide() : false;
    if (pal)
        return wide ? SIZE{1024, 576} : SIZE{768, 576};
    return wide ? SIZE{854, 480} : SIZE{720, 540};
}

RECT TvSafeRect(const RECT& frame)
{
    const long long percent = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_TVSAFE);
    auto scale = [percent](LONG v) { return static_cast<LONG>(v * percent / 100); };
    return RECT{scale(frame.left), scale(frame.top), scale(frame.right), scale(frame.bottom)};
}

SIZE TrackSafeSize(const CDvdTrack* track)
{
    const SIZE size = TrackDisplaySize(track);
    const RECT safe = TvSafeRect(RECT{-size.cx / 2, size.cy / 2, size.cx / 2, -size.cy / 2});
    return SIZE{safe.right - safe.left, safe.top - safe.bottom};
}

SubtitleFit FitSubtitleText(const CDvdText& text, SIZE area)
{
    SubtitleFit fit;
    fit.text = text.GetText();
    if (fit.text.IsEmpty())
        return fit;
    const LineMeasure measure(text);
    std::vector<CString> lines;
    bool changed = false;
    for (const CString& line : SplitLines(fit.text)) {
        const std::size_t before = lines.size();
        if (!BreakLine(line, static_cast<int>(area.cx), measure, lines, fit.shortfall)) {
            fit.text.Empty();
            fit.shortfall = SubtitleFit::FIT_LEFT_OUT;
            return fit;
        }
        changed = changed || lines.size() != before + 1 || lines.back() != line;
    }
    const long long held = measure.Height() > 0 ? (area.cy - measure.ReachDown()) / measure.Height() : 0;
    if (held < 1) {
        fit.text.Empty();
        fit.shortfall = SubtitleFit::FIT_LEFT_OUT;
        return fit;
    }
    if (static_cast<long long>(lines.size()) > held) {
        lines.resize(static_cast<std::size_t>(held));
        fit.shortfall |= SubtitleFit::FIT_LINES_CUT;
        changed = true;
    }
    if (changed) {
        fit.text.Empty();
        for (std::size_t n = 0; n < lines.size(); ++n)
            fit.text += (n == 0 ? CString() : CString(u"\r\n")) + lines[n];
    }
    return fit;
}

bool IsSubtitleLeftOut(const CDvdTrackSubpic& subtitle)
{
    return subtitle.GetMode() == CDvdTrackSubpic::MODE_TEXT
           && FitSubtitleText(subtitle.GetText(), TrackSafeSize(subtitle.GetTrack())).shortfall
                  == SubtitleFit::FIT_LEFT_OUT;
}

void RemoveLeftOutSubtitles(CDvdTrack& track)
{
    const long long total = VideoFrames(track);
    for (int stream = 0; stream < CDvdTrack::kSubpicStreams; ++stream) {
        CPtrList* list = track.GetSubpicList(stream);
        std::vector<CDvdTrackSubpic*> leftOut;
        for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
            auto* subtitle = static_cast<CDvdTrackSubpic*>(list->GetNext(pos));
            if ((total >= 0 && subtitle->GetStart() >= total) || IsSubtitleLeftOut(*subtitle))
                leftOut.push_back(subtitle);
        }
        for (CDvdTrackSubpic* subtitle : leftOut)
            subtitle->RemoveAndDelete();
    }
}

void SayUnfitSubtitles(const CDvdTrack& track, int stream, const std::function<void(const CString&)>& say)
{
    const CPtrList* list = track.GetSubpicList(stream);
    if (!list || list->IsEmpty())
        return;
    const double fps = track.GetFrameRate();
    // Subtitles after the video's end are left out and named already.
    const long long total = VideoFrames(track);
    const SIZE area = TrackSafeSize(&track);
    // Letters no font holds: a flag of its own beside the fit's.
    constexpr UINT kNoFont = 0x100;
    struct Kind {
        UINT flag;
        UINT format;
        int count = 0;
        CString times;
    };
    Kind kinds[] = {{SubtitleFit::FIT_LEFT_OUT, kLeftOutText, 0, CString()},
                    {SubtitleFit::FIT_WORD_BROKEN, kWordBrokenText, 0, CString()},
                    {SubtitleFit::FIT_LINES_CUT, kLinesCutText, 0, CString()},
                    {kNoFont, kNoFontText, 0, CString()}};
    std::u32string missing; // the letters without a font, each once
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        const auto* subtitle = static_cast<const CDvdTrackSubpic*>(list->GetNext(pos));
        if (subtitle->GetMode() != CDvdTrackSubpic::MODE_TEXT || (total >= 0 && subtitle->GetStart() >= total))
            continue;
        const SubtitleFit fit = FitSubtitleText(subtitle->GetText(), area);
        UINT shortfall = fit.shortfall;
        // Only what is drawn counts: the lines cut off are named already.
        const CString letters = LettersWithoutFont(fit.text);
        if (!letters.IsEmpty()) {
            shortfall |= kNoFont;
            AddNewLetters(missing, letters);
        }
        for (Kind& kind : kinds) {
            if (!(shortfall & kind.flag))
                continue;
            if (kind.count < kShownTimes) {
                CString at;
                at.Format(kind.count == 0 ? u"%.2f" : u", %.2f", fps > 0.0 ? subtitle->GetStart() / fps : 0.0);
                kind.times += at;
            } else if (kind.count == kShownTimes) {
                kind.times += u", ...";
            }
            ++kind.count;
        }
    }
    for (const Kind& kind : kinds) {
        if (kind.count == 0)
            continue;
        CString line;
        if (kind.flag == kNoFont)
            line.Format(CResString(kind.format), track.GetName(), stream + 1, CodePoints(missing).GetString(),
                        kind.count, kind.times.GetString());
        else
            line.Format(CResString(kind.format), track.GetName(), stream + 1, kind.count, kind.times.GetString());
        say(line);
    }
}
