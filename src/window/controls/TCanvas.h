#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

class QPaintDevice;

// The drawing surface of a control: a brush colour for fills, a font with its
// colour for texts. Outside a paint it still measures texts in its font; drawing
// calls then do nothing.
//
// No screen shows more of a text than MaxTextWidth pixels, so a text is measured
// and drawn only as far as that: a wider one measures MaxTextWidth, and of a
// longer one only the first MaxTextChars characters count (at the narrowest
// glyph of an ordinary font, 2 pixels, they cover MaxTextWidth). No grapheme
// cluster keeps more than MaxClusterChars code points, whose shaping cost grows
// with the square of their number. Widths, and the glyphs of texts as laid out,
// are remembered per text until the font changes, so a text is laid out once,
// not at every paint: a plain Latin text is laid out once for both its width and
// its glyphs; of its glyphs only those that can reach the visible part of the
// device are drawn. A short text drawn again in the same pen on a fill of the
// same colour, where that fill alone lies under all its ink, is copied from
// an image of it instead, pixel for pixel what its glyphs would give; a text
// of digits, new at nearly every lookup, is copied digit by digit from images
// prepared ahead for its pen and fill (PrepareDigitImages).
//
// Within a paint the canvas holds a fill back until something is drawn over it:
// a fill that the next fill covers wholly in an opaque colour is never drawn,
// and a text's background is not filled again where the latest fill, in the
// same colour, already lies under it. Both rest on the painter's clip staying
// as it is between the canvas calls; drawing straight on the painter goes
// through Painter(), which first draws whatever is held back.
class TCanvas {
public:
    static constexpr int MaxTextWidth = 16'384;
    static constexpr qsizetype MaxTextChars = MaxTextWidth / 2;
    // A starter and the 30 non-starters that Unicode's stream-safe text format
    // allows after it.
    static constexpr qsizetype MaxClusterChars = 31;
    // Texts other than plain Latin that the painter draws itself, as it lays
    // them out for each paint; a longer one is laid out once and drawn from its
    // glyphs. At 2 pixels a character, this many already pass any cell area.
    static constexpr qsizetype MaxPainterChars = 256;
    // Texts of at most this many glyphs are drawn whole; of longer ones only
    // the glyphs within MaxInkReach line heights of the painter's clip.
    static constexpr qsizetype MaxGlyphsDrawnWhole = 64;
    static constexpr int MaxInkReach = 4;
    // A text longer than this is laid out in parts of its start until the part
    // reaches past MaxTextWidth.
    static constexpr qsizetype FirstLaidOutChars = 1'024;
    // Distinct texts remembered (width, glyphs), and their characters (their
    // glyphs cost far more than the texts), by each of the two measures; a text
    // that would pass either makes the measure forget all it remembered.
    static constexpr qsizetype MaxRememberedTexts = 4'096;
    static constexpr qsizetype MaxRememberedChars = 1 << 18;
    // Pixels of the images of drawn texts kept, by each of the two measures
    // (about a megabyte at four bytes a pixel); past them texts are drawn from
    // their glyphs alone until the measure forgets what it remembered.
    static constexpr qsizetype MaxKeptImagePixels = 1 << 18;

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
    // The painter of the paint (none outside one), for drawing straight on it:
    // whatever the canvas holds back is drawn first.
    QPainter* Painter();

    // Readies the font's machinery for Text ahead of its first use: shapes
    // it, and draws each of its glyphs at every sub-pixel position on a
    // scratch image of Format at DevicePixelRatio, so that the glyphs are
    // rendered and cached for painters of that kind. Where the font lays out
    // digits side by side (TTextCache::PrepareDigits), texts of digits alone
    // are from then on placed from the digits' glyphs, not laid out, with the
    // same glyphs, positions and widths. Remembers no text and draws on no
    // control.
    void PrepareGlyphs(const QString& Text, QImage::Format Format, qreal DevicePixelRatio) const;
    // Once texts of digits are placed from the digits' glyphs (PrepareGlyphs),
    // draws each digit alone at every position within a pixel that such a text
    // can start one at, in Pen on an opaque Brush, for painters on raster
    // images of Format (32-bit pixels, one a unit) with the default hints, and
    // keeps the images. A text of digits then drawn in that pen on a fill of
    // that colour lying under all its ink is copied digit by digit, pixel for
    // pixel what its glyphs give, unless two of its digits' ink share a column
    // of pixels (there the glyphs' blending is not a copy). The images last
    // until the font changes, or the glyphs or the images are prepared again.
    void PrepareDigitImages(const QColor& Pen, const QColor& Brush, QImage::Format Format);
    // The digit images PrepareDigitImages made and kept.
    qsizetype DigitImageCount() const;

    // Characters of the texts remembered now, by both measures together.
    qsizetype CachedChars() const;
    // Pixels of the images of drawn texts kept now, by both measures together.
    qsizetype KeptImagePixels() const;

    // The part of Text that is measured and drawn: all of it, or its first
    // MaxTextChars characters (never half a surrogate pair).
    static QString DrawnPart(const QString& Text);
    // Text with each grapheme cluster cut to its first MaxClusterChars code points.
    static QString WithBoundedClusters(const QString& Text);

private:
    // A text as drawn on a fill of one colour in one pen: its ink and the fill
    // around it, copied in place of drawing its glyphs again.
    struct TTextImage {
        QImage Pixels;
        // Of Pixels' top-left corner, from the start of the baseline.
        QPoint Offset;
        QRgb Pen = 0;
        QRgb Brush = 0;
        QImage::Format Format = QImage::Format_Invalid;
        // Its ink reaches too far to be kept, or the text is never kept.
        bool Refused = false;
    };

    // A text cut by DrawnPart, as it is measured and drawn in one font.
    struct TText {
        int Width = 0;
        // Drawn from its glyphs, laid out with its width, not by the painter.
        bool FromGlyphs = false;
        // What the painter draws otherwise: the text with bounded clusters.
        QString Shown;
        // Placed relative to the start of the baseline.
        QList<QGlyphRun> GlyphRuns;
        // Of all the runs together.
        qsizetype Glyphs = 0;
        // Made at the second draw alike (pen, fill colour, pixel format), kept
        // until the next draw in another.
        mutable TTextImage Image;
    };

    // A digit as drawn alone at one position within a pixel, its ink and the
    // fill around it.
    struct TDigitImage {
        QImage Pixels;
        // Of Pixels' top-left corner, from the whole pixel at or before the
        // digit's start on the baseline.
        QPoint Offset;
    };

    // What PrepareDigitImages made: an image for each digit and each number
    // of fixed-point steps into a pixel (null where no text starts a digit
    // there, or where its ink reaches too far to be kept).
    struct TDigitImages {
        QRgb Pen = 0;
        QRgb Brush = 0;
        QImage::Format Format = QImage::Format_Invalid;
        QPainter::RenderHints Hints;
        std::vector<TDigitImage> Images;
    };

    // The glyph and advance of each digit, in the layout's fixed-point
    // steps, and the run they are placed in. The text placed last lies in
    // Placed, whose one run refers to PlacedGlyphs and PlacedPositions.
    struct TDigits {
        QGlyphRun Run;
        quint32 Glyphs[10] = {};
        qint64 Advances[10] = {};
        qreal Baseline = 0;
        TText Placed;
        std::vector<quint32> PlacedGlyphs;
        std::vector<QPointF> PlacedPositions;
        TDigitImages Images;
    };

    // Metrics of one font on one kind of device (known by its logical dots per
    // inch; none: the screen's), with the texts measured in it.
    class TTextCache {
    public:
        const QFontMetrics& Metrics(const QFont& Font, const QPaintDevice* Device);
        // The line height and ascent of the latest Metrics call's metrics,
        // asked of them once: each question goes through the font's engine.
        int Height() const { return FHeight; }
        int Ascent() const { return FAscent; }
        // DrawnText, measured in the font of the latest Metrics call, on
        // Device (of that call's dots per inch); laid out there if it is drawn
        // from glyphs. Valid until the next call.
        const TText& Text(const QString& DrawnText, const QPaintDevice* Device);
        void Forget();
        // Lays out every digit, and every string of two and of three digits,
        // in the font of the latest Metrics call on the screen; where each
        // lays out as its digits' glyphs side by side, each at the sum of the
        // advances before it (no kerning, no substitution), later texts of
        // digits alone are placed from the digits' glyphs, not laid out nor
        // remembered.
        void PrepareDigits();
        // What PrepareDigits found, for the font and device it was made in;
        // none where digits are laid out as any text.
        TDigits* Digits() { return FDigits ? &*FDigits : nullptr; }
        const TDigits* Digits() const { return FDigits ? &*FDigits : nullptr; }
        // Characters of the texts remembered.
        qsizetype Chars() const { return FChars; }
        // Whether images of Pixels more may be kept; counting them as kept.
        bool HasImageRoom(qsizetype Pixels) const;
        void KeepImagePixels(qsizetype Pixels) { FImagePixels += Pixels; }
        qsizetype ImagePixels() const { return FImagePixels; }

        // Text laid out on one line as drawText lays it out, its glyphs placed
        // relative to the start of the baseline, and its advance rounded as
        // QFontMetrics rounds it.
        struct TLaidOut {
            QList<QGlyphRun> Runs;
            int Advance = 0;
            // The advance as the layout has it, in its own fixed-point steps.
            qreal ExactAdvance = 0;
        };
        static TLaidOut LayOut(const QString& Text, const QFont& Font, const QPaintDevice* Device);

    private:
        static constexpr int ScreenDevice = 0;
        // Whether DrawnText lays out as QPainter::drawText would draw it: one
        // line of left-to-right Latin text, no control character, in a font
        // without lines.
        bool LaysOutAsDrawn(const QString& DrawnText) const;
        bool HasLines() const;
        const TText& Remember(const QString& DrawnText, const TText& Entry);
        TText Measure(const QString& DrawnText, const QPaintDevice* Device) const;
        // Text laid out, or as much of its start as can show.
        TLaidOut LayOutShowable(const QString& Text, const QPaintDevice* Device) const;

        // Whether each string of Length digits (all of them) lays out as
        // its digits placed side by side.
        bool DigitsLayOutSideBySide(const TDigits& Digits, int Length) const;
        // Valid until the next call, or until the digits are prepared again.
        const TText& PlacedDigits(const QString& DrawnText);

        std::optional<QFontMetrics> FMetrics;
        // Set by PrepareDigits, for the font and device it was made in.
        std::optional<TDigits> FDigits;
        QFont FFont;
        int FDpi = 0;
        int FHeight = 0;
        int FAscent = 0;
        QHash<QString, TText> FTexts;
        // The text asked for last, and its entry in FTexts (valid until the
        // next insertion or Forget): a control measures a text and then draws
        // it, and the second question is answered without hashing it again.
        QString FLastText;
        const TText* FLast = nullptr;
        qsizetype FChars = 0;
        qsizetype FImagePixels = 0;
    };

    struct TFill {
        QRect Rect;
        QColor Color;
    };

    // Device, or none where it measures as the screen does.
    const QPaintDevice* MeasuringDevice(const QPaintDevice* Device) const;
    // Draws the fill held back, if any.
    void Flush();
    // Whether the latest fill, drawn or held back, lies in the brush colour under Rect.
    bool LatestFillCovers(const QRect& Rect) const;
    // Set the pen to FontColor and the font to Font unless they are so already.
    void UsePenColor();
    void UseFont();
    // Draws the glyphs of Drawn that can show, Baseline being its runs' origin.
    void DrawVisibleGlyphs(const QPoint& Baseline, const TText& Drawn, int Reach);
    // The image painted on, where a copy of a text's pixels lands exactly as
    // its glyphs would: a raster image of 32-bit pixels, one per unit, at whole
    // pixel offsets. None otherwise.
    const QImage* CopyableTarget() const;
    // Draws Drawn by copying its image, made now if this is its second draw
    // alike, where all its pixels fall on Uniform, which holds the brush
    // colour alone; false where it must be drawn from its glyphs.
    bool DrawKeptImage(TTextCache& Cache, const QPoint& Baseline, const TText& Drawn,
                       const QRect& Uniform);
    // Draws Drawn on a scratch image of the brush colour and keeps its ink and
    // the fill around it in Drawn's image; false, and never again for this
    // text, if the ink reaches the edge of the scratch image or no room is left.
    bool KeepImage(TTextCache& Cache, const TText& Drawn, QImage::Format Format);
    // Draws DrawnText, the text of digits Digits placed last, by copying the
    // prepared image of each digit, where all are prepared for this pen, fill
    // and target, each falls on Uniform and no two share a column of pixels;
    // false where it must be drawn from its glyphs.
    bool DrawDigitImages(const TDigits& Digits, const QString& DrawnText, const QPoint& Baseline,
                         const QRect& Uniform);
    // Forgets what the canvas knows of the painter's state and the pixels.
    void ForgetPaintState();

    QPainter* FPainter = nullptr;
    // Chosen once per paint: the measure for the painted device.
    const QPaintDevice* FPaintDevice = nullptr;
    // The pen's colour and the font as the canvas set them in this paint.
    std::optional<QColor> FPenColor;
    std::optional<QFont> FPainterFont;
    std::optional<TFill> FHeldFill;
    std::optional<TFill> FDrawnFill;
    // Measured on the default device (TextWidth) and on the painted one (TextOut).
    mutable TTextCache FWidths;
    TTextCache FDeviceWidths;
    // Where KeepImage draws.
    QImage FScratch;
};
