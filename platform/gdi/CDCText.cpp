// Device context: text layout, drawing and measuring.

#include "platform/gdi/CDC.h"

#include "platform/gdi/CDCPrivate.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace gdi_detail;

namespace {

constexpr int kTabColumns = 8;

struct TextLine {
    QString text;
    int width = 0;
    int mnemonic = -1; // index of the character a '&' prefix underlines
};

QString FromUnits(LPCTSTR text, int count)
{
    if (!text)
        return QString();
    if (count < 0) {
        count = 0;
        while (text[count])
            ++count;
    }
    return QString(reinterpret_cast<const QChar*>(text), count);
}

// The fields of a font's description that make its glyphs (those the font
// is built from), as the start of a cache key.
std::u16string FontKey(const LOGFONT& log)
{
    std::u16string key;
    const auto put = [&key](long value) {
        key.push_back(char16_t(std::uint32_t(value) & 0xFFFF));
        key.push_back(char16_t(std::uint32_t(value) >> 16));
    };
    put(log.lfHeight);
    put(log.lfWeight);
    put(log.lfItalic);
    put(log.lfUnderline);
    put(log.lfStrikeOut);
    put(log.lfQuality);
    put(log.lfStretch);
    for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i)
        key.push_back(char16_t(log.lfFaceName[i]));
    key.push_back(u'\0');
    return key;
}

// Shaping a line costs far more than anything else a short label needs, and
// the same labels are measured and drawn paint after paint: each thread keeps
// the widths it measured and the coverage of the lines it drew, per font and
// text (the glyphs of a line drawn at another whole-pixel place are the same
// pixels moved). Kept only while the row paths are on; emptied when full.
// The coverage is kept at one byte a pixel (its alpha), so 4 MB hold the four
// million pixels of coverage that 16 MB held at four bytes a pixel.
constexpr std::size_t kMaxTextWidths = 8192;
constexpr long long kMaxTextMaskPixels = 1 << 16;
constexpr std::size_t kMaxTextMasks = 2048;
constexpr long long kMaxTextMaskBytes = 4 << 20;

struct TextCache {
    std::unordered_map<std::u16string, int> widths;
    std::unordered_map<std::u16string, QImage> masks;
    long long maskBytes = 0;
};

TextCache& KeptText()
{
    thread_local TextCache cache;
    return cache;
}

// Widths of texts in one font, from the cache where it can.
class Measure {
public:
    Measure(const QFontMetrics& metrics, const LOGFONT& log) : m_metrics(metrics)
    {
        if (FastPaths())
            m_key = FontKey(log);
    }
    int operator()(const QString& text) const
    {
        if (m_key.empty())
            return m_metrics.horizontalAdvance(text);
        std::u16string key = m_key;
        key.append(reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size()));
        TextCache& cache = KeptText();
        if (const auto found = cache.widths.find(key); found != cache.widths.end())
            return found->second;
        if (cache.widths.size() >= kMaxTextWidths)
            cache.widths.clear();
        const int width = m_metrics.horizontalAdvance(text);
        cache.widths.emplace(std::move(key), width);
        return width;
    }
    const QFontMetrics& Metrics() const { return m_metrics; }

private:
    const QFontMetrics& m_metrics;
    std::u16string m_key;
};

// "&x" underlines x and "&&" gives one '&'.
QString StripPrefixes(const QString& text, int* mnemonic)
{
    QString out;
    out.reserve(text.size());
    *mnemonic = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                *mnemonic = int(out.size());
        } else if (text[i] == u'&') {
            continue;
        }
        out += text[i];
    }
    return out;
}

QString ExpandTabs(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\t') {
            do
                out += u' ';
            while (out.size() % kTabColumns != 0);
        } else {
            out += c;
        }
    }
    return out;
}

QStringList SplitParagraphs(const QString& text, bool singleLine)
{
    if (singleLine) {
        QString joined = text;
        joined.remove(u'\r');
        joined.remove(u'\n');
        return {joined};
    }
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    // A closing line break starts no further line.
    if (!current.isEmpty() || lines.isEmpty())
        lines << current;
    return lines;
}

// Greedy breaking at spaces; a word wider than the box keeps its own line.
QStringList WrapWords(const QString& paragraph, int maxWidth, const Measure& measure)
{
    // Characters advance by whole pixels without kerning, so widths add up
    // and each word is measured once.
    QStringList out;
    QString line;
    int lineWidth = 0;
    const int space = measure.Metrics().horizontalAdvance(u' ');
    qsizetype i = 0;
    while (i < paragraph.size()) {
        qsizetype end = i;
        while (end < paragraph.size() && paragraph[end] != u' ')
            ++end;
        const QString word = paragraph.mid(i, end - i);
        const int wordWidth = measure(word);
        qsizetype next = end;
        while (next < paragraph.size() && paragraph[next] == u' ')
            ++next;
        if (!line.isEmpty() && lineWidth + space + wordWidth > maxWidth) {
            out << line;
            line = word;
            lineWidth = wordWidth;
        } else {
            lineWidth += (line.isEmpty() ? 0 : space) + wordWidth;
            line = line.isEmpty() ? word : line + u' ' + word;
        }
        i = next;
    }
    out << line;
    return out;
}

QString Elide(const QString& text, int maxWidth, const Measure& measure)
{
    const QString dots = QStringLiteral("...");
    if (measure(text) <= maxWidth)
        return text;
    // The longest start that fits with the dots; widths grow with length.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (measure(text.left(mid) + dots) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low) + dots;
}

std::vector<TextLine> LayOut(const QString& text, UINT format, int boxWidth, const Measure& measure)
{
    const bool single = format & DT_SINGLELINE;
    QString source = format & DT_EXPANDTABS ? ExpandTabs(text) : text;
    std::vector<TextLine> lines;
    for (const QString& paragraph : SplitParagraphs(source, single)) {
        int mnemonic = -1;
        const QString plain = format & DT_NOPREFIX ? paragraph : StripPrefixes(paragraph, &mnemonic);
        const QStringList pieces =
            (format & DT_WORDBREAK) && !single ? WrapWords(plain, boxWidth, measure) : QStringList{plain};
        for (const QString& piece : pieces) {
            TextLine line;
            line.text = format & DT_END_ELLIPSIS ? Elide(piece, boxWidth, measure) : piece;
            line.width = measure(line.text);
            if (pieces.size() == 1 && line.text == plain)
                line.mnemonic = mnemonic;
            lines.push_back(line);
        }
    }
    return lines;
}

// The outlines of a line's glyphs with the baseline's left end at baseline,
// each glyph where drawing the line puts it: hinted whole-pixel advances, so
// the path is as wide as the line measures. (Laying a path out on the font's
// design advances, as a painter path's own text does, makes a long line of
// small letters several pixels wider than its measure.) Underline and
// strike-out lines go in as rectangles, as drawing adds them.
QPainterPath LinePath(const QFont& font, const QString& text, QPointF baseline)
{
    QPainterPath path;
    if (text.isEmpty())
        return path;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    layout.endLayout();
    if (!row.isValid())
        return path;
    // Glyph positions are given from the layout's top: the row's baseline is at its ascent.
    const QPointF shift(baseline.x(), baseline.y() - row.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i] + shift));
    }
    const QFontMetricsF metrics(font);
    const qreal width = row.naturalTextWidth();
    const qreal thickness = std::max<qreal>(1.0, metrics.lineWidth());
    if (font.underline())
        path.addRect(QRectF(baseline.x(), baseline.y() + metrics.underlinePos(), width, thickness));
    if (font.strikeOut())
        path.addRect(QRectF(baseline.x(), baseline.y() - metrics.strikeOutPos(), width, thickness));
    return path;
}

} // namespace

namespace gdi_detail {

// Draws one line whose cell's top-left corner is at device point origin,
// or records it into the path.
void DrawTextLine(DcImpl& d, const TextLine& line, QPoint origin, const QRect* clip)
{
    const QFont& font = d.Font();
    const QFontMetrics metrics(font);
    const int height = metrics.ascent() + metrics.descent();
    const LOGFONT& log = d.FontLog();
    QTransform turn;
    if (log.lfEscapement % 3600 != 0) {
        turn.translate(origin.x(), origin.y());
        // Escapement turns counter-clockwise on screen, where y grows downwards.
        turn.rotate(-log.lfEscapement / 10.0);
        turn.translate(-origin.x(), -origin.y());
    }
    const QPointF baseline(origin.x(), origin.y() + metrics.ascent());
    if (d.inPath) {
        d.path.addPath(turn.map(LinePath(font, line.text, baseline)));
        d.pathSmooth = d.pathSmooth || IsAntialiased(log);
        return;
    }
    const QRect cell(origin.x(), origin.y(), line.width, height);
    if (d.state.bkMode == OPAQUE && line.width > 0) {
        const std::uint32_t bk = ToPixel(d.state.bkColor);
        const QPolygon area = turn.map(QPolygon(cell));
        d.Cover(
            area.boundingRect().adjusted(-1, -1, 1, 1), false,
            [&](QPainter& painter) { painter.fillRect(cell, Qt::white); }, [bk](int, int) { return bk; }, false);
    }
    QRect box = turn.mapRect(cell.adjusted(-height, -height, height, height));
    if (clip)
        box = box.intersected(*clip);
    const std::uint32_t color = ToPixel(d.state.textColor);
    const auto colorAt = [color](int, int) { return color; };
    const bool smooth = IsAntialiased(log);
    // The line in white with its cell's top-left corner at `at`.
    const auto ink = [&](QPainter& painter, QPoint at) {
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QPointF base(at.x(), at.y() + metrics.ascent());
        painter.drawText(base, line.text);
        if (line.mnemonic >= 0 && line.mnemonic < line.text.size()) {
            const int x = at.x() + metrics.horizontalAdvance(line.text.left(line.mnemonic));
            const int w = metrics.horizontalAdvance(line.text.mid(line.mnemonic, 1));
            painter.fillRect(QRect(x, int(base.y()) + 1, w, 1), Qt::white);
        }
    };
    // Around the cell at the origin: the box the coverage is kept for.
    const QRect around = QRect(0, 0, std::max(line.width, 0), height).adjusted(-height, -height, height, height);
    if (FastPaths() && turn.isIdentity()
        && static_cast<long long>(around.width()) * around.height() <= kMaxTextMaskPixels) {
        const QRegion region = d.DrawableRegion().intersected(box);
        if (region.isEmpty())
            return;
        std::u16string key = FontKey(log);
        key.push_back(char16_t(line.mnemonic + 1));
        key.append(reinterpret_cast<const char16_t*>(line.text.constData()), std::size_t(line.text.size()));
        TextCache& cache = KeptText();
        auto found = cache.masks.find(key);
        if (found == cache.masks.end()) {
            if (cache.masks.size() >= kMaxTextMasks || cache.maskBytes >= kMaxTextMaskBytes) {
                cache.masks.clear();
                cache.maskBytes = 0;
            }
            QImage mask = DcImpl::KeptMask(
                DcImpl::RenderMask(around, smooth, [&](QPainter& painter) { ink(painter, QPoint(0, 0)); }));
            cache.maskBytes += mask.sizeInBytes();
            found = cache.masks.emplace(std::move(key), std::move(mask)).first;
        }
        d.ApplyMask(region, around.translated(origin), found->second, colorAt, false);
        return;
    }
    d.Cover(
        box, smooth,
        [&](QPainter& painter) {
            painter.setTransform(turn, true);
            ink(painter, origin);
        },
        colorAt, false);
}

} // namespace gdi_detail

int CDC::DrawText(LPCTSTR text, int count, RECT* rect, UINT format)
{
    DcImpl& d = *m_impl;
    if (!m_hDC || !rect || !FontsAvailable())
        return 0;
    const QString source = FromUnits(text, count);
    const QFontMetrics metrics(d.Font());
    const int lineHeight = metrics.ascent() + metrics.descent();
    const int boxWidth = DcImpl::Clamp(static_cast<long long>(rect->right) - rect->left);
    if (source.isEmpty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top + ((format & DT_SINGLELINE) ? lineHeight : 0);
        }
        return lineHeight;
    }
    const std::vector<TextLine> lines = LayOut(source, format, boxWidth, Measure(metrics, d.FontLog()));
    int widest = 0;
    for (const TextLine& line : lines)
        widest = std::max(widest, line.width);
    // Heights and positions are summed wide; results are held to what fits.
    const int total = DcImpl::Clamp(static_cast<long long>(lineHeight) * static_cast<long long>(lines.size()));
    if (format & DT_CALCRECT) {
        rect->right = DcImpl::Clamp(static_cast<long long>(rect->left) + widest);
        rect->bottom = DcImpl::Clamp(static_cast<long long>(rect->top) + total);
        return total;
    }
    long long top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = (static_cast<long long>(rect->top) + rect->bottom - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = static_cast<long long>(rect->bottom) - lineHeight;
    }
    const QRect clipRect = d.DeviceRect(rect->left, rect->top, std::max(rect->left, rect->right),
                                        std::max(rect->top, rect->bottom));
    const QRect* clip = format & DT_NOCLIP ? nullptr : &clipRect;
    long long y = top;
    for (const TextLine& line : lines) {
        long long x = rect->left;
        if (format & DT_CENTER)
            x = (static_cast<long long>(rect->left) + rect->right - line.width) / 2;
        else if (format & DT_RIGHT)
            x = static_cast<long long>(rect->right) - line.width;
        DrawTextLine(d, line, d.ToDevice(x, y), clip);
        y += lineHeight;
    }
    return (format & DT_SINGLELINE) ? DcImpl::Clamp(top - rect->top + lineHeight) : total;
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    DcImpl& d = *m_impl;
    if (!m_hDC || !FontsAvailable() || count < 0)
        return FALSE;
    TextLine line;
    line.text = FromUnits(text, count);
    const QFontMetrics metrics(d.Font());
    line.width = Measure(metrics, d.FontLog())(line.text);
    DrawTextLine(d, line, d.ToDevice(x, y), nullptr);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

SIZE CDC::GetTextExtent(LPCTSTR text, int count) const
{
    SIZE size;
    GetTextExtentPoint32(text, count, &size);
    return size;
}

SIZE CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextExtentPoint32(LPCTSTR text, int count, SIZE* size) const
{
    if (!size || !m_hDC || !FontsAvailable() || count < 0 || (count > 0 && !text))
        return FALSE;
    const QFontMetrics metrics(m_impl->Font());
    size->cx = Measure(metrics, m_impl->FontLog())(FromUnits(text, count));
    size->cy = metrics.ascent() + metrics.descent();
    return TRUE;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm || !m_hDC || !FontsAvailable())
        return FALSE;
    const QFont& font = m_impl->Font();
    const QFontMetrics metrics(font);
    const LOGFONT& log = m_impl->FontLog();
    *tm = TEXTMETRIC();
    tm->tmAscent = metrics.ascent();
    tm->tmDescent = metrics.descent();
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = std::max(0, tm->tmHeight - font.pixelSize());
    tm->tmExternalLeading = std::max(0, metrics.leading());
    tm->tmAveCharWidth = metrics.averageCharWidth();
    tm->tmMaxCharWidth = metrics.maxWidth();
    tm->tmWeight = log.lfWeight <= 0 ? FW_NORMAL : log.lfWeight;
    tm->tmItalic = log.lfItalic ? 1 : 0;
    tm->tmUnderlined = log.lfUnderline ? 1 : 0;
    tm->tmStruckOut = log.lfStrikeOut ? 1 : 0;
    tm->tmCharSet = log.lfCharSet;
    return TRUE;
}

int DrawText(HDC dc, LPCTSTR text, int count, RECT* rect, UINT format)
{
    return dc ? dc->DrawText(text, count, rect, format) : 0;
}

BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, SIZE* size)
{
    return dc ? dc->GetTextExtentPoint32(text, count, size) : FALSE;
}
