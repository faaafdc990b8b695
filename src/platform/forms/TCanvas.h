#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The drawing surface of a control: a brush colour for fills, a font with its
// colour for texts. Outside a paint it still measures texts in its font; drawing
// calls then do nothing.
class TCanvas {
public:
    explicit TCanvas(const QFont& Font = {});

    QColor BrushColor{Qt::white};
    QColor FontColor{Qt::black};
    QFont Font;

    void FillRect(const QRect& Rect);
    // Pixel width of Text in Font.
    int TextWidth(const QString& Text) const;
    // Draws Text with its top-left corner at (X, Y) on the brush colour, plain
    // text (never markup), not clipped to any cell.
    void TextOut(int X, int Y, const QString& Text);

    // Routes drawing to Painter until EndPaint (used by the control's paint).
    void BeginPaint(QPainter& Painter);
    void EndPaint();
    QPainter* Painter() const { return FPainter; }

private:
    QPainter* FPainter = nullptr;
};
