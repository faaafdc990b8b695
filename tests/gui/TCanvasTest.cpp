/*
 * Checks what TCanvas draws and measures by painting into small images and reading the pixels
 * back. Three flat colours for page, brush and ink let the bounding-box helpers tell untouched
 * page, filled text box and glyphs apart. Some tests check positions, some compare the canvas
 * pixel by pixel with QPainter::drawText at several scales or under a clip, and others pin the
 * limits on a text's length, its width and the marks in one cluster. The fixture's canvas has a
 * painter only inside PaintOnImage; the comparison tests build their own image and canvas.
 */
#include "window/controls/TCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor PageColor{255, 255, 255};
const QColor BrushColor{84, 150, 215};
const QColor InkColor{200, 0, 0};
constexpr int ImageSize = 120;

QFont CellFont() {
    // The size is in pixels, so it does not depend on the screen's resolution. Where Arial is
    // missing Qt substitutes another font, which is why expectations come from QFontMetrics and
    // not from fixed widths.
    QFont Font("Arial");
    Font.setPixelSize(13);
    return Font;
}

// Bounding box of the pixels that are neither page nor brush colour.
QRect InkBounds(const QImage& Image) {
    // A null rectangle united with another gives the other, so the box grows from the first hit
    // and stays empty without one. Hits at (3, 4) and (7, 5) give QRect(3, 4, 5, 2).
    QRect Bounds;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            // Antialiased glyph edges are blends equal to none of the three colours, so ink is
            // whatever is neither page nor brush.
            const QColor Pixel = Image.pixelColor(X, Y);
            if (Pixel != PageColor && Pixel != BrushColor)
                Bounds |= QRect(X, Y, 1, 1);
        }
    return Bounds;
}

QRect BoundsOfColor(const QImage& Image, const QColor& Color) {
    // Only exact matches count. Asked for InkColor, this finds just the fully covered glyph pixels
    // and no blended edges.
    QRect Bounds;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixelColor(X, Y) == Color)
                Bounds |= QRect(X, Y, 1, 1);
    return Bounds;
}

class TCanvasTest : public testing::Test {
protected:
    TCanvasTest() : Image(ImageSize, ImageSize, QImage::Format_RGB32), Canvas(CellFont()) {
        // A new QImage holds undefined pixels, so the page has to be filled before anything is
        // compared with it.
        Image.fill(PageColor);
        Canvas.BrushColor = BrushColor;
        Canvas.FontColor = InkColor;
    }

    // Runs Draw with the canvas routed to a painter on Image.
    template <typename TDraw> void PaintOnImage(TDraw Draw) {
        // The painter is local: EndPaint detaches the canvas before the painter is destroyed, and
        // the image is free to read once this returns.
        QPainter Painter(&Image);
        Canvas.BeginPaint(Painter);
        Draw();
        Canvas.EndPaint();
    }

    QImage Image;
    TCanvas Canvas;
};

TEST_F(TCanvasTest, FillRectFillsExactlyTheRectWithTheBrush) {
    const QRect Rect(10, 20, 30, 18);
    PaintOnImage([&] { Canvas.FillRect(Rect); });
    EXPECT_EQ(BoundsOfColor(Image, BrushColor), Rect);
}

TEST_F(TCanvasTest, TextOutPutsTheTextBoxTopLeftAtThePoint) {
    const QString Text = "Hx";
    PaintOnImage([&] { Canvas.TextOut(15, 25, Text); });
    const QFontMetrics Metrics(CellFont());
    // Glyphs paint over parts of the filled box, so the box is the union of both colours. Ink
    // sticking out of the box would enlarge the union and fail the test.
    EXPECT_EQ(BoundsOfColor(Image, BrushColor) | InkBounds(Image),
              QRect(15, 25, Metrics.horizontalAdvance(Text), Metrics.height()));
}

TEST_F(TCanvasTest, TextOutSitsTheTextOnTheBaselineBelowTheTop) {
    // "H" has no descender: its ink ends on the baseline, ascent pixels below Y.
    constexpr int Y = 25;
    PaintOnImage([&] { Canvas.TextOut(15, Y, "H"); });
    const QRect Ink = InkBounds(Image);
    // The baseline is the first row below the ink. With an ascent of 12 it would be row 37, and
    // the lowest ink row 36.
    const int Baseline = Y + QFontMetrics(CellFont()).ascent();
    EXPECT_EQ(Ink.bottom(), Baseline - 1);
    EXPECT_GT(Ink.top(), Y);
    EXPECT_GE(Ink.left(), 15);
}

TEST_F(TCanvasTest, TextOutDrawsInTheFontColour) {
    // Stems of a large glyph hold fully covered pixels.
    Canvas.Font.setPixelSize(40);
    PaintOnImage([&] { Canvas.TextOut(15, 25, "H"); });
    EXPECT_FALSE(BoundsOfColor(Image, InkColor).isEmpty());
}

TEST_F(TCanvasTest, TextOutDrawsMarkupAsPlainText) {
    const QString Markup = "<b>x</b>";
    PaintOnImage([&] { Canvas.TextOut(5, 25, Markup); });
    const QRect Ink = InkBounds(Image);
    // Read as markup, the text would show a single x. Drawn as eight plain characters it is far
    // wider than four of them.
    EXPECT_GT(Ink.width(), Canvas.TextWidth("x") * 4);
    EXPECT_LE(Ink.right(), 5 + Canvas.TextWidth(Markup));
}

TEST_F(TCanvasTest, TextOutIsNotClippedToAnyCell) {
    // The text starts at column 110 of 120, so it runs over the image's edge and its ink has to
    // reach column 119.
    PaintOnImage([&] { Canvas.TextOut(ImageSize - 10, 25, "WWWW"); });
    EXPECT_EQ(InkBounds(Image).right(), ImageSize - 1);
}

TEST_F(TCanvasTest, DrawingOutsideAPaintDoesNothing) {
    // The empty paint gives the canvas a painter and takes it away again, so the calls below test
    // the state after EndPaint and not just that of a new canvas.
    PaintOnImage([] {});
    Canvas.FillRect(QRect(0, 0, ImageSize, ImageSize));
    Canvas.TextOut(10, 10, "Skill");
    QImage Blank(ImageSize, ImageSize, QImage::Format_RGB32);
    Blank.fill(PageColor);
    EXPECT_EQ(Image, Blank);
    EXPECT_EQ(Canvas.Painter(), nullptr);
}

TEST_F(TCanvasTest, TextWidthMeasuresInTheFontOutsideAPaint) {
    EXPECT_EQ(Canvas.TextWidth(""), 0);
    EXPECT_GT(Canvas.TextWidth("WWW"), Canvas.TextWidth("iii"));
    const int NormalWidth = Canvas.TextWidth("Level");
    // The font is changed in place between two measurements, so a width remembered from the old
    // size would fail. Doubling 13 to 26 about doubles the width; the factor 3/2 leaves room for
    // rounding.
    Canvas.Font.setPixelSize(26);
    EXPECT_GT(Canvas.TextWidth("Level"), NormalWidth * 3 / 2);
}

struct TBoundCase {
    const char* Name;
    QString Text;
    // This counts UTF-16 code units, as QString does, so a character outside the basic plane
    // counts as two.
    qsizetype DrawnChars;
};

// In the last case the pair's first half would be the last unit within the bound and its second
// half the first one beyond it. Half a pair is no character, so the drawn part ends one unit short
// of the bound.
const TBoundCase BoundCases[] = {
    {"ShortTextWhole", QStringLiteral("Glassblowing"), 12},
    {"ExactlyTheBound", QString(TCanvas::MaxTextChars, 'i'), TCanvas::MaxTextChars},
    {"MillionCharsCutAtTheBound", QString(1'000'000, 'W'), TCanvas::MaxTextChars},
    // A surrogate pair across the bound is left out whole.
    {"PairAcrossTheBoundLeftOut",
     QString(TCanvas::MaxTextChars - 1, 'a') + QString::fromUcs4(U"\U0001F3FA") + "tail",
     TCanvas::MaxTextChars - 1},
};

class TCanvasBound : public TCanvasTest, public testing::WithParamInterface<TBoundCase> {};

TEST_P(TCanvasBound, TextIsMeasuredOnlyAsFarAsItIsDrawnAndNoWiderThanTheBound) {
    const TBoundCase& Case = GetParam();
    const QString Drawn = Case.Text.first(Case.DrawnChars);
    EXPECT_EQ(TCanvas::DrawnPart(Case.Text), Drawn);
    // The expected width applies the two limits in order: the text is cut to its drawn part first,
    // and that part's width is then capped at MaxTextWidth.
    const int Full = QFontMetrics(Canvas.Font).horizontalAdvance(Drawn);
    EXPECT_EQ(Canvas.TextWidth(Case.Text), std::min(Full, TCanvas::MaxTextWidth));
    EXPECT_LE(Canvas.TextWidth(Case.Text), TCanvas::MaxTextWidth);
}

// GoogleTest builds the test names from Name, so each must be unique in its table and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Texts, TCanvasBound, testing::ValuesIn(BoundCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TDrawnTextCase {
    const char* Name;
    QString Text;
    // The image's device pixel ratio: at 2, one logical pixel covers two by two image pixels.
    qreal Scale;
    // Drawn in the cell font underlined, whose line the painter draws.
    bool Underlined = false;
};

// Two literals are split right before a "b" because a hex escape takes in every hex digit that
// follows, and "b" is one. Entries without a fourth value are not underlined.
const TDrawnTextCase DrawnTextCases[] = {
    {"Word", QStringLiteral("Glassblowing"), 1},
    {"WordAtScaleTwo", QStringLiteral("Glassblowing"), 2},
    {"KerningPairsAndLigatures", QStringLiteral("AV To fi ffl"), 1},
    {"KerningPairsAtScaleTwo", QStringLiteral("AV To fi ffl"), 2},
    {"BlanksAroundAndInside", QStringLiteral("  Brew  ing  "), 1},
    {"FiguresWithSeparators", QStringLiteral("12,345,678"), 1},
    {"Digit", QStringLiteral("7"), 1},
    {"Figures", QStringLiteral("1234567890"), 1},
    {"FiguresAtScaleTwo", QStringLiteral("100403"), 2},
    {"RepeatedFigures", QStringLiteral("11111977"), 1},
    {"LatinLetters", QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xc3\x86\xc5\x93\xc8\x99"), 2},
    {"Markup", QStringLiteral("<b>x</b> &amp;"), 1},
    // Texts that take the painter's own path: a tab, a line break, another
    // script, a soft hyphen.
    {"Tab", QStringLiteral("a\tb"), 1},
    {"LineBreak", QStringLiteral("line\nbreak"), 2},
    {"RightToLeft", QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12"), 1},
    {"SoftHyphen",
     QString::fromUtf8("Glass\xc2\xad"
                       "blowing"),
     1},
    // A separator that would end a laid-out line, which drawText passes.
    {"LineSeparator",
     QString::fromUtf8("line\xe2\x80\xa8"
                       "break"),
     1},
    {"Thai", QString::fromUtf8("\xe0\xb8\x81\xe0\xb8\xb2\xe0\xb8\xa3\xe0\xb8\x97\xe0\xb8\xb3"),
     1.25},
    {"Underlined", QStringLiteral("Glassblowing 12"), 1, true},
    {"UnderlinedAtScaleTwo", QStringLiteral("Woodcarving"), 2, true},
};

class TCanvasDrawnText : public testing::TestWithParam<TDrawnTextCase> {};

// Image of Text drawn at (X, Y) on the brush colour: by the canvas, or by the
// painter's drawText at the same baseline.
QImage DrawnImage(const TDrawnTextCase& Case, bool ByCanvas) {
    // The logical size is 240 by 40, so scale 1.25 gives an image of 300 by 50 pixels. The ratio
    // has to be set before the painter is created, which takes its scaling from the image.
    QImage Image(QSize(ImageSize * 2, 40) * Case.Scale, QImage::Format_RGB32);
    Image.setDevicePixelRatio(Case.Scale);
    Image.fill(PageColor);
    QPainter Painter(&Image);
    QFont Font = CellFont();
    Font.setUnderline(Case.Underlined);
    TCanvas Canvas(Font);
    Canvas.BrushColor = BrushColor;
    Canvas.FontColor = InkColor;
    constexpr int X = 7;
    constexpr int Y = 9;
    if (ByCanvas) {
        Canvas.BeginPaint(Painter);
        // Twice: the second draw comes from what the first remembered.
        Canvas.TextOut(X, Y, Case.Text);
        // TextOut fills the text's box anew, so glyph edges inside it are not blended onto those
        // of the first draw.
        Canvas.TextOut(X, Y, Case.Text);
        Canvas.EndPaint();
        return Image;
    }
    const QFontMetrics Metrics(Font, &Image);
    // The fill takes its width from the canvas, so this comparison is about the glyphs; other
    // tests compare TextWidth with the font metrics.
    Painter.fillRect(QRect(X, Y, Canvas.TextWidth(Case.Text), Metrics.height()), BrushColor);
    Painter.setFont(Font);
    Painter.setPen(InkColor);
    // drawText takes a point on the baseline while TextOut takes the top left corner, hence the
    // added ascent.
    Painter.drawText(QPoint(X, Y + Metrics.ascent()), Case.Text);
    return Image;
}

TEST_P(TCanvasDrawnText, TextOutGivesTheSamePixelsAsThePainterDrawingTheText) {
    const QImage ByCanvas = DrawnImage(GetParam(), true);
    // Without this, two images that both lack glyphs would pass as equal.
    EXPECT_FALSE(InkBounds(ByCanvas).isEmpty());
    EXPECT_EQ(ByCanvas, DrawnImage(GetParam(), false));
}

INSTANTIATE_TEST_SUITE_P(Texts, TCanvasDrawnText, testing::ValuesIn(DrawnTextCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TCanvasTest, TextOfAMillionWideGlyphsMeasuresTheBoundAndDrawsAcrossTheImage) {
    const QString Text(1'000'000, 'W');
    EXPECT_EQ(Canvas.TextWidth(Text), TCanvas::MaxTextWidth);
    PaintOnImage([&] { Canvas.TextOut(10, 25, Text); });
    EXPECT_EQ(BoundsOfColor(Image, BrushColor).right(), ImageSize - 1);
    EXPECT_EQ(InkBounds(Image).right(), ImageSize - 1);
}

// --- Clusters of many marks -----------------------------------------------------

QString Repeated(char32_t Char, int Count) {
    // Count is in code points. One outside the basic plane adds two code units, so 40 combining
    // stems make a string of length 80.
    QString Text;
    for (int Index = 0; Index < Count; ++Index)
        Text += QString::fromUcs4(&Char, 1);
    return Text;
}

constexpr char32_t Acute = U'\u0301';
// A combining mark outside the basic plane (musical stem), two code units each.
constexpr char32_t CombiningStem = U'\U0001D165';
// The bound counts the base letter too, which leaves one place fewer for marks.
constexpr int StreamSafeMarks = TCanvas::MaxClusterChars - 1;

struct TClusterCase {
    const char* Name;
    QString Text;
    QString Bounded;
};

// The bound applies to each cluster separately, so 4,000 and 500 marks shrink to the same number
// and the hyphen between them stays. A letter after an overlong cluster is kept as well. The stems
// show that code points are counted, not code units.
const TClusterCase ClusterCases[] = {
    {"PlainWord", QStringLiteral("Glassblowing"), QStringLiteral("Glassblowing")},
    {"LettersWithAMarkEach", "e" + Repeated(Acute, 1) + "t" + Repeated(Acute, 1) + "e",
     "e" + Repeated(Acute, 1) + "t" + Repeated(Acute, 1) + "e"},
    {"EmojiSequenceKeptWhole", QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
     QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467")},
    {"AsManyMarksAsStreamSafeTextAllows", "a" + Repeated(Acute, StreamSafeMarks),
     "a" + Repeated(Acute, StreamSafeMarks)},
    {"OneMarkTooMany", "a" + Repeated(Acute, StreamSafeMarks + 1) + "b",
     "a" + Repeated(Acute, StreamSafeMarks) + "b"},
    {"ThousandsOfMarksInTwoClusters",
     "a" + Repeated(Acute, 4000) + "-" + "o" + Repeated(Acute, 500),
     "a" + Repeated(Acute, StreamSafeMarks) + "-" + "o" + Repeated(Acute, StreamSafeMarks)},
    {"MarksOfTwoCodeUnitsNeverHalved", "a" + Repeated(CombiningStem, 40),
     "a" + Repeated(CombiningStem, StreamSafeMarks)},
};

class TCanvasClusters : public TCanvasTest, public testing::WithParamInterface<TClusterCase> {};

TEST_P(TCanvasClusters, EachClusterKeepsItsFirstCodePointsAndIsMeasuredSo) {
    const TClusterCase& Case = GetParam();
    EXPECT_EQ(TCanvas::WithBoundedClusters(Case.Text), Case.Bounded);
    // The canvas gets the unbounded text and Qt the bounded one, so equal widths show that
    // measuring applies the bound itself. These texts are short enough to need no cap at
    // MaxTextWidth.
    EXPECT_EQ(Canvas.TextWidth(Case.Text),
              QFontMetrics(Canvas.Font).horizontalAdvance(Case.Bounded));
}

INSTANTIATE_TEST_SUITE_P(Texts, TCanvasClusters, testing::ValuesIn(ClusterCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Long texts under a clip -------------------------------------------------------

// Three glyph widths, far past what any screen shows.
QString LongMixedText() {
    // The text is 3,000 characters longer than the bound, so its end is cut. With unequal glyph
    // widths, a visible part located by an average width would land on the wrong letters.
    return QString(1'000, 'x') + QString(2'000, 'W') + QString(TCanvas::MaxTextChars, 'i');
}

struct TClippedCase {
    const char* Name;
    // Where the text starts, in image pixels; a negative value puts its start left of the image.
    int X;
};

class TCanvasClippedText : public testing::TestWithParam<TClippedCase> {};

// The clip of a grid's cell area, and a long text drawn from X: by the canvas,
// or by the painter's drawText of all that is drawn of it.
QImage ClippedImage(int X, bool ByCanvas) {
    // Columns 20 to 99 show; everything outside stays page colour in both images.
    const QRect Clip(20, 0, 80, ImageSize);
    constexpr int Y = 25;
    QImage Image(ImageSize, ImageSize, QImage::Format_RGB32);
    Image.fill(PageColor);
    QPainter Painter(&Image);
    // The clip is set before BeginPaint, so the canvas meets a painter that already has it.
    Painter.setClipRect(Clip);
    TCanvas Canvas(CellFont());
    Canvas.BrushColor = BrushColor;
    Canvas.FontColor = InkColor;
    const QString Text = LongMixedText();
    if (ByCanvas) {
        Canvas.BeginPaint(Painter);
        Canvas.TextOut(X, Y, Text);
        Canvas.EndPaint();
        return Image;
    }
    const QFontMetrics Metrics(CellFont(), &Image);
    Painter.fillRect(QRect(X, Y, Canvas.TextWidth(Text), Metrics.height()), BrushColor);
    Painter.setFont(CellFont());
    Painter.setPen(InkColor);
    // The painter knows no bound on the text, so it is given only the part the canvas would draw.
    Painter.drawText(QPoint(X, Y + Metrics.ascent()), TCanvas::DrawnPart(Text));
    return Image;
}

TEST_P(TCanvasClippedText, GivesThePixelsOfTheWholeTextWherePartOfItShows) {
    const QImage ByCanvas = ClippedImage(GetParam().X, true);
    // A start that left no glyph within the clip would make both images equal without testing
    // anything.
    EXPECT_FALSE(InkBounds(ByCanvas).isEmpty());
    EXPECT_EQ(ByCanvas, ClippedImage(GetParam().X, false));
}

// A cell's text starts at most half the widest width left of the cell area.
INSTANTIATE_TEST_SUITE_P(
    Starts, TCanvasClippedText,
    testing::Values(TClippedCase{"AtTheCellArea", 25}, TClippedCase{"ItsStartFarLeft", -6'000},
                    TClippedCase{"HalfTheBoundLeft", -TCanvas::MaxTextWidth / 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
