/*
 * Fills rectangles and draws single texts through a painter lent between BeginPaint and EndPaint,
 * and measures texts even without one. Each text is cut by DrawnPart before it is measured or
 * drawn, so both see the same characters. Widths are cached per text, separately for the screen
 * and for a device of another resolution. Metrics must run before Width, as it readies the metrics
 * and drops widths of an earlier font.
 */
#include "TCanvas.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

TCanvas::TCanvas(const QFont& Font) : Font(Font) {}

void TCanvas::FillRect(const QRect& Rect) {
    if (FPainter == nullptr)
        return;
    FPainter->fillRect(Rect, BrushColor);
}

QString TCanvas::DrawnPart(const QString& Text) {
    if (Text.size() <= MaxTextChars)
        return Text;
    qsizetype Length = MaxTextChars;
    // Cutting inside a surrogate pair would leave half a character. With a limit of 10 and a pair
    // at indexes 9 and 10, nine units remain.
    if (Text.at(Length - 1).isHighSurrogate())
        --Length;
    return Text.first(Length);
}

const QFontMetrics& TCanvas::TTextWidths::Metrics(const QFont& Font, const QPaintDevice* Device) {
    const int Dpi = Device != nullptr ? Device->logicalDpiY() : ScreenDevice;
    // Fonts that share their data, as the grid's do, compare at once.
    if (!FMetrics || Dpi != FDpi || Font != FFont) {
        FFont = Font;
        FDpi = Dpi;
        FMetrics.emplace(Font, Device);
        FWidths.clear();
    }
    return *FMetrics;
}

int TCanvas::TTextWidths::Width(const QString& DrawnText) {
    const auto Found = FWidths.constFind(DrawnText);
    if (Found != FWidths.cend())
        return *Found;
    if (FWidths.size() >= MaxRememberedWidths)
        FWidths.clear();
    const int Width = std::min(FMetrics->horizontalAdvance(DrawnText), MaxTextWidth);
    FWidths.insert(DrawnText, Width);
    return Width;
}

int TCanvas::TextWidth(const QString& Text) const {
    FWidths.Metrics(Font, nullptr);
    return FWidths.Width(DrawnPart(Text));
}

const QPaintDevice* TCanvas::MeasuringDevice(const QPaintDevice* Device) const {
    // A device at the screen's dots per inch measures as the screen does.
    const qreal Screen = FWidths.Metrics(Font, nullptr).fontDpi();
    return qRound(Screen) == Device->logicalDpiY() ? nullptr : Device;
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
    if (FPainter == nullptr)
        return;
    const QString Drawn = DrawnPart(Text);
    const QPaintDevice* Device = MeasuringDevice(FPainter->device());
    // Two caches keep screen measuring and device drawing from clearing each other's widths.
    TTextWidths& Widths = Device == nullptr ? FWidths : FDeviceWidths;
    const QFontMetrics& Metrics = Widths.Metrics(Font, Device);
    FPainter->fillRect(QRect(X, Y, Widths.Width(Drawn), Metrics.height()), BrushColor);
    FPainter->setFont(Font);
    FPainter->setPen(FontColor);
    // drawText takes the baseline, not the top: Y 10 with ascent 12 draws at 22.
    FPainter->drawText(QPoint(X, Y + Metrics.ascent()), Drawn);
}

void TCanvas::BeginPaint(QPainter& Painter) {
    FPainter = &Painter;
}

void TCanvas::EndPaint() {
    FPainter = nullptr;
}
