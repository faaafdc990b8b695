#include "window/controls/TCanvas.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <private/qfontengine_ft_p.h>
#include <private/qfontengine_p.h>
#include <private/qrawfont_p.h>
#include <random>

namespace {

const QColor PageColor{255, 255, 255};
const QColor BrushColor{84, 150, 215};
const QColor InkColor{200, 0, 0};
constexpr int ImageSize = 120;

QFont CellFont() {
    QFont Font("Arial");
    Font.setPixelSize(13);
    return Font;
}

// Bounding box of the pixels that are neither page nor brush colour.
QRect InkBounds(const QImage& Image) {
    QRect Bounds;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor Pixel = Image.pixelColor(X, Y);
            if (Pixel != PageColor && Pixel != BrushColor)
                Bounds |= QRect(X, Y, 1, 1);
        }
    return Bounds;
}

QRect BoundsOfColor(const QImage& Image, const QColor& Color) {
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
        Image.fill(PageColor);
        Canvas.BrushColor = BrushColor;
        Canvas.FontColor = InkColor;
    }

    // Runs Draw with the canvas routed to a painter on Image.
    template <typename TDraw> void PaintOnImage(TDraw Draw) {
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
    EXPECT_EQ(BoundsOfColor(Image, BrushColor) | InkBounds(Image),
              QRect(15, 25, Metrics.horizontalAdvance(Text), Metrics.height()));
}

TEST_F(TCanvasTest, TextOutSitsTheTextOnTheBaselineBelowTheTop) {
    // "H" has no descender: its ink ends on the baseline, ascent pixels below Y.
    constexpr int Y = 25;
    PaintOnImage([&] { Canvas.TextOut(15, Y, "H"); });
    const QRect Ink = InkBounds(Image);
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
    EXPECT_GT(Ink.width(), Canvas.TextWidth("x") * 4);
    EXPECT_LE(Ink.right(), 5 + Canvas.TextWidth(Markup));
}

TEST_F(TCanvasTest, TextOutIsNotClippedToAnyCell) {
    PaintOnImage([&] { Canvas.TextOut(ImageSize - 10, 25, "WWWW"); });
    EXPECT_EQ(InkBounds(Image).right(), ImageSize - 1);
}

TEST_F(TCanvasTest, DrawingOutsideAPaintDoesNothing) {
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
    Canvas.Font.setPixelSize(26);
    EXPECT_GT(Canvas.TextWidth("Level"), NormalWidth * 3 / 2);
}

struct TBoundCase {
    const char* Name;
    QString Text;
    qsizetype DrawnChars;
};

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
    const int Full = QFontMetrics(Canvas.Font).horizontalAdvance(Drawn);
    EXPECT_EQ(Canvas.TextWidth(Case.Text), std::min(Full, TCanvas::MaxTextWidth));
    EXPECT_LE(Canvas.TextWidth(Case.Text), TCanvas::MaxTextWidth);
}

INSTANTIATE_TEST_SUITE_P(Texts, TCanvasBound, testing::ValuesIn(BoundCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TDrawnTextCase {
    const char* Name;
    QString Text;
    qreal Scale;
};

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
};

class TCanvasDrawnText : public testing::TestWithParam<TDrawnTextCase> {};

// Image of Text drawn at (X, Y) on the brush colour: by the canvas (its
// glyphs prepared ahead or not), or by the painter's drawText at the same
// baseline.
QImage DrawnImage(const TDrawnTextCase& Case, bool ByCanvas, bool Prepared = false) {
    QImage Image(QSize(ImageSize * 2, 40) * Case.Scale, QImage::Format_RGB32);
    Image.setDevicePixelRatio(Case.Scale);
    Image.fill(PageColor);
    QPainter Painter(&Image);
    TCanvas Canvas(CellFont());
    Canvas.BrushColor = BrushColor;
    Canvas.FontColor = InkColor;
    constexpr int X = 7;
    constexpr int Y = 9;
    if (Prepared)
        Canvas.PrepareGlyphs(Case.Text, QImage::Format_ARGB32_Premultiplied, Case.Scale);
    if (ByCanvas) {
        Canvas.BeginPaint(Painter);
        // Twice: the second draw comes from what the first remembered.
        Canvas.TextOut(X, Y, Case.Text);
        Canvas.TextOut(X, Y, Case.Text);
        Canvas.EndPaint();
        return Image;
    }
    const QFontMetrics Metrics(CellFont(), &Image);
    Painter.fillRect(QRect(X, Y, Canvas.TextWidth(Case.Text), Metrics.height()), BrushColor);
    Painter.setFont(CellFont());
    Painter.setPen(InkColor);
    Painter.drawText(QPoint(X, Y + Metrics.ascent()), Case.Text);
    return Image;
}

TEST_P(TCanvasDrawnText, TextOutGivesTheSamePixelsAsThePainterDrawingTheText) {
    const QImage ByCanvas = DrawnImage(GetParam(), true);
    EXPECT_FALSE(InkBounds(ByCanvas).isEmpty());
    EXPECT_EQ(ByCanvas, DrawnImage(GetParam(), false));
}

INSTANTIATE_TEST_SUITE_P(Texts, TCanvasDrawnText, testing::ValuesIn(DrawnTextCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Glyphs prepared ahead (on an image of another format than the one drawn
// on), and texts of digits then placed from their glyphs, leave the texts
// drawn and measured as before and the canvas remembering none.
TEST_P(TCanvasDrawnText, GlyphsPreparedAheadChangeNoPixelNorWidthAndLeaveNoTextRemembered) {
    TCanvas Prepared(CellFont());
    Prepared.PrepareGlyphs(GetParam().Text, QImage::Format_ARGB32_Premultiplied, GetParam().Scale);
    EXPECT_EQ(Prepared.CachedChars(), 0);
    EXPECT_EQ(Prepared.TextWidth(GetParam().Text), TCanvas(CellFont()).TextWidth(GetParam().Text));
    EXPECT_EQ(DrawnImage(GetParam(), true, true), DrawnImage(GetParam(), false));
}

// Glyphs the FreeType font engine of Font has rendered for unrotated
// painters, counted over every fixed-point position within a pixel that it
// can file one under (from 0 to a whole pixel, both included).
qsizetype RenderedGlyphs(const QRawFont& Font, const QList<quint32>& Glyphs) {
    constexpr int StepsInPixel = 64;
    auto* Engine = static_cast<QFontEngineFT*>(QRawFontPrivate::get(Font)->fontEngine);
    const QFontEngineFT::QGlyphSet* Set = Engine->loadGlyphSet(QTransform());
    qsizetype Count = 0;
    for (const quint32 Glyph : Glyphs)
        for (int Step = 0; Step <= StepsInPixel; ++Step) {
            const QFontEngine::Glyph* Rendered =
                Set->getGlyph(Glyph, QFixedPoint(QFixed::fromFixed(Step), 0));
            Count += Rendered != nullptr && Rendered->data != nullptr;
        }
    return Count;
}

// After the printable characters are prepared, drawing any of them at any
// fixed-point position within a pixel renders no glyph more: a lookup's first
// paint finds every glyph it draws ready.
TEST_F(TCanvasTest, GlyphsPreparedAheadServeEveryPositionWithinAPixel) {
    QString Printable;
    for (char16_t Code = 0x21; Code <= 0x7E; ++Code)
        Printable.append(QChar(Code));
    Canvas.PrepareGlyphs(Printable, QImage::Format_RGB32, 1);
    const QRawFont Raw = QRawFont::fromFont(CellFont());
    const QList<quint32> Glyphs = Raw.glyphIndexesForString(Printable);
    ASSERT_EQ(QRawFontPrivate::get(Raw)->fontEngine->type(), QFontEngine::Freetype);
    const qsizetype Prepared = RenderedGlyphs(Raw, Glyphs);
    EXPECT_GE(Prepared, Glyphs.size());

    constexpr int StepsInPixel = 64;
    const int Cell = QFontMetrics(CellFont()).height() + 1;
    QImage Drawn(Cell * int(Glyphs.size() + 1), Cell * 2, QImage::Format_RGB32);
    Drawn.fill(PageColor);
    QPainter Painter(&Drawn);
    for (int Step = 0; Step < StepsInPixel; ++Step) {
        QList<QPointF> Positions;
        for (qsizetype Glyph = 0; Glyph < Glyphs.size(); ++Glyph)
            Positions.append(QPointF(Glyph * Cell + qreal(Step) / StepsInPixel, Cell));
        QGlyphRun Run;
        Run.setRawFont(Raw);
        Run.setGlyphIndexes(Glyphs);
        Run.setPositions(Positions);
        Painter.drawGlyphRun(QPointF(0, 0), Run);
    }
    EXPECT_EQ(RenderedGlyphs(Raw, Glyphs), Prepared);
}

// Digits past the drawn bound: measured as the bound, drawn as far as the
// image reaches as when laid out.
TEST_F(TCanvasTest, DigitsPastTheBoundAreMeasuredAndDrawnAsWhenLaidOut) {
    const QString Figures = QString(TCanvas::MaxTextChars + 100, u'8');
    TCanvas LaidOut(CellFont());
    EXPECT_EQ(LaidOut.TextWidth(Figures), TCanvas::MaxTextWidth);
    Canvas.PrepareGlyphs(QStringLiteral("8"), QImage::Format_RGB32, 1);
    EXPECT_EQ(Canvas.TextWidth(Figures), TCanvas::MaxTextWidth);
    PaintOnImage([&] { Canvas.TextOut(3, 3, Figures); });
    QImage Expected(Image.size(), Image.format());
    Expected.fill(PageColor);
    QPainter Painter(&Expected);
    LaidOut.BrushColor = BrushColor;
    LaidOut.FontColor = InkColor;
    LaidOut.BeginPaint(Painter);
    LaidOut.TextOut(3, 3, Figures);
    LaidOut.EndPaint();
    EXPECT_EQ(Image, Expected);
}

// Texts of digits placed one after another, each measured before it is drawn
// as a grid cell is: every one is drawn and measured as when laid out, the
// short after the long and the long after the short, and none is remembered.
TEST_F(TCanvasTest, DigitTextsPlacedInTurnAreDrawnAsWhenLaidOut) {
    const QList<QString> Figures{"7", "1234567890", QString(300, u'9'), "42", "", "08"};
    QImage Expected = Image;
    TCanvas LaidOut(CellFont());
    LaidOut.BrushColor = BrushColor;
    LaidOut.FontColor = InkColor;
    QPainter Painter(&Expected);
    Painter.setClipRect(Expected.rect());
    LaidOut.BeginPaint(Painter);
    Canvas.PrepareGlyphs(QStringLiteral("0123456789"), QImage::Format_RGB32, 1);
    PaintOnImage([&] {
        Canvas.Painter()->setClipRect(Image.rect());
        for (int Index = 0; Index < Figures.size(); ++Index) {
            SCOPED_TRACE(Figures[Index].left(10).toStdString());
            EXPECT_EQ(Canvas.TextWidth(Figures[Index]), LaidOut.TextWidth(Figures[Index]));
            Canvas.TextOut(2 * Index, 18 * Index, Figures[Index]);
            LaidOut.TextOut(2 * Index, 18 * Index, Figures[Index]);
        }
    });
    LaidOut.EndPaint();
    Painter.end();
    EXPECT_FALSE(InkBounds(Image).isEmpty());
    EXPECT_EQ(Image, Expected);
    EXPECT_EQ(Canvas.CachedChars(), 0);
}

// Figures drawn as a grid draws them, each cell filled and then its text drawn,
// or drawn alone on its own box, through a clip that cuts some: by a canvas
// with the digits' images prepared for the pen and the fill, and by one
// drawing the digits' glyphs. The digits start at a dozen positions within a
// pixel, some figures put two digits' ink in one column of pixels, the longest
// has more digits than are ever copied, and the italic digits' ink reaches
// past their box. In the prepared pen and in another, on a
// raster image of each format the images can be prepared for, and on one of
// another format than they were prepared for, whose blending differs.
TEST(TCanvasDigitImages, FiguresCopiedFromPreparedImagesGiveTheGlyphsPixels) {
    QList<QString> Figures{"0123456789", "9876543210", "1", QString(100, u'7')};
    std::mt19937 Random(20261219);
    for (int Figure = 0; Figure < 300; ++Figure) {
        QString Text;
        for (int Digit = 0, Length = 1 + int(Random() % 12); Digit < Length; ++Digit)
            Text.append(QChar(char16_t(u'0' + Random() % 10)));
        Figures.append(Text);
    }
    constexpr int CellWidth = 120;
    constexpr int CellHeight = 26;
    constexpr int Columns = 8;
    const QColor OtherInk{20, 20, 20};
    // Large enough for the italic digits' ink to reach past their box.
    QFont Italic = CellFont();
    Italic.setPixelSize(20);
    Italic.setItalic(true);
    // The format the images are prepared for, and the one painted on.
    const std::pair<QImage::Format, QImage::Format> Formats[] = {
        {QImage::Format_RGB32, QImage::Format_RGB32},
        {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied},
        {QImage::Format_RGB32, QImage::Format_RGBA8888},
    };
    for (const QFont& Font : {CellFont(), Italic})
        for (const auto& [PreparedFormat, Format] : Formats) {
            TCanvas Prepared(Font);
            Prepared.PrepareGlyphs(QStringLiteral("0123456789"), PreparedFormat, 1);
            Prepared.PrepareDigitImages(InkColor, BrushColor, PreparedFormat);
            ASSERT_GT(Prepared.DigitImageCount(), 0);
            TCanvas FromGlyphs(Font);
            FromGlyphs.PrepareGlyphs(QStringLiteral("0123456789"), PreparedFormat, 1);
            for (const QColor& Ink : {InkColor, OtherInk}) {
                SCOPED_TRACE(testing::Message()
                             << Ink.name().toStdString() << " " << Font.pixelSize()
                             << " px, formats " << PreparedFormat << " and " << Format);
                const auto Paint = [&](TCanvas& Canvas) {
                    QImage Image(CellWidth * Columns,
                                 CellHeight * int((Figures.size() + Columns - 1) / Columns),
                                 Format);
                    Image.fill(PageColor);
                    QPainter Painter(&Image);
                    Painter.setClipRect(Image.rect().adjusted(0, 5, -CellWidth / 2, 0));
                    Canvas.BrushColor = BrushColor;
                    Canvas.FontColor = Ink;
                    Canvas.BeginPaint(Painter);
                    for (int Index = 0; Index < Figures.size(); ++Index) {
                        const QRect Cell(Index % Columns * CellWidth, Index / Columns * CellHeight,
                                         CellWidth, CellHeight);
                        if (Index % 2 == 0)
                            Canvas.FillRect(Cell);
                        Canvas.TextOut(Cell.left() + Index % 7, Cell.top() + 2, Figures[Index]);
                    }
                    Canvas.EndPaint();
                    return Image;
                };
                const QImage Copied = Paint(Prepared);
                EXPECT_FALSE(BoundsOfColor(Copied, Ink).isEmpty());
                EXPECT_EQ(Copied, Paint(FromGlyphs));
            }
        }
}

// Cells as a grid paints them: each filled, then its text drawn on the fill,
// here in pens of two colours, on an image of Scale device pixels a unit.
struct TCellsCase {
    const char* Name;
    QList<QString> Texts;
    // The fill's rectangle around the text's box: the text's box alone lets
    // the ink of some glyphs out of it.
    QMargins Around;
    qreal Scale;
    // Whether images of the texts are kept from the second paint on (and
    // copied wherever their pixels fall on the fill alone).
    bool Kept;
};

const TCellsCase CellsCases[] = {
    {"Cells", {"Skill", "Woodcarving", "Level", "Exp", "Glassblowing"}, {4, 2, 4, 3}, 1, true},
    {"FillOfTheTextBoxAlone", {"Joinery", "jay", "W"}, {0, 0, 0, 0}, 1, true},
    {"TwoDevicePixelsAUnit", {"Skill", "Woodcarving"}, {4, 2, 4, 3}, 2, false},
};

class TCanvasCells : public testing::TestWithParam<TCellsCase> {};

// Paints the case's cells three times, each paint over the image left by the
// one before: on one canvas, or on a new one each time, whose texts are all
// drawn from their glyphs.
QImage PaintedCells(const TCellsCase& Case, bool OneCanvas) {
    constexpr int Paints = 3;
    QImage Image(QSize(ImageSize * 2, ImageSize) * Case.Scale, QImage::Format_RGB32);
    Image.setDevicePixelRatio(Case.Scale);
    Image.fill(PageColor);
    const QFontMetrics Metrics(CellFont());
    std::optional<TCanvas> Canvas;
    for (int Paint = 0; Paint < Paints; ++Paint) {
        if (!OneCanvas || !Canvas)
            Canvas.emplace(CellFont());
        QPainter Painter(&Image);
        // A clip through the middle of some texts, as a grid's edge cuts them.
        Painter.setClipRect(QRect(0, 0, 40, ImageSize));
        Canvas->BeginPaint(Painter);
        for (int Index = 0; Index < Case.Texts.size(); ++Index) {
            const QString& Text = Case.Texts[Index];
            const QPoint At(3 + 9 * (Index % 2), 4 + 21 * Index);
            Canvas->BrushColor = BrushColor;
            Canvas->FillRect(QRect(At, QSize(Canvas->TextWidth(Text), Metrics.height()))
                                 .marginsAdded(Case.Around));
            Canvas->FontColor = Index % 2 == 0 ? InkColor : QColor(Qt::white);
            Canvas->TextOut(At.x(), At.y(), Text);
        }
        Canvas->EndPaint();
    }
    EXPECT_EQ(Canvas->KeptImagePixels() > 0, OneCanvas && Case.Kept);
    return Image;
}

TEST_P(TCanvasCells, RepaintsFromKeptImagesGiveThePixelsOfTheGlyphs) {
    const QImage FromGlyphs = PaintedCells(GetParam(), false);
    ASSERT_FALSE(InkBounds(FromGlyphs).isEmpty());
    EXPECT_EQ(PaintedCells(GetParam(), true), FromGlyphs);
}

INSTANTIATE_TEST_SUITE_P(Cases, TCanvasCells, testing::ValuesIn(CellsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Many distinct texts drawn again keep images up to the pixel bound only.
TEST_F(TCanvasTest, KeptImagesStayWithinThePixelBound) {
    Image = QImage(ImageSize * 4, ImageSize, QImage::Format_RGB32);
    for (int Paint = 0; Paint < 2; ++Paint)
        PaintOnImage([&] {
            for (int Index = 0; Index < 2'000; ++Index) {
                Canvas.FillRect(Image.rect());
                Canvas.TextOut(5, 5, QStringLiteral("Weaving %1").arg(Index));
            }
        });
    EXPECT_GT(Canvas.KeptImagePixels(), 0);
    EXPECT_LE(Canvas.KeptImagePixels(), TCanvas::MaxKeptImagePixels);
}

// Many long distinct texts, each cut at the drawn bound.
constexpr int LongTexts = 100;
constexpr qsizetype LongTextChars = TCanvas::MaxTextChars + 1'000;

QString LongText(int Index) {
    return QString::number(Index) + QString(LongTextChars, 'W');
}

// Lays out texts drawn at a resolution the screen does not have, so that the
// painted device's own measures are remembered.
QImage PrintResolutionImage() {
    constexpr int DotsPerMeter = 11'811; // 300 dots per inch
    QImage Image(ImageSize, ImageSize, QImage::Format_RGB32);
    Image.setDotsPerMeterX(DotsPerMeter);
    Image.setDotsPerMeterY(DotsPerMeter);
    Image.fill(PageColor);
    return Image;
}

TEST_F(TCanvasTest, MeasuredTextsAreRememberedUpToTheCharacterBound) {
    EXPECT_EQ(Canvas.CachedChars(), 0);
    const int FirstWidth = Canvas.TextWidth(LongText(0));
    EXPECT_EQ(Canvas.CachedChars(), TCanvas::MaxTextChars);
    for (int Index = 1; Index < LongTexts; ++Index) {
        Canvas.TextWidth(LongText(Index));
        ASSERT_LE(Canvas.CachedChars(), TCanvas::MaxRememberedChars) << Index;
    }
    EXPECT_GT(Canvas.CachedChars(), 0);
    // What was forgotten measures the same when it is measured again.
    EXPECT_EQ(Canvas.TextWidth(LongText(0)), FirstWidth);
}

TEST_F(TCanvasTest, LaidOutTextsAreRememberedUpToTheCharacterBound) {
    Image = PrintResolutionImage();
    for (int Index = 0; Index < LongTexts; ++Index) {
        PaintOnImage([&] { Canvas.TextOut(5, 5, LongText(Index)); });
        ASSERT_LE(Canvas.CachedChars(), TCanvas::MaxRememberedChars) << Index;
    }
    EXPECT_GT(Canvas.CachedChars(), 0);
}

TEST_F(TCanvasTest, FontChangeForgetsEveryRememberedText) {
    Canvas.TextWidth("Pottery");
    Canvas.TextWidth("Weaving");
    EXPECT_EQ(Canvas.CachedChars(), 14);
    Canvas.Font.setPixelSize(20);
    Canvas.TextWidth("Joinery");
    EXPECT_EQ(Canvas.CachedChars(), 7);
}

TEST_F(TCanvasTest, TextOfAMillionWideGlyphsMeasuresTheBoundAndDrawsAcrossTheImage) {
    const QString Text(1'000'000, 'W');
    EXPECT_EQ(Canvas.TextWidth(Text), TCanvas::MaxTextWidth);
    PaintOnImage([&] { Canvas.TextOut(10, 25, Text); });
    EXPECT_EQ(BoundsOfColor(Image, BrushColor).right(), ImageSize - 1);
    EXPECT_EQ(InkBounds(Image).right(), ImageSize - 1);
}

// --- Clusters of many marks -----------------------------------------------------

QString Repeated(char32_t Char, int Count) {
    QString Text;
    for (int Index = 0; Index < Count; ++Index)
        Text += QString::fromUcs4(&Char, 1);
    return Text;
}

constexpr char32_t Acute = U'\u0301';
// A combining mark outside the basic plane (musical stem), two code units each.
constexpr char32_t CombiningStem = U'\U0001D165';
constexpr int StreamSafeMarks = TCanvas::MaxClusterChars - 1;

struct TClusterCase {
    const char* Name;
    QString Text;
    QString Bounded;
};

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
    EXPECT_EQ(Canvas.TextWidth(Case.Text),
              QFontMetrics(Canvas.Font).horizontalAdvance(Case.Bounded));
}

INSTANTIATE_TEST_SUITE_P(Texts, TCanvasClusters, testing::ValuesIn(ClusterCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Long texts under a clip -------------------------------------------------------

// Three glyph widths, far past what any screen shows.
QString LongMixedText() {
    return QString(1'000, 'x') + QString(2'000, 'W') + QString(TCanvas::MaxTextChars, 'i');
}

struct TClippedCase {
    const char* Name;
    int X;
};

class TCanvasClippedText : public testing::TestWithParam<TClippedCase> {};

// The clip of a grid's cell area, and a long text drawn from X: by the canvas,
// or by the painter's drawText of all that is drawn of it.
QImage ClippedImage(int X, bool ByCanvas) {
    const QRect Clip(20, 0, 80, ImageSize);
    constexpr int Y = 25;
    QImage Image(ImageSize, ImageSize, QImage::Format_RGB32);
    Image.fill(PageColor);
    QPainter Painter(&Image);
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
    Painter.drawText(QPoint(X, Y + Metrics.ascent()), TCanvas::DrawnPart(Text));
    return Image;
}

TEST_P(TCanvasClippedText, GivesThePixelsOfTheWholeTextWherePartOfItShows) {
    const QImage ByCanvas = ClippedImage(GetParam().X, true);
    EXPECT_FALSE(InkBounds(ByCanvas).isEmpty());
    EXPECT_EQ(ByCanvas, ClippedImage(GetParam().X, false));
}

// A cell's text starts at most half the widest width left of the cell area.
INSTANTIATE_TEST_SUITE_P(
    Starts, TCanvasClippedText,
    testing::Values(TClippedCase{"AtTheCellArea", 25}, TClippedCase{"ItsStartFarLeft", -6'000},
                    TClippedCase{"HalfTheBoundLeft", -TCanvas::MaxTextWidth / 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --- Fills -------------------------------------------------------------------------

// A device that shows nothing and counts the rectangles filled on it.
class TFillCountingDevice : public QPaintDevice {
public:
    int Fills() const { return FEngine.Fills; }
    QPaintEngine* paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric Metric) const override {
        switch (Metric) {
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
            return ImageSize;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return QImage(1, 1, QImage::Format_RGB32).logicalDpiY();
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class TEngine : public QPaintEngine {
    public:
        TEngine() : QPaintEngine(AllFeatures) {}
        int Fills = 0;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawRects(const QRect*, int Count) override { Fills += Count; }
        void drawRects(const QRectF*, int Count) override { Fills += Count; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override {}
        Type type() const override { return User; }
    };
    mutable TEngine FEngine;
};

const QRect Cell(10, 10, 60, 18);
const QColor OtherColor{255, 255, 0};

struct TFillCase {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
    int Fills;
};

const TFillCase FillCases[] = {
    {"CellFilledAgainAndATextInside",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.FillRect(Cell);
         Canvas.TextOut(Cell.left() + 3, Cell.top() + 2, "Skill");
     },
     1},
    {"HighlightPaintedOverInTheCellColour",
     [](TCanvas& Canvas) {
         Canvas.BrushColor = OtherColor;
         Canvas.FillRect(Cell);
         Canvas.BrushColor = BrushColor;
         Canvas.FillRect(Cell);
         Canvas.TextOut(Cell.left() + 3, Cell.top() + 2, "Skill");
     },
     1},
    {"TextWiderThanTheCell",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.TextOut(Cell.left() + 3, Cell.top() + 2, "WWWWWWWWWWWW");
     },
     2},
    {"TextOnAnotherColour",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.BrushColor = OtherColor;
         Canvas.TextOut(Cell.left() + 3, Cell.top() + 2, "Skill");
     },
     2},
    {"SecondTextOverTheFirst",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.TextOut(Cell.left() + 3, Cell.top() + 2, "Skill");
         Canvas.TextOut(Cell.left() + 3, Cell.top() + 2, "Level");
     },
     2},
    {"SmallerFillLeavesTheFirstPartlyShowing",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.FillRect(Cell.adjusted(2, 2, -2, -2));
     },
     2},
    {"TranslucentFillOverTheFirst",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.BrushColor.setAlpha(128);
         Canvas.FillRect(Cell);
     },
     2},
    {"PainterUsedInBetween",
     [](TCanvas& Canvas) {
         Canvas.FillRect(Cell);
         Canvas.Painter();
         Canvas.FillRect(Cell);
     },
     2},
};

class TCanvasFills : public testing::TestWithParam<TFillCase> {};

TEST_P(TCanvasFills, AFillIsDrawnOnlyWhereNothingPaintsItOverWholly) {
    TFillCountingDevice Device;
    QPainter Painter(&Device);
    TCanvas Canvas(CellFont());
    Canvas.BrushColor = BrushColor;
    Canvas.BeginPaint(Painter);
    GetParam().Draw(Canvas);
    Canvas.EndPaint();
    EXPECT_EQ(Device.Fills(), GetParam().Fills);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TCanvasFills, testing::ValuesIn(FillCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
