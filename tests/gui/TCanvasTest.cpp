#include "forms/TCanvas.h"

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
    const QString Drawn = TCanvas::DrawnPart(Case.Text);
    EXPECT_EQ(Drawn.size(), Case.DrawnChars);
    EXPECT_TRUE(Case.Text.startsWith(Drawn));
    const int Full = QFontMetrics(Canvas.Font).horizontalAdvance(Drawn);
    EXPECT_EQ(Canvas.TextWidth(Case.Text), std::min(Full, TCanvas::MaxTextWidth));
    EXPECT_LE(Canvas.TextWidth(Case.Text), TCanvas::MaxTextWidth);
}

INSTANTIATE_TEST_SUITE_P(Texts, TCanvasBound, testing::ValuesIn(BoundCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TCanvasTest, TextOfAMillionWideGlyphsMeasuresTheBoundAndDrawsAcrossTheImage) {
    const QString Text(1'000'000, 'W');
    EXPECT_EQ(Canvas.TextWidth(Text), TCanvas::MaxTextWidth);
    PaintOnImage([&] { Canvas.TextOut(10, 25, Text); });
    EXPECT_EQ(BoundsOfColor(Image, BrushColor).right(), ImageSize - 1);
    EXPECT_EQ(InkBounds(Image).right(), ImageSize - 1);
}

} // namespace
