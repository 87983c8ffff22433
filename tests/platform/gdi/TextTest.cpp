/*
 * Checks a GDI-style text layer by measuring strings and by looking at the pixels that drawing
 * leaves behind. Tests typically build a canvas with one font selected, red text and a transparent
 * background mode, then compare font metrics and text extents with the bounding box or count of
 * pixels of one exact colour. Expected positions come from the same context's measurements rather
 * than fixed numbers, so measuring and drawing must agree with each other. Later tests record text
 * into a path before filling and stroking it, and compare fonts and pictures made on separate
 * threads.
 */
#include "tests/platform/gdi/GdiTestCanvas.h"

#include "platform/gdi/GdiObjectPrivate.h"

#include <QImage>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Smoothing is off by default because the pixel checks look for exact colours: an unsmoothed
// letter is pure text colour, while a smoothed one also has mixed edge pixels. Tests that want
// smoothing pass ANTIALIASED_QUALITY themselves.
LOGFONT Log(const char16_t* face, LONG height, BYTE quality = NONANTIALIASED_QUALITY, LONG weight = FW_NORMAL)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfQuality = quality;
    // LF_FACESIZE counts the terminator, so the copy stops one short of it and cuts longer names.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = face[i];
    return log;
}

// Selects the font in its constructor, so measuring and drawing through dc use it from the start.
// Tests that only measure pass a tiny 4 by 4 canvas, since extents and metrics don't depend on the
// bitmap's size.
struct TextCanvas : GdiTestCanvas {
    TextCanvas(int width, int height, const LOGFONT& log) : GdiTestCanvas(width, height)
    {
        EXPECT_TRUE(font.CreateFontIndirect(&log));
        dc.SelectObject(&font);
        dc.SetTextColor(kRed);
        // With a transparent mode, drawing leaves the pixels between the letters alone, so BoxOf
        // and Count on the text colour see letters only. The test of opaque backgrounds switches
        // this back.
        dc.SetBkMode(TRANSPARENT);
    }
    int Width(const char16_t* text) { return dc.GetTextExtent(CString(text)).cx; }
    TEXTMETRIC Metrics()
    {
        TEXTMETRIC tm;
        EXPECT_TRUE(dc.GetTextMetrics(&tm));
        return tm;
    }
    // Pixels that are neither background nor the text colour.
    int Blended() const
    {
        int n = 0;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                n += At(x, y) != kWhite && At(x, y) != kRed;
        return n;
    }
    CFont font;
};

} // namespace

// Measures the same sample with the requested face and with the face it should resolve to; equal
// widths and heights stand for the same font. The sample mixes capitals, small letters, digits and
// punctuation so that a different font is unlikely to match by chance. The result depends on the
// named families being installed.
TEST(GdiText, FacesMapToTheInstalledCompatibleFonts)
{
    struct Row {
        const char16_t* face;
        const char16_t* family;
    };
    const Row rows[] = {
        {u"Arial", u"Liberation Sans"},
        {u"Times New Roman", u"Liberation Serif"},
        {u"Courier New", u"Liberation Mono"},
        {u"Tahoma", u"DejaVu Sans"},
        {u"MS Sans Serif", u"DejaVu Sans"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.face).toStdString());
        TextCanvas asked(4, 4, Log(row.face, 24));
        TextCanvas installed(4, 4, Log(row.family, 24));
        const char16_t* sample = u"Quick brown fox, 0123";
        EXPECT_EQ(asked.Width(sample), installed.Width(sample));
        EXPECT_EQ(asked.Metrics().tmHeight, installed.Metrics().tmHeight);
    }
    TextCanvas mono(4, 4, Log(u"Courier New", 20));
    // In a fixed-pitch font the narrowest and widest letters advance equally. This catches a
    // proportional replacement, which the comparison above would miss if both names fell back to
    // the same font.
    EXPECT_EQ(mono.Width(u"iii"), mono.Width(u"WWW"));
}

// The sign of lfHeight selects what it measures: a positive value is ascent plus descent, a
// negative one is the character height without internal leading. A cell height may miss its
// request by one pixel because a font is scaled to fit it.
TEST(GdiText, PositiveHeightIsTheCellAndNegativeTheCharacterHeight)
{
    for (const LONG cell : {11, 16, 21, 48, 64}) {
        SCOPED_TRACE(cell);
        TextCanvas canvas(4, 4, Log(u"Arial", cell));
        const TEXTMETRIC tm = canvas.Metrics();
        EXPECT_NEAR(tm.tmHeight, cell, 1);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(canvas.dc.GetTextExtent(CString(u"x")).cy, tm.tmHeight);
    }
    TextCanvas em(4, 4, Log(u"Arial", -32));
    EXPECT_GT(em.Metrics().tmHeight, 32);
    // Character height is the cell height minus internal leading, so for a request of -32 a cell
    // of, say, 37 pixels must report a leading of 5.
    EXPECT_EQ(em.Metrics().tmInternalLeading, em.Metrics().tmHeight - 32);

    TextCanvas bold(4, 4, Log(u"Arial", 24, NONANTIALIASED_QUALITY, FW_BOLD));
    TextCanvas plain(4, 4, Log(u"Arial", 24));
    EXPECT_GT(bold.Width(u"Bold text"), plain.Width(u"Bold text"));
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
}

TEST(GdiText, ExtentsAddCharacterWidthsWithoutKerning)
{
    TextCanvas canvas(4, 4, Log(u"Arial", 30));
    // "AV" is a pair that kerning would pull together, so a layout that kerned would measure less
    // than the sum of the two letters.
    EXPECT_EQ(canvas.Width(u"AV"), canvas.Width(u"A") + canvas.Width(u"V"));
    EXPECT_EQ(canvas.Width(u"WW"), 2 * canvas.Width(u"W"));
    // Starting from -1 shows that the call really writes both fields for an empty string: the
    // width becomes 0, while the height is still one full line.
    SIZE size{-1, -1};
    EXPECT_TRUE(canvas.dc.GetTextExtentPoint32(u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, canvas.Metrics().tmHeight);
}

// DT_CALCRECT makes DrawText adjust the rectangle and return the height instead of drawing. Each
// row gives the box width going in and the size expected back, with heights in lines so that the
// table doesn't depend on the font's pixel height.
TEST(GdiText, CalcRectMeasuresLinesWordsAndEllipses)
{
    TextCanvas canvas(4, 4, Log(u"Arial", 20));
    const int lh = canvas.Metrics().tmHeight;
    struct Row {
        const char* name;
        const char16_t* text;
        UINT format;
        int boxWidth;
        int width;  // expected width, -1 to check only the bound
        int height; // expected height in lines
    };
    const int one = canvas.Width(u"one");
    const int longest = canvas.Width(u"three");
    // The break row holds a CR LF pair, a lone CR and a lone LF; the pair counts once, so there
    // are three breaks and four lines. In the word break row the box is two pixels wider than
    // "three", too narrow for "one three", so each word gets its own line and the result is as
    // wide as the longest word, without the space at the break.
    const Row rows[] = {
        {"single line", u"one", DT_SINGLELINE, 0, one, 1},
        {"lines break only at line breaks", u"one\r\nthree\rtwo\nx", 0, 1000, longest, 4},
        {"a closing line break adds no line", u"one\r\n", 0, 1000, one, 1},
        {"single line joins the lines", u"one\r\nthree", DT_SINGLELINE, 0, canvas.Width(u"onethree"), 1},
        {"word break wraps at spaces", u"one three one", DT_WORDBREAK, longest + 2, longest, 3},
        {"a long word keeps its line", u"three", DT_WORDBREAK, 5, longest, 1},
        {"prefix removed", u"&one", 0, 1000, one, 1},
        {"prefix kept", u"&one", DT_NOPREFIX, 1000, canvas.Width(u"&one"), 1},
        {"ellipsis stays in the box", u"three three three three", DT_SINGLELINE | DT_END_ELLIPSIS, 60, -1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The box starts with zero height and away from the origin, so a correct bottom can only
        // come from the measurement, and a left or top that moved would show.
        RECT rect{10, 20, 10 + row.boxWidth, 20};
        const int height = canvas.dc.DrawText(row.text, -1, &rect, row.format | DT_CALCRECT);
        EXPECT_EQ(height, row.height * lh);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 20);
        EXPECT_EQ(rect.bottom - rect.top, row.height * lh);
        if (row.width >= 0)
            EXPECT_EQ(rect.right - rect.left, row.width);
        else
            EXPECT_LE(rect.right - rect.left, row.boxWidth);
    }
    // Empty text must collapse the rectangle onto its top left corner, so right and bottom both
    // become 3 rather than keeping 50.
    RECT empty{3, 3, 50, 50};
    canvas.dc.DrawText(u"", 0, &empty, DT_CALCRECT);
    EXPECT_EQ(empty.right, 3);
    EXPECT_EQ(empty.bottom, 3);
    EXPECT_EQ(canvas.Count(kRed), 0); // measuring draws nothing
}

// Draws "HH" into a box of 100 by 60 pixels and derives the expected cell corner from the probe's
// measurements. With a width of 34 and a height of 24, for example, the centred cell starts at
// (120 - 34) / 2 = 43 and (80 - 24) / 2 = 28, and the right bottom one at 76 and 46.
TEST(GdiText, DrawingPlacesTheCellByTheAlignmentFlags)
{
    const LOGFONT log = Log(u"Arial", 24);
    TextCanvas probe(4, 4, log);
    const TEXTMETRIC tm = probe.Metrics();
    const int width = probe.Width(u"HH");
    struct Row {
        const char* name;
        UINT format;
        int left; // expected left edge of the cell
        int top;  // expected top of the cell
    };
    const RECT box{10, 10, 110, 70};
    const Row rows[] = {
        {"left top", DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 10},
        {"centred", DT_CENTER | DT_VCENTER | DT_SINGLELINE, (10 + 110 - width) / 2, (10 + 70 - tm.tmHeight) / 2},
        {"right bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 110 - width, 70 - tm.tmHeight},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh canvas for each row keeps ink from an earlier alignment out of the bounding box.
        TextCanvas canvas(120, 80, log);
        RECT rect = box;
        canvas.dc.DrawText(u"HH", -1, &rect, row.format | DT_NOPREFIX);
        const RECT ink = canvas.BoxOf(kRed);
        // "H" stands on the baseline and fills most of the cell's width.
        EXPECT_NEAR(ink.bottom, row.top + tm.tmAscent, 1);
        // The cell includes the blank margins beside each letter, so the ink may start up to 4
        // pixels after the cell's left edge and end up to 4 before its right edge, but never
        // outside it.
        EXPECT_GE(ink.left, row.left);
        EXPECT_LE(ink.left, row.left + 4);
        EXPECT_LE(ink.right, row.left + width);
        EXPECT_GE(ink.right, row.left + width - 4);
        // Without smoothing only the text colour appears.
        EXPECT_EQ(canvas.Blended(), 0);
    }
}

TEST(GdiText, ClippingBackgroundAndSmoothing)
{
    const LOGFONT log = Log(u"Arial", 30);
    TextCanvas clipped(200, 60, log);
    // Four wide letters at this height need far more than the 20 pixels offered here. Both
    // canvases get the same rectangle, so DT_NOCLIP alone decides whether ink passes x = 30.
    RECT narrow{10, 10, 30, 50};
    clipped.dc.DrawText(u"WWWW", -1, &narrow, DT_SINGLELINE);
    EXPECT_LE(clipped.BoxOf(kRed).right, 30);
    TextCanvas unclipped(200, 60, log);
    unclipped.dc.DrawText(u"WWWW", -1, &narrow, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(unclipped.BoxOf(kRed).right, 30);

    // An opaque background fills the text's cell, not the whole rectangle.
    TextCanvas opaque(200, 60, log);
    opaque.dc.SetBkMode(OPAQUE);
    opaque.dc.SetBkColor(kBlue);
    RECT wide{0, 0, 200, 60};
    opaque.dc.DrawText(u"ab", -1, &wide, DT_SINGLELINE);
    // The text starts at the top left corner of the rectangle, so the blue box must begin at 0, 0
    // and end at the cell height, well above the rectangle's bottom of 60.
    const RECT cell = opaque.BoxOf(kBlue);
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.top, 0);
    EXPECT_EQ(cell.bottom, opaque.Metrics().tmHeight);
    EXPECT_LE(cell.right, opaque.Width(u"ab"));

    TextCanvas smooth(200, 60, Log(u"Arial", 30, ANTIALIASED_QUALITY));
    smooth.dc.DrawText(u"Smooth", -1, &wide, DT_SINGLELINE);
    // Smoothing has to produce mixed colours at the edges and still leave fully covered pixels in
    // the pure text colour.
    EXPECT_GT(smooth.Blended(), 0);
    EXPECT_GT(smooth.Count(kRed), 0);
}

TEST(GdiText, UnderlineAndItalicChangeTheInkNotTheCell)
{
    struct Row {
        const char* name;
        BYTE underline;
        BYTE italic;
    };
    // The plain row must stay first: it stores the ink box that the underlined and italic rows are
    // compared with.
    const Row rows[] = {{"plain", 0, 0}, {"underline", 1, 0}, {"italic", 0, 1}};
    RECT plainInk{};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LOGFONT log = Log(u"Arial", 30);
        log.lfUnderline = row.underline;
        log.lfItalic = row.italic;
        TextCanvas canvas(120, 50, log);
        const TEXTMETRIC tm = canvas.Metrics();
        EXPECT_EQ(tm.tmUnderlined, row.underline);
        EXPECT_EQ(tm.tmItalic, row.italic);
        RECT rect{10, 5, 120, 50};
        canvas.dc.DrawText(u"nnn", -1, &rect, DT_SINGLELINE);
        const RECT ink = canvas.BoxOf(kRed);
        if (!row.underline && !row.italic) {
            plainInk = ink;
            EXPECT_NEAR(ink.bottom, 5 + tm.tmAscent, 1);
        } else if (row.underline) {
            EXPECT_GT(ink.bottom, plainInk.bottom); // a line below the baseline
        } else {
            EXPECT_GT(ink.right, plainInk.right); // slanted tops lean right
        }
    }
}

// A new memory context has no usable bitmap until one is selected, yet layout code may need text
// sizes from it. Measuring must therefore work from the font alone, while drawing must be
// harmless.
TEST(GdiText, MeasuringNeedsNoBitmapAndDrawingWithoutOneTouchesNothing)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // Converts 12 points to pixels at 96 dots per inch: 12 * 96 / 72 = 16.
    LOGFONT log = Log(u"Arial", MulDiv(12, 96, 72));
    CFont font;
    font.CreateFontIndirect(&log);
    CFont* old = dc.SelectObject(&font);
    RECT rect{0, 0, 0, 0};
    const int height = dc.DrawText(u"Menu", -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP | DT_CENTER);
    EXPECT_EQ(height, rect.bottom);
    EXPECT_GT(rect.right, 10);
    EXPECT_GT(rect.bottom, 10);
    dc.DrawText(u"Menu", -1, &rect, DT_NOPREFIX);
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
    // The font is declared after dc and so is destroyed first; putting the old one back keeps dc
    // from still holding it at that point.
    dc.SelectObject(old);
}

TEST(GdiText, ContextOnAWindowImageDrawsIntoIt)
{
    // The image is declared before the context that draws into it, so it outlives that context.
    // Reading its pixels directly, without a copy step, shows that the context works on the
    // image's own memory.
    QImage image(50, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.CreateOnImage(&image));
    dc.SetTextColor(kRed);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    RECT rect{0, 0, 50, 20};
    dc.DrawText(u"Ok", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 0);
    // A 24-bit image must be refused.
    QImage other(4, 4, QImage::Format_RGB888);
    CDC refused;
    EXPECT_FALSE(refused.CreateOnImage(&other));
}

TEST(GdiText, StockFontAndRotatedFont)
{
    GdiTestCanvas canvas(40, 120);
    canvas.dc.SelectStockObject(ANSI_VAR_FONT);
    const SIZE extent = canvas.dc.GetTextExtent(CString(u"Hello"));
    EXPECT_GT(extent.cx, 10);
    EXPECT_GT(extent.cy, 8);

    // Escapement 900 turns the text a quarter counter-clockwise: it runs upwards.
    LOGFONT log = Log(u"Arial", 20);
    // Both angles are in tenths of a degree, so 900 is 90 degrees.
    log.lfEscapement = 900;
    log.lfOrientation = 900;
    TextCanvas turned(60, 140, log);
    turned.dc.TextOut(20, 120, u"HHHHH", 5);
    const RECT ink = turned.BoxOf(kRed);
    // Five letters in a row are much longer than they are high, so after the turn the ink must be
    // more than twice as tall as it is wide. The start point is at y = 120, and the text may not
    // reach noticeably below it.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    EXPECT_LE(ink.bottom, 121);
}

// Between BeginPath and EndPath, DrawText records letter outlines instead of painting them.
// StrokeAndFillPath then paints them with the selected brush and pen and consumes the path, so a
// second call fails.
TEST(GdiText, OutlinedTextHasOutlinePixelsAroundFillPixels)
{
    TextCanvas canvas(160, 70, Log(u"Arial", 48, NONANTIALIASED_QUALITY, FW_BOLD));
    canvas.dc.SaveDC();
    canvas.dc.BeginPath();
    RECT rect{0, 0, 160, 70};
    canvas.dc.DrawText(u"HO", -1, &rect, DT_CENTER | DT_NOPREFIX | DT_NOCLIP);
    canvas.dc.EndPath();
    CBrush fill(kRed);
    CPen outline(PS_SOLID, 3, kBlue);
    canvas.dc.SelectObject(&fill);
    canvas.dc.SelectObject(&outline);
    EXPECT_TRUE(canvas.dc.StrokeAndFillPath());
    // Takes the brush and pen out of the context again before these local objects are destroyed;
    // -1 means the most recently saved state.
    canvas.dc.RestoreDC(-1);
    EXPECT_FALSE(canvas.dc.StrokeAndFillPath()); // the path is used up

    const RECT inner = canvas.BoxOf(kRed);
    const RECT outer = canvas.BoxOf(kBlue);
    ASSERT_GT(canvas.Count(kRed), 50);
    // The pen is centred on the letter's edge, so its 3 pixels reach outside the fill and the blue
    // box must be larger on all four sides.
    EXPECT_LT(outer.left, inner.left);
    EXPECT_LT(outer.top, inner.top);
    EXPECT_GT(outer.right, inner.right);
    EXPECT_GT(outer.bottom, inner.bottom);
    // Along every row, the first and last letter pixels are outline pixels.
    for (int y = 0; y < 70; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < 160; ++x)
            if (canvas.At(x, y) != kWhite) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0) {
            EXPECT_EQ(canvas.At(first, y), kBlue) << "row " << y;
            EXPECT_EQ(canvas.At(last, y), kBlue) << "row " << y;
        }
    }
    EXPECT_EQ(canvas.Blended(), canvas.Count(kBlue)); // blue counts as "other" here
}

// A line of small letters recorded into a path takes the places drawing
// gives its letters: the path is as wide as the line measures (laid out on
// the font's design advances it came out several pixels wider), and its ink
// rectangle holds every pixel its fill and stroke touch, at the sizes an
// outlined subtitle is drawn at.
TEST(GdiText, APathOfTextIsAsWideAsItsLineMeasuresAndItsInkRectHoldsIt)
{
    const char16_t* line = u"not after everything that happened last winter.";
    for (const LONG height : {12, 16, 21, 37, 53}) {
        SCOPED_TRACE("cell height " + std::to_string(height));
        TextCanvas canvas(1200, 90, Log(u"Arial", height));
        const int width = canvas.Width(line);
        // Guards the test itself: the line starts at x = 20 on a canvas 1200 wide, and a line cut
        // off at the edge would make the width comparison meaningless.
        ASSERT_LT(width, 1100);
        canvas.dc.BeginPath();
        RECT rect{20, 10, 20 + width, 80};
        canvas.dc.DrawText(line, -1, &rect, DT_LEFT | DT_NOPREFIX | DT_NOCLIP);
        canvas.dc.EndPath();
        CBrush fill(kRed);
        CPen outline(PS_SOLID, 2, kBlue);
        canvas.dc.SelectObject(&fill);
        canvas.dc.SelectObject(&outline);
        RECT ink{};
        // The ink rectangle depends on the pen's width, so the pen is selected first. It must also
        // be asked for before StrokeAndFillPath, which uses up the path.
        ASSERT_TRUE(canvas.dc.GetPathInkRect(&ink));
        ASSERT_TRUE(canvas.dc.StrokeAndFillPath());
        // Small letters may be all outline: the fill counts where it shows.
        RECT drawn = canvas.BoxOf(kBlue);
        ASSERT_GT(drawn.right, drawn.left);
        if (const RECT letters = canvas.BoxOf(kRed); letters.right > letters.left)
            drawn = RECT{std::min(drawn.left, letters.left), std::min(drawn.top, letters.top),
                         std::max(drawn.right, letters.right), std::max(drawn.bottom, letters.bottom)};
        // The outline reaches a pixel past the letters, which end within a
        // pixel of the line's measure.
        EXPECT_LE(drawn.right, 20 + width + 3);
        EXPECT_GE(drawn.right, 20 + width - 3);
        EXPECT_TRUE(drawn.left >= ink.left && drawn.top >= ink.top && drawn.right <= ink.right &&
                    drawn.bottom <= ink.bottom)
            << "drawn " << drawn.left << "," << drawn.top << "-" << drawn.right << "," << drawn.bottom << "; ink "
            << ink.left << "," << ink.top << "-" << ink.right << "," << ink.bottom;
        EXPECT_FALSE(canvas.dc.GetPathInkRect(&ink)); // the path is used up
    }
}

TEST(GdiText, TwoThreadsDrawTextAtOnceWithTheSameResult)
{
    // Each call owns its canvas, font and context, so threads running it share only what the text
    // layer itself shares. The 40 repetitions make overlap likely, and clearing the canvas each
    // time keeps smoothed edges from building up.
    auto render = [] {
        TextCanvas canvas(200, 60, Log(u"Arial", 28, ANTIALIASED_QUALITY));
        QImage last;
        for (int i = 0; i < 40; ++i) {
            canvas.dc.FillSolidRect(0, 0, 200, 60, kWhite);
            RECT rect{0, 0, 200, 60};
            canvas.dc.DrawText(u"Thread text", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            last = canvas.bitmap.ToImage();
        }
        return last;
    };
    // The picture made without competition is the reference for both threads, whose results are
    // read only after the joins.
    const QImage alone = render();
    QImage a;
    QImage b;
    std::thread first([&] { a = render(); });
    std::thread second([&] { b = render(); });
    first.join();
    second.join();
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
}

TEST(GdiText, KeptFontsAnswerEveryFieldThatMakesTheFont)
{
    const LOGFONT base = Log(u"Arial", 20, ANTIALIASED_QUALITY);
    // Changes a copy of base, so each font made this way differs from it in a single field. A
    // lookup that ignored that field would hand back the wrong font.
    auto with = [&](auto change) {
        LOGFONT log = base;
        change(log);
        return log;
    };
    std::vector<LOGFONT> logs = {
        base,
        with([](LOGFONT& l) { l.lfHeight = -20; }),
        with([](LOGFONT& l) { l.lfHeight = 0; }),
        with([](LOGFONT& l) { l.lfWeight = FW_BOLD; }),
        with([](LOGFONT& l) { l.lfItalic = 1; }),
        with([](LOGFONT& l) { l.lfUnderline = 1; }),
        with([](LOGFONT& l) { l.lfStrikeOut = 1; }),
        with([](LOGFONT& l) { l.lfQuality = NONANTIALIASED_QUALITY; }),
        with([](LOGFONT& l) { l.lfStretch = 70; }),
        Log(u"Arial Black", 20, ANTIALIASED_QUALITY),
        Log(u"Ari", 20, ANTIALIASED_QUALITY),
        Log(u"Courier New", 20, ANTIALIASED_QUALITY),
    };
    // More fonts than a thread keeps, so the first ones are made again.
    for (int height = 30; height < 70; ++height)
        logs.push_back(Log(u"Arial", height, ANTIALIASED_QUALITY));
    // Each font as a thread that has made no other makes it.
    std::vector<QFont> fresh;
    // Each thread is joined before the next starts, so fresh needs no lock and keeps the same
    // order as logs.
    for (const LOGFONT& log : logs) {
        std::thread alone([&] { fresh.push_back(gdi_detail::MakeQFont(log)); });
        alone.join();
    }
    // The second round asks again for fonts that the many others have pushed out in between, so
    // both kept and remade fonts are compared with the fresh ones.
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const QFont font = gdi_detail::MakeQFont(logs[i]);
            EXPECT_EQ(font, fresh[i]) << "font " << i << ", round " << round;
            EXPECT_EQ(font.pixelSize(), fresh[i].pixelSize()) << "font " << i;
        }
    // Entries 1 to 11 are the variants of the base font. They must differ from it, or the equality
    // checks above would pass even if a field had no effect; the 40 extra heights start at index
    // 12.
    for (std::size_t i = 1; i < 12; ++i)
        EXPECT_NE(fresh[i], fresh[0]) << "font " << i;
}
