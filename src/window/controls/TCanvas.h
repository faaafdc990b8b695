#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

class QPaintDevice;
class QPainter;

// The drawing surface of a control: a brush colour for fills, a font with its
// colour for texts. Outside a paint it still measures texts in its font; drawing
// calls then do nothing.
//
// Texts are laid out by Qt's own text layout and drawn as the glyphs it placed,
// so a text shows pixel for pixel as QPainter::drawText shows it, in every font
// rendering mode. No screen shows more of a text than MaxTextWidth pixels, so a
// text is measured and drawn only as far as that: a wider one measures
// MaxTextWidth, and of a longer one only the first MaxTextChars characters
// count (at the narrowest glyph of an ordinary font, 2 pixels, they cover
// MaxTextWidth). No grapheme cluster keeps more than MaxClusterChars code
// points, whose shaping cost grows with the square of their number. Each text
// is laid out once per font and device resolution and remembered, within
// MaxRememberedTexts and MaxRememberedChars, not at every paint; of a long one
// only the glyphs that can reach the painter's clip are drawn.
//
// A font with lines (underline, strike-out, overline) is drawn by the painter's
// drawText, which draws the lines; its texts are laid out at each paint.
class TCanvas {
public:
    static constexpr int MaxTextWidth = 16'384;
    static constexpr qsizetype MaxTextChars = MaxTextWidth / 2;
    // A starter and the 30 non-starters that Unicode's stream-safe text format
    // allows after it.
    static constexpr qsizetype MaxClusterChars = 31;
    // Texts of at most this many glyphs are drawn whole; of longer ones only
    // the glyphs within MaxInkReach line heights of the painter's clip.
    static constexpr qsizetype MaxGlyphsDrawnWhole = 64;
    static constexpr int MaxInkReach = 4;
    // A text longer than this is laid out in parts of its start until the part
    // reaches past MaxTextWidth.
    static constexpr qsizetype FirstLaidOutChars = 1'024;
    // Distinct texts remembered per font and resolution, and their characters
    // (their glyphs cost far more than the texts); a text that would pass
    // either bound makes the canvas forget all it remembered there.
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
    // The painter of the paint (none outside one), for drawing straight on it.
    QPainter* Painter() const;

    // The part of Text that is measured and drawn: all of it, or its first
    // MaxTextChars characters (never half a surrogate pair).
    static QString DrawnPart(const QString& Text);
    // Text with each grapheme cluster cut to its first MaxClusterChars code points.
    static QString WithBoundedClusters(const QString& Text);

private:
    // A text cut by DrawnPart and with bounded clusters, as laid out in one font.
    struct TText {
        int Width = 0;
        // Placed relative to the start of the baseline; none where the
        // painter draws the text itself.
        QList<QGlyphRun> GlyphRuns;
        // Of all the runs together.
        qsizetype Glyphs = 0;
        // Drawn by the painter's drawText, as Shown: in a font with lines.
        bool ByPainter = false;
        QString Shown;
    };

    // The texts laid out in one font on one kind of device (known by its
    // logical dots per inch; none: the screen's).
    class TTextCache {
    public:
        // Text as laid out in Font on Device; valid until the next call.
        const TText& Text(const QString& DrawnText, const QFont& Font, const QPaintDevice* Device);
        int Height() const { return FHeight; }
        int Ascent() const { return FAscent; }

    private:
        // Text laid out on one line, its glyphs placed relative to the start
        // of the baseline, and its advance rounded as QFontMetrics rounds it.
        struct TLaidOut {
            QList<QGlyphRun> Runs;
            int Advance = 0;
        };

        // Forgets every text unless Font on Device is the font they were laid out in.
        void UseFont(const QFont& Font, const QPaintDevice* Device);
        bool HasLines() const;
        TText Measure(const QString& DrawnText, const QPaintDevice* Device) const;
        TLaidOut LayOut(const QString& Text, const QPaintDevice* Device) const;
        // Text laid out, or as much of its start as can show.
        TLaidOut LayOutShowable(const QString& Text, const QPaintDevice* Device) const;

        QFont FFont;
        // Logical dots per inch of the device; 0 before the first font.
        int FDpi = 0;
        int FHeight = 0;
        int FAscent = 0;
        QHash<QString, TText> FTexts;
        qsizetype FChars = 0;
    };

    // Device, or none where it measures as the screen does.
    const QPaintDevice* MeasuringDevice(const QPaintDevice* Device) const;
    // Draws the glyphs of Drawn that can reach the clip, Baseline being its runs' origin.
    void DrawVisibleGlyphs(const QPoint& Baseline, const TText& Drawn, int Reach);

    QPainter* FPainter = nullptr;
    // Chosen once per paint: the measure for the painted device.
    const QPaintDevice* FPaintDevice = nullptr;
    // Texts at the screen's resolution (TextWidth, and TextOut on a device of
    // that resolution), and at the painted device's where it has another.
    mutable TTextCache FScreenTexts;
    TTextCache FDeviceTexts;
};
