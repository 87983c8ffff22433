// Fonts: face names of the system mapped to fonts installed here, and the
// LOGFONT height rule turned into a pixel size.

#include "platform/gdi/GdiObjectPrivate.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace gdi_detail {
namespace {

// Larger requests are measured at this size; it bounds what a font size read
// from a file can make the font engine do.
constexpr int kMaxPixelSize = 8192;
// The cell height a LOGFONT of height 0 gets.
constexpr int kDefaultCellHeight = 16;

QString FaceOf(const LOGFONT& log)
{
    int n = 0;
    while (n < LF_FACESIZE - 1 && log.lfFaceName[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar*>(log.lfFaceName), n);
}

LOGFONT MakeLog(const char16_t* face, LONG height, LONG weight)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWeight = weight;
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i)
        log.lfFaceName[i] = face[i];
    return log;
}

QFont BaseFont(const LOGFONT& log)
{
    QFont font(MapFaceName(FaceOf(log)));
    const int weight = log.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(log.lfWeight, 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(log.lfItalic != 0);
    font.setUnderline(log.lfUnderline != 0);
    font.setStrikeOut(log.lfStrikeOut != 0);
    // Characters advance by their own widths, without pair kerning.
    font.setKerning(false);
    // Hinted glyphs advance by whole pixels, so a text is as wide as the sum
    // of its characters and measured widths match drawn ones.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(IsAntialiased(log)
                              ? QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias)
                              : QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// Em size per pixel of cell height (ascent + descent) of a face and style,
// measured once at a large size where hinting does not matter.
double EmPerCell(const QFont& base)
{
    static std::mutex lock; // guards cache
    static QHash<QString, double> cache;
    const QString key = base.family() + u'/' + QString::number(base.weight()) + (base.italic() ? QStringLiteral("/i") : QStringLiteral("/n"));
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    QFont probe = base;
    probe.setPixelSize(1000);
    const QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
    std::lock_guard<std::mutex> guard(lock);
    cache.insert(key, ratio);
    return ratio;
}

} // namespace

QString MapFaceName(const QString& face)
{
    struct Row {
        const char16_t* face;
        const char16_t* family;
    };
    // The metric-compatible free fonts stand in for the common Windows faces.
    static constexpr Row kRows[] = {
        {u"Arial", u"Liberation Sans"},
        {u"Helvetica", u"Liberation Sans"},
        {u"Courier New", u"Liberation Mono"},
        {u"Courier", u"Liberation Mono"},
        {u"Times New Roman", u"Liberation Serif"},
        {u"Times", u"Liberation Serif"},
        {u"Tahoma", u"DejaVu Sans"},
        {u"MS Sans Serif", u"DejaVu Sans"},
        {u"Microsoft Sans Serif", u"DejaVu Sans"},
        {u"MS Shell Dlg", u"DejaVu Sans"},
        {u"MS Shell Dlg 2", u"DejaVu Sans"},
        {u"Verdana", u"DejaVu Sans"},
        {u"System", u"DejaVu Sans"},
    };
    const QString trimmed = face.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("DejaVu Sans");
    for (const Row& row : kRows)
        if (trimmed.compare(QString::fromUtf16(row.face), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(row.family);
    return trimmed;
}

bool IsAntialiased(const LOGFONT& log)
{
    return log.lfQuality != NONANTIALIASED_QUALITY;
}

namespace {

QFont BuildQFont(const LOGFONT& log)
{
    QFont font = BaseFont(log);
    long long em = 0;
    if (log.lfHeight < 0) {
        em = -static_cast<long long>(log.lfHeight);
    } else {
        const LONG cell = log.lfHeight == 0 ? kDefaultCellHeight : log.lfHeight;
        em = std::llround(cell * EmPerCell(font));
    }
    font.setPixelSize(int(std::clamp<long long>(em, 1, kMaxPixelSize)));
    if (log.lfStretch > 0 && log.lfStretch != 100)
        font.setStretch(int(std::clamp<LONG>(log.lfStretch, 1, 4000)));
    return font;
}

// True when the two ask for the same font: the fields BuildQFont reads.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    if (a.lfHeight != b.lfHeight || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic
        || a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfQuality != b.lfQuality
        || a.lfStretch != b.lfStretch)
        return false;
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (a.lfFaceName[i] != b.lfFaceName[i])
            return false;
        if (a.lfFaceName[i] == 0)
            return true;
    }
    return true;
}

} // namespace

QFont MakeQFont(const LOGFONT& log)
{
    // A context makes its font again after every selection, and text is
    // measured and drawn through fresh contexts (a text box is measured on
    // every keystroke): each thread keeps the last fonts it made, which also
    // keeps the font engine each has found. Per thread, because a font and
    // its engine may not be used by two threads at once.
    struct Kept {
        LOGFONT log;
        QFont font;
    };
    constexpr std::size_t kKept = 32;
    thread_local std::vector<Kept> kept;
    thread_local std::size_t next = 0; // the entry replaced once all are used
    for (const Kept& entry : kept)
        if (SameFont(entry.log, log))
            return entry.font;
    Kept entry{log, BuildQFont(log)};
    if (kept.size() < kKept) {
        kept.push_back(entry);
    } else {
        kept[next] = entry;
        next = (next + 1) % kKept;
    }
    return entry.font;
}

const LOGFONT* StockFontLog(int id)
{
    static const LOGFONT kVar = MakeLog(u"MS Sans Serif", 13, FW_NORMAL);
    static const LOGFONT kGui = MakeLog(u"MS Shell Dlg", -11, FW_NORMAL);
    static const LOGFONT kSystem = MakeLog(u"System", 16, FW_BOLD);
    static const LOGFONT kFixed = MakeLog(u"Courier", 13, FW_NORMAL);
    switch (id) {
    case ANSI_VAR_FONT: return &kVar;
    case DEFAULT_GUI_FONT: return &kGui;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return &kSystem;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return &kFixed;
    default: return nullptr;
    }
}

} // namespace gdi_detail
