#include "TCanvas.h"

#include <QFontMetrics>
#include <QPainter>

TCanvas::TCanvas(const QFont& Font) : Font(Font) {}

void TCanvas::FillRect(const QRect& Rect) {
    if (FPainter == nullptr)
        return;
    FPainter->fillRect(Rect, BrushColor);
}

int TCanvas::TextWidth(const QString& Text) const {
    return QFontMetrics(Font).horizontalAdvance(Text);
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
    if (FPainter == nullptr)
        return;
    const QFontMetrics Metrics(Font, FPainter->device());
    FPainter->fillRect(QRect(X, Y, Metrics.horizontalAdvance(Text), Metrics.height()), BrushColor);
    FPainter->setFont(Font);
    FPainter->setPen(FontColor);
    FPainter->drawText(QPoint(X, Y + Metrics.ascent()), Text);
}

void TCanvas::BeginPaint(QPainter& Painter) {
    FPainter = &Painter;
}

void TCanvas::EndPaint() {
    FPainter = nullptr;
}
