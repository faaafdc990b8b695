#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QPaintDevice;
class QPainter;

// The drawing surface of a control: a brush colour for fills, a font with its
// colour for texts. Outside a paint it still measures texts in its font; drawing
// calls then do nothing.
//
// No screen shows more of a text than MaxTextWidth pixels, so a text is measured
// and drawn only as far as that: a wider one measures MaxTextWidth, and of a
// longer one only the first MaxTextChars characters count (at the narrowest
// glyph of an ordinary font, 2 pixels, they cover MaxTextWidth). Widths, and
// the glyphs of plain texts as laid out for the painted device, are remembered
// per text until the font changes, so a text is laid out once, not at every paint.
class TCanvas {
public:
    static constexpr int MaxTextWidth = 16'384;
    static constexpr qsizetype MaxTextChars = MaxTextWidth / 2;
    // Distinct texts remembered (width, glyphs), and their characters (their
    // glyphs cost far more than the texts), by each of the two measures; a text
    // that would pass either makes the measure forget all it remembered.
    static constexpr qsizetype MaxRememberedTexts = 4'096;
    static constexpr qsizetype MaxRememberedChars = 1 << 18;

    explicit TCanvas(const QFont& Font = {});

    QColor BrushColor{Qt::white};
    QColor FontColor{Qt::black};
    QFont Font;

    void FillRect(const QRect& Rect);
    // Pixel width of Text in Font, at most MaxTextWidth.
    int TextWidth(const QString& Text) const;
    // Draws Text with its top-left corner at (X, Y) on the brush colour, plain
    // text (never markup), not clipped to any cell.
    void TextOut(int X, int Y, const QString& Text);

    // Routes drawing to Painter until EndPaint (used by the control's paint).
    void BeginPaint(QPainter& Painter);
    void EndPaint();
    QPainter* Painter() const { return FPainter; }

    // Characters of the texts remembered now, by both measures together.
    qsizetype CachedChars() const;

    // The part of Text that is measured and drawn: all of it, or its first
    // MaxTextChars characters (never half a surrogate pair).
    static QString DrawnPart(const QString& Text);

private:
    // Metrics of one font on one kind of device (known by its logical dots per
    // inch; none: the screen's), with the widths of the texts measured in it and
    // the glyphs they were laid out into.
    class TTextCache {
    public:
        // A text cut by DrawnPart, measured in the font of the latest Metrics
        // call; its glyphs once it has been laid out.
        struct TText {
            int Width = 0;
            bool LaidOut = false;
            // Placed relative to the start of the baseline.
            QList<QGlyphRun> GlyphRuns;
        };

        const QFontMetrics& Metrics(const QFont& Font, const QPaintDevice* Device);
        TText& Text(const QString& DrawnText);
        void Forget();
        // Text, laid out for Device (of the latest Metrics call's dots per inch).
        const TText& LaidOutText(const QString& DrawnText, const QPaintDevice& Device);
        // Characters of the texts remembered.
        qsizetype Chars() const { return FChars; }

    private:
        static constexpr int ScreenDevice = 0;
        std::optional<QFontMetrics> FMetrics;
        QFont FFont;
        int FDpi = 0;
        QHash<QString, TText> FTexts;
        qsizetype FChars = 0;
    };

    // Whether Text lays out as QPainter::drawText would draw it: one line of
    // left-to-right Latin text, no control character, in a font without lines.
    bool LaysOutAsDrawn(const QString& Text) const;

    // Device, or none where it measures as the screen does.
    const QPaintDevice* MeasuringDevice(const QPaintDevice* Device) const;

    QPainter* FPainter = nullptr;
    // Measured on the default device (TextWidth) and on the painted one (TextOut).
    mutable TTextCache FWidths;
    TTextCache FDeviceWidths;
};
