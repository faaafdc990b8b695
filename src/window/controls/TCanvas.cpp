#include "TCanvas.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>

namespace {

// Printable ASCII, from the space to the delete character (not included).
constexpr char16_t Space = 0x20;
constexpr char16_t Delete = 0x7F;
// The Latin letters after it, from the no-break space up to the IPA extensions
// (not included).
constexpr char16_t NoBreakSpace = 0xA0;
constexpr char16_t IpaExtensions = 0x250;
// It shows only where a line breaks.
constexpr char16_t SoftHyphen = 0xAD;

// Printable ASCII and the Latin letters after it, which shape one to one and
// never change direction; not the soft hyphen.
bool IsPlainLatin(QChar Char) {
    const char16_t Code = Char.unicode();
    return (Code >= Space && Code < Delete) ||
           (Code >= NoBreakSpace && Code < IpaExtensions && Code != SoftHyphen);
}

// End of the first Count code points of Text from Start on, at most End.
qsizetype AfterCodePoints(const QString& Text, qsizetype Start, qsizetype End, qsizetype Count) {
    qsizetype At = Start;
    for (qsizetype Seen = 0; At < End && Seen < Count; ++Seen)
        At += Text.at(At).isHighSurrogate() && At + 1 < End && Text.at(At + 1).isLowSurrogate() ? 2
                                                                                                : 1;
    return At;
}

// Text up to Length, moved on to the end of the grapheme cluster it falls in,
// which no more than Reach code units further on ends.
qsizetype ClusterEnd(const QString& Text, qsizetype Length, qsizetype Reach) {
    if (Length >= Text.size())
        return Text.size();
    // A cluster boundary is told by the characters next to it.
    const qsizetype From = std::max<qsizetype>(0, Length - Reach);
    const QStringView Around =
        QStringView(Text).sliced(From, std::min(Text.size() - From, 2 * Reach));
    QTextBoundaryFinder Clusters(QTextBoundaryFinder::Grapheme, Around.data(),
                                 static_cast<int>(Around.size()));
    Clusters.setPosition(static_cast<int>(Length - From));
    if (Clusters.isAtBoundary())
        return Length;
    const qsizetype Next = Clusters.toNextBoundary();
    return Next < 0 ? Text.size() : From + Next;
}

constexpr int DigitCount = 10;
// Strings of up to this many digits are laid out to tell whether the font
// places digits side by side: kerning pairs and substitutions of two or three
// glyphs show in them.
constexpr int CheckedDigitStrings = 3;
// Steps of a pixel in the text layout's fixed-point numbers.
constexpr int PixelSteps = 64;
constexpr qreal FixedSteps = PixelSteps;

bool IsDigits(const QString& Text) {
    return !Text.isEmpty() && std::all_of(Text.cbegin(), Text.cend(),
                                          [](QChar Char) { return Char >= u'0' && Char <= u'9'; });
}

// Sub-pixel positions at which glyphs are prepared, twelfths of a pixel: the
// font engine keeps at most twelve images of a glyph, one per equal part of a
// pixel, so a glyph drawn at each twelfth meets every part it keeps. It also
// keeps one more: a glyph whose position lies in the last fixed-point step
// before a whole pixel is filed under that whole pixel, apart from the
// glyph at the pixel itself.
constexpr int PreparedSubPixelSteps = 12;
constexpr qreal LastStepBeforePixel = (FixedSteps - 1) / FixedSteps;

// The bounds of the pixels of Area of a 32-bit Image that differ from Area's
// top-left one. Most lines have no ink, and in the others it lies far from
// both ends, where the search for it starts.
QRect InkBounds(const QImage& Image, const QRect& Area) {
    const quint32 Fill =
        reinterpret_cast<const quint32*>(Image.constScanLine(Area.top()))[Area.left()];
    const auto IsInk = [Fill](quint32 Pixel) { return Pixel != Fill; };
    int Left = Area.right() + 1;
    int Right = -1;
    int Top = -1;
    int Bottom = -1;
    // A line of fill alone, compared whole with each line of Area.
    const std::vector<quint32> FillLine(std::size_t(Area.width()), Fill);
    const std::size_t LineBytes = FillLine.size() * sizeof(quint32);
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
        const auto* Line = reinterpret_cast<const quint32*>(Image.constScanLine(Y));
        const quint32* Begin = Line + Area.left();
        const quint32* End = Line + Area.right() + 1;
        if (std::memcmp(Begin, FillLine.data(), LineBytes) == 0)
            continue;
        const quint32* First = std::find_if(Begin, End, IsInk);
        const auto Last =
            std::find_if(std::make_reverse_iterator(End), std::make_reverse_iterator(First), IsInk);
        Left = std::min(Left, int(First - Line));
        Right = std::max(Right, int(Last.base() - 1 - Line));
        Top = Top < 0 ? Y : Top;
        Bottom = Y;
    }
    return Right < 0 ? QRect() : QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}

qsizetype GlyphCount(const QList<QGlyphRun>& Runs) {
    qsizetype Count = 0;
    for (const QGlyphRun& Run : Runs)
        Count += Run.glyphIndexes().size();
    return Count;
}

} // namespace

TCanvas::TCanvas(const QFont& Font) : Font(Font) {}

QString TCanvas::DrawnPart(const QString& Text) {
    if (Text.size() <= MaxTextChars)
        return Text;
    qsizetype Length = MaxTextChars;
    if (Text.at(Length - 1).isHighSurrogate())
        --Length;
    return Text.first(Length);
}

QString TCanvas::WithBoundedClusters(const QString& Text) {
    QTextBoundaryFinder Clusters(QTextBoundaryFinder::Grapheme, Text);
    QString Bounded;
    bool Cut = false;
    qsizetype Start = 0;
    for (qsizetype End = Clusters.toNextBoundary(); End != -1;
         Start = End, End = Clusters.toNextBoundary()) {
        const qsizetype Kept = AfterCodePoints(Text, Start, End, MaxClusterChars);
        if (Kept != End && !Cut) {
            Cut = true;
            Bounded = Text.first(Start);
        }
        if (Cut)
            Bounded += QStringView(Text).sliced(Start, Kept - Start);
    }
    return Cut ? Bounded : Text;
}

const QFontMetrics& TCanvas::TTextCache::Metrics(const QFont& Font, const QPaintDevice* Device) {
    const int Dpi = Device != nullptr ? Device->logicalDpiY() : ScreenDevice;
    // Fonts that share their data, as the grid's do, compare at once.
    if (!FMetrics || Dpi != FDpi || (!Font.isCopyOf(FFont) && Font != FFont)) {
        FFont = Font;
        FDpi = Dpi;
        FMetrics.emplace(Font, Device);
        FHeight = FMetrics->height();
        FAscent = FMetrics->ascent();
        FDigits.reset();
        Forget();
    }
    return *FMetrics;
}

bool TCanvas::TTextCache::HasLines() const {
    return FFont.underline() || FFont.strikeOut() || FFont.overline();
}

bool TCanvas::TTextCache::LaysOutAsDrawn(const QString& DrawnText) const {
    return !HasLines() && std::all_of(DrawnText.cbegin(), DrawnText.cend(), IsPlainLatin);
}

// A plain text is laid out once for its width and glyphs: its advance in the
// layout is the one QFontMetrics gives. Any other text is measured as the
// painter draws it, with its clusters bounded; one too long for the painter to
// lay out at every paint is laid out once as well.
TCanvas::TText TCanvas::TTextCache::Measure(const QString& DrawnText,
                                            const QPaintDevice* Device) const {
    TText Measured;
    const bool Plain = LaysOutAsDrawn(DrawnText);
    if (!Plain)
        Measured.Shown = WithBoundedClusters(DrawnText);
    Measured.FromGlyphs = Plain || (!HasLines() && Measured.Shown.size() > MaxPainterChars);
    if (!Measured.FromGlyphs) {
        Measured.Width = std::min(FMetrics->horizontalAdvance(Measured.Shown), MaxTextWidth);
        return Measured;
    }
    TLaidOut LaidOut = LayOutShowable(Plain ? DrawnText : Measured.Shown, Device);
    Measured.GlyphRuns = std::move(LaidOut.Runs);
    Measured.Glyphs = GlyphCount(Measured.GlyphRuns);
    Measured.Width = std::min(LaidOut.Advance, MaxTextWidth);
    Measured.Shown.clear();
    return Measured;
}

TCanvas::TTextCache::TLaidOut TCanvas::TTextCache::LayOut(const QString& Text, const QFont& Font,
                                                          const QPaintDevice* Device) {
    QTextLayout Layout(Text, Font, Device);
    // Kept after endLayout, the shaped glyphs serve glyphRuns, which would
    // otherwise shape the text again.
    Layout.setCacheEnabled(true);
    QTextOption Option;
    Option.setTextDirection(Qt::LeftToRight);
    Option.setWrapMode(QTextOption::NoWrap);
    Layout.setTextOption(Option);
    Layout.beginLayout();
    const QTextLine Line = Layout.createLine();
    Layout.endLayout();
    TLaidOut LaidOut{Layout.glyphRuns(), qRound(Line.horizontalAdvance()),
                     Line.horizontalAdvance()};
    for (QGlyphRun& Run : LaidOut.Runs) {
        QList<QPointF> Positions = Run.positions();
        for (QPointF& Position : Positions)
            Position.ry() -= Line.ascent();
        Run.setPositions(Positions);
    }
    return LaidOut;
}

// No text shows further than MaxTextWidth from its start, so a long one is laid
// out only as far as reaches past that: by a line height, more than any pair of
// glyphs at the cut could draw back. Its width is then MaxTextWidth whether it
// was laid out whole or not.
TCanvas::TTextCache::TLaidOut
TCanvas::TTextCache::LayOutShowable(const QString& Text, const QPaintDevice* Device) const {
    const int Reach = MaxTextWidth + FHeight;
    // Clusters are bounded already: none is longer than this.
    constexpr qsizetype ClusterReach = 2 * MaxClusterChars;
    qsizetype Length = ClusterEnd(Text, FirstLaidOutChars, ClusterReach);
    while (true) {
        TLaidOut LaidOut = LayOut(Length == Text.size() ? Text : Text.first(Length), FFont, Device);
        if (Length == Text.size() || LaidOut.Advance >= Reach)
            return LaidOut;
        // As many more characters as, at the average width so far, reach
        // past the bound by a quarter.
        const qint64 Wanted = qint64(Length) * Reach / std::max(LaidOut.Advance, 1) * 5 / 4;
        Length = ClusterEnd(Text, std::max<qint64>(Wanted, 2 * Length), ClusterReach);
    }
}

const TCanvas::TText& TCanvas::TTextCache::Text(const QString& DrawnText,
                                                const QPaintDevice* Device) {
    if (FDigits && Device == nullptr && !HasLines() && IsDigits(DrawnText))
        return PlacedDigits(DrawnText);
    // Sharing its data, the text is the one asked for last.
    if (FLast != nullptr && DrawnText.isSharedWith(FLastText))
        return *FLast;
    const auto Found = FTexts.constFind(DrawnText);
    if (Found != FTexts.cend())
        return Remember(DrawnText, *Found);
    if (FTexts.size() >= MaxRememberedTexts || FChars + DrawnText.size() > MaxRememberedChars)
        Forget();
    FChars += DrawnText.size();
    return Remember(DrawnText, *FTexts.insert(DrawnText, Measure(DrawnText, Device)));
}

const TCanvas::TText& TCanvas::TTextCache::Remember(const QString& DrawnText, const TText& Entry) {
    FLastText = DrawnText;
    FLast = &Entry;
    return Entry;
}

bool TCanvas::TTextCache::DigitsLayOutSideBySide(const TDigits& Digits, int Length) const {
    int Combinations = 1;
    for (int Place = 0; Place < Length; ++Place)
        Combinations *= DigitCount;
    for (int Combination = 0; Combination < Combinations; ++Combination) {
        QString Text;
        for (int Rest = Combination, Place = 0; Place < Length; ++Place, Rest /= DigitCount)
            Text.prepend(QChar(u'0' + Rest % DigitCount));
        const TLaidOut LaidOut = LayOut(Text, FFont, nullptr);
        if (LaidOut.Runs.size() != 1 || LaidOut.Runs[0].rawFont() != Digits.Run.rawFont())
            return false;
        const QList<quint32> Glyphs = LaidOut.Runs[0].glyphIndexes();
        const QList<QPointF> Positions = LaidOut.Runs[0].positions();
        if (Glyphs.size() != Length || Positions.size() != Length)
            return false;
        qint64 X = 0;
        for (int Place = 0; Place < Length; ++Place) {
            const int Digit = Text.at(Place).unicode() - u'0';
            if (Glyphs[Place] != Digits.Glyphs[Digit] ||
                Positions[Place] != QPointF(qreal(X) / FixedSteps, Digits.Baseline))
                return false;
            X += Digits.Advances[Digit];
        }
        if (LaidOut.ExactAdvance != qreal(X) / FixedSteps)
            return false;
    }
    return true;
}

void TCanvas::TTextCache::PrepareDigits() {
    FDigits.reset();
    TDigits Digits;
    for (int Digit = 0; Digit < DigitCount; ++Digit) {
        const TLaidOut LaidOut = LayOut(QString(QChar(u'0' + Digit)), FFont, nullptr);
        if (LaidOut.Runs.size() != 1 || LaidOut.Runs[0].glyphIndexes().size() != 1)
            return;
        const QGlyphRun& Run = LaidOut.Runs[0];
        const QPointF At = Run.positions().at(0);
        const qreal Steps = LaidOut.ExactAdvance * FixedSteps;
        if (Digit == 0) {
            Digits.Run = Run;
            Digits.Baseline = At.y();
        }
        if (At != QPointF(0, Digits.Baseline) || Run.rawFont() != Digits.Run.rawFont() ||
            Steps != std::floor(Steps))
            return;
        Digits.Glyphs[Digit] = Run.glyphIndexes().at(0);
        Digits.Advances[Digit] = static_cast<qint64>(Steps);
    }
    for (int Length = 2; Length <= CheckedDigitStrings; ++Length)
        if (!DigitsLayOutSideBySide(Digits, Length))
            return;
    Digits.Run.setBoundingRect(QRectF());
    Digits.Placed.FromGlyphs = true;
    // It holds a different text at each use.
    Digits.Placed.Image.Refused = true;
    Digits.Placed.GlyphRuns.append(Digits.Run);
    FDigits = std::move(Digits);
}

// As LayOutShowable lays it out: the glyphs up to where none can show, the
// width of the whole text. Placing them costs less than remembering them.
const TCanvas::TText& TCanvas::TTextCache::PlacedDigits(const QString& DrawnText) {
    const qint64 Reach = qint64(MaxTextWidth + FHeight) * FixedSteps;
    FDigits->PlacedGlyphs.clear();
    FDigits->PlacedPositions.clear();
    qint64 X = 0;
    for (const QChar Char : DrawnText) {
        const int Digit = Char.unicode() - u'0';
        if (X < Reach) {
            FDigits->PlacedGlyphs.push_back(FDigits->Glyphs[Digit]);
            FDigits->PlacedPositions.emplace_back(qreal(X) / FixedSteps, FDigits->Baseline);
        }
        X += FDigits->Advances[Digit];
    }
    TText& Placed = FDigits->Placed;
    Placed.Glyphs = static_cast<qsizetype>(FDigits->PlacedGlyphs.size());
    Placed.Width = std::min(qRound(qreal(X) / FixedSteps), MaxTextWidth);
    Placed.GlyphRuns.first().setRawData(FDigits->PlacedGlyphs.data(),
                                        FDigits->PlacedPositions.data(),
                                        static_cast<int>(Placed.Glyphs));
    return Placed;
}

void TCanvas::TTextCache::Forget() {
    FLast = nullptr;
    FLastText.clear();
    FTexts.clear();
    FChars = 0;
    FImagePixels = 0;
}

bool TCanvas::TTextCache::HasImageRoom(qsizetype Pixels) const {
    return FImagePixels + Pixels <= MaxKeptImagePixels;
}

qsizetype TCanvas::CachedChars() const {
    return FWidths.Chars() + FDeviceWidths.Chars();
}

qsizetype TCanvas::KeptImagePixels() const {
    return FWidths.ImagePixels() + FDeviceWidths.ImagePixels();
}

int TCanvas::TextWidth(const QString& Text) const {
    FWidths.Metrics(Font, nullptr);
    return FWidths.Text(DrawnPart(Text), nullptr).Width;
}

const QPaintDevice* TCanvas::MeasuringDevice(const QPaintDevice* Device) const {
    // A device at the screen's dots per inch measures as the screen does.
    const qreal Screen = FWidths.Metrics(Font, nullptr).fontDpi();
    return qRound(Screen) == Device->logicalDpiY() ? nullptr : Device;
}

void TCanvas::FillRect(const QRect& Rect) {
    if (FPainter == nullptr)
        return;
    // A fill held back that this one paints over wholly need never be drawn.
    const bool Hidden = FHeldFill && BrushColor.alpha() == 255 && Rect.contains(FHeldFill->Rect);
    if (!Hidden)
        Flush();
    FHeldFill = TFill{Rect, BrushColor};
    FDrawnFill.reset();
}

void TCanvas::Flush() {
    if (!FHeldFill)
        return;
    FPainter->fillRect(FHeldFill->Rect, FHeldFill->Color);
    FDrawnFill = FHeldFill;
    FHeldFill.reset();
}

bool TCanvas::LatestFillCovers(const QRect& Rect) const {
    const std::optional<TFill>& Latest = FHeldFill ? FHeldFill : FDrawnFill;
    return Latest && BrushColor.alpha() == 255 && Latest->Color == BrushColor &&
           Latest->Rect.contains(Rect);
}

void TCanvas::UsePenColor() {
    if (FPenColor == FontColor)
        return;
    FPainter->setPen(FontColor);
    FPenColor = FontColor;
}

void TCanvas::UseFont() {
    if (FPainterFont && FPainterFont->isCopyOf(Font))
        return;
    FPainter->setFont(Font);
    FPainterFont = Font;
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
    if (FPainter == nullptr)
        return;
    TTextCache& Cache = FPaintDevice == nullptr ? FWidths : FDeviceWidths;
    Cache.Metrics(Font, FPaintDevice);
    const QString Shown = DrawnPart(Text);
    const TText& Drawn = Cache.Text(Shown, FPaintDevice);
    const QRect Background(X, Y, Drawn.Width, Cache.Height());
    const bool Filled = LatestFillCovers(Background);
    // What holds the brush colour alone once the background is filled.
    const QRect Uniform = Filled ? (FHeldFill ? FHeldFill : FDrawnFill)->Rect : Background;
    Flush();
    if (!Filled)
        FPainter->fillRect(Background, BrushColor);
    FDrawnFill.reset();
    const QPoint Baseline(X, Y + Cache.Ascent());
    if (Drawn.FromGlyphs) {
        const TDigits* Digits = Cache.Digits();
        const bool Copied = Digits != nullptr && &Drawn == &Digits->Placed
                                ? DrawDigitImages(*Digits, Shown, Baseline, Uniform)
                                : DrawKeptImage(Cache, Baseline, Drawn, Uniform);
        if (!Copied) {
            UsePenColor();
            DrawVisibleGlyphs(Baseline, Drawn, MaxInkReach * Cache.Height());
        }
        return;
    }
    UsePenColor();
    UseFont();
    FPainter->drawText(Baseline, Drawn.Shown);
}

// Every glyph is drawn by itself, so leaving out those whose ink cannot reach
// the clip changes no pixel.
void TCanvas::DrawVisibleGlyphs(const QPoint& Baseline, const TText& Drawn, int Reach) {
    const QList<QGlyphRun>& Runs = Drawn.GlyphRuns;
    if (Drawn.Glyphs <= MaxGlyphsDrawnWhole || !FPainter->hasClipping()) {
        for (const QGlyphRun& Run : Runs)
            FPainter->drawGlyphRun(Baseline, Run);
        return;
    }
    const QRectF Clip = FPainter->clipBoundingRect();
    const qreal Left = Clip.left() - Reach - Baseline.x();
    const qreal Right = Clip.right() + Reach - Baseline.x();
    for (const QGlyphRun& Run : Runs) {
        const QList<quint32> Indexes = Run.glyphIndexes();
        const QList<QPointF> Positions = Run.positions();
        QList<quint32> ShownIndexes;
        QList<QPointF> ShownPositions;
        for (qsizetype Glyph = 0; Glyph < Positions.size(); ++Glyph)
            if (Positions[Glyph].x() >= Left && Positions[Glyph].x() <= Right) {
                ShownIndexes.append(Indexes[Glyph]);
                ShownPositions.append(Positions[Glyph]);
            }
        if (ShownIndexes.size() == Indexes.size()) {
            FPainter->drawGlyphRun(Baseline, Run);
        } else if (!ShownIndexes.isEmpty()) {
            QGlyphRun Shown = Run;
            Shown.setGlyphIndexes(ShownIndexes);
            Shown.setPositions(ShownPositions);
            FPainter->drawGlyphRun(Baseline, Shown);
        }
    }
}

const QImage* TCanvas::CopyableTarget() const {
    const QPaintEngine* Engine = FPainter->paintEngine();
    if (Engine == nullptr || Engine->type() != QPaintEngine::Raster)
        return nullptr;
    const QPaintDevice* Device = Engine->paintDevice();
    if (Device == nullptr || Device->devType() != QInternal::Image)
        return nullptr;
    const auto* Target = static_cast<const QImage*>(Device);
    const QTransform Transform = FPainter->deviceTransform();
    const bool WholePixels = Transform.type() <= QTransform::TxTranslate &&
                             Transform.dx() == std::floor(Transform.dx()) &&
                             Transform.dy() == std::floor(Transform.dy());
    const bool Plain = FPainter->opacity() == 1 &&
                       FPainter->compositionMode() == QPainter::CompositionMode_SourceOver;
    return Target->depth() == 32 && Target->devicePixelRatio() == 1 && WholePixels && Plain
               ? Target
               : nullptr;
}

bool TCanvas::DrawKeptImage(TTextCache& Cache, const QPoint& Baseline, const TText& Drawn,
                            const QRect& Uniform) {
    TTextImage& Image = Drawn.Image;
    const QImage* Target = CopyableTarget();
    if (Image.Refused || Target == nullptr || BrushColor.alpha() != 255 ||
        Drawn.Glyphs > MaxGlyphsDrawnWhole)
        return false;
    const QRgb Pen = FontColor.rgba();
    const QRgb Brush = BrushColor.rgba();
    // A first draw alike is drawn from the glyphs: a text shown once, as a
    // new figure mostly is, costs no image.
    if (Image.Pen != Pen || Image.Brush != Brush || Image.Format != Target->format()) {
        Image = TTextImage{QImage(), QPoint(), Pen, Brush, Target->format(), false};
        return false;
    }
    if (Image.Pixels.isNull() && !KeepImage(Cache, Drawn, Target->format()))
        return false;
    const QRect Covered(Baseline + Image.Offset, Image.Pixels.size());
    if (!Uniform.contains(Covered))
        return false;
    FPainter->drawImage(Covered.topLeft(), Image.Pixels);
    return true;
}

bool TCanvas::DrawDigitImages(const TDigits& Digits, const QString& DrawnText,
                              const QPoint& Baseline, const QRect& Uniform) {
    const TDigitImages& Prepared = Digits.Images;
    const QImage* Target = CopyableTarget();
    if (Target == nullptr || Prepared.Images.empty() || Prepared.Pen != FontColor.rgba() ||
        Prepared.Brush != BrushColor.rgba() || Prepared.Format != Target->format() ||
        Prepared.Hints != FPainter->renderHints() || DrawnText.size() > MaxGlyphsDrawnWhole)
        return false;
    // The first pass finds whether every digit can be copied, the second copies.
    for (const bool Copy : {false, true}) {
        int InkRight = std::numeric_limits<int>::min();
        qint64 X = 0;
        for (const QChar Char : DrawnText) {
            const int Digit = Char.unicode() - u'0';
            const TDigitImage& Image = Prepared.Images[Digit * PixelSteps + X % PixelSteps];
            const QPoint At = Baseline + QPoint(int(X / PixelSteps), 0) + Image.Offset;
            if (Copy) {
                FPainter->drawImage(At, Image.Pixels);
            } else {
                const QRect Covered(At, Image.Pixels.size());
                if (Image.Pixels.isNull() || Covered.left() <= InkRight ||
                    !Uniform.contains(Covered))
                    return false;
                InkRight = Covered.right();
            }
            X += Digits.Advances[Digit];
        }
    }
    return true;
}

bool TCanvas::KeepImage(TTextCache& Cache, const TText& Drawn, QImage::Format Format) {
    // The ink of a glyph keeps within a line height of the text's box here,
    // or the text is not kept.
    const int Margin = Cache.Height();
    const QPoint Origin(Margin, Margin + Cache.Ascent());
    TTextImage& Image = Drawn.Image;
    const QSize Size(Drawn.Width + 2 * Margin, Cache.Height() + 2 * Margin);
    if (!Cache.HasImageRoom(qsizetype(Size.width()) * Size.height())) {
        Image.Refused = true;
        return false;
    }
    // One scratch image for all, grown as needed: a painter on a new image
    // would set up a paint engine of its own each time.
    if (FScratch.format() != Format || FScratch.width() < Size.width() ||
        FScratch.height() < Size.height())
        FScratch = QImage(Size.expandedTo(FScratch.size()), Format);
    const QRect Area(QPoint(0, 0), Size);
    QPainter Painter(&FScratch);
    Painter.setClipRect(Area);
    Painter.fillRect(Area, BrushColor);
    Painter.setRenderHints(FPainter->renderHints());
    Painter.setPen(FontColor);
    for (const QGlyphRun& Run : Drawn.GlyphRuns)
        Painter.drawGlyphRun(Origin, Run);
    Painter.end();
    const QRect Ink = InkBounds(FScratch, Area);
    if (Ink.isEmpty() || !Area.adjusted(1, 1, -1, -1).contains(Ink)) {
        Image.Refused = true;
        return false;
    }
    Cache.KeepImagePixels(qsizetype(Ink.width()) * Ink.height());
    Image.Pixels = FScratch.copy(Ink);
    Image.Offset = Ink.topLeft() - Origin;
    return true;
}

void TCanvas::PrepareGlyphs(const QString& Text, QImage::Format Format,
                            qreal DevicePixelRatio) const {
    const QFontMetrics& Metrics = FWidths.Metrics(Font, nullptr);
    FWidths.PrepareDigits();
    const QList<QGlyphRun> Runs = TTextCache::LayOut(Text, Font, nullptr).Runs;
    // Each glyph in a cell of its own, a line height wide, so that none is
    // drawn over another and each lies wholly in the image.
    const int Cell = Metrics.height() + 1;
    const qsizetype Glyphs = GlyphCount(Runs);
    QImage Scratch(QSize(static_cast<int>(Glyphs + 1) * Cell, Cell * 2) * DevicePixelRatio, Format);
    Scratch.setDevicePixelRatio(DevicePixelRatio);
    Scratch.fill(Qt::transparent);
    QPainter Painter(&Scratch);
    for (const QGlyphRun& Run : Runs) {
        const QList<quint32> Indexes = Run.glyphIndexes();
        for (int Step = 0; Step <= PreparedSubPixelSteps; ++Step) {
            const qreal Offset = Step < PreparedSubPixelSteps ? qreal(Step) / PreparedSubPixelSteps
                                                              : LastStepBeforePixel;
            QList<QPointF> Positions;
            for (qsizetype Glyph = 0; Glyph < Indexes.size(); ++Glyph)
                Positions.append(QPointF(Glyph * Cell + Offset, Metrics.ascent()));
            QGlyphRun Placed = Run;
            Placed.setPositions(Positions);
            Painter.drawGlyphRun(QPointF(0, 0), Placed);
        }
    }
}

void TCanvas::PrepareDigitImages(const QColor& Pen, const QColor& Brush, QImage::Format Format) {
    FWidths.Metrics(Font, nullptr);
    TDigits* Digits = FWidths.Digits();
    if (Digits == nullptr)
        return;
    Digits->Images = {};
    if (Brush.alpha() != 255 || QImage::toPixelFormat(Format).bitsPerPixel() != 32)
        return;
    // Texts start at whole pixels, so each digit starts a multiple of Step
    // steps into a pixel.
    qint64 Step = PixelSteps;
    qint64 Widest = 0;
    for (const qint64 Advance : Digits->Advances) {
        Step = std::gcd(Step, Advance);
        Widest = std::max(Widest, Advance);
    }
    // Each digit in a cell of its own, the ink of none reaching the next:
    // ink that reaches a cell's edge is not kept.
    const int Margin = FWidths.Height();
    const QSize Cell(int(Widest / PixelSteps) + 1 + 2 * Margin, FWidths.Height() + 2 * Margin);
    const int Columns = int(PixelSteps / Step);
    QImage Sheet(Cell.width() * Columns, Cell.height() * DigitCount, Format);
    Sheet.fill(Brush);
    QPainter Painter(&Sheet);
    Painter.setPen(Pen);
    QGlyphRun Run = Digits->Run;
    const auto CellAt = [&](int Digit, int Column) {
        return QRect(QPoint(Column * Cell.width(), Digit * Cell.height()), Cell);
    };
    const auto OriginIn = [&](const QRect& Area) {
        return Area.topLeft() + QPoint(Margin, Margin + FWidths.Ascent());
    };
    for (int Digit = 0; Digit < DigitCount; ++Digit)
        for (int Column = 0; Column < Columns; ++Column) {
            Run.setGlyphIndexes({Digits->Glyphs[Digit]});
            Run.setPositions({QPointF(qreal(Column * Step) / FixedSteps, Digits->Baseline)});
            Painter.drawGlyphRun(OriginIn(CellAt(Digit, Column)), Run);
        }
    TDigitImages Prepared{Pen.rgba(), Brush.rgba(), Format, Painter.renderHints(), {}};
    Painter.end();
    Prepared.Images.resize(std::size_t{DigitCount} * PixelSteps);
    for (int Digit = 0; Digit < DigitCount; ++Digit)
        for (int Column = 0; Column < Columns; ++Column) {
            const QRect Area = CellAt(Digit, Column);
            const QRect Ink = InkBounds(Sheet, Area);
            if (!Ink.isEmpty() && Area.adjusted(1, 1, -1, -1).contains(Ink))
                Prepared.Images[Digit * PixelSteps + Column * Step] =
                    TDigitImage{Sheet.copy(Ink), Ink.topLeft() - OriginIn(Area)};
        }
    Digits->Images = std::move(Prepared);
}

qsizetype TCanvas::DigitImageCount() const {
    const TDigits* Digits = FWidths.Digits();
    if (Digits == nullptr)
        return 0;
    return std::ranges::count_if(Digits->Images.Images,
                                 [](const TDigitImage& Image) { return !Image.Pixels.isNull(); });
}

void TCanvas::ForgetPaintState() {
    FPenColor.reset();
    FPainterFont.reset();
    FDrawnFill.reset();
}

void TCanvas::BeginPaint(QPainter& Painter) {
    FPainter = &Painter;
    FPaintDevice = MeasuringDevice(Painter.device());
    FHeldFill.reset();
    ForgetPaintState();
}

void TCanvas::EndPaint() {
    if (FPainter != nullptr)
        Flush();
    FPainter = nullptr;
    FHeldFill.reset();
    ForgetPaintState();
}

QPainter* TCanvas::Painter() {
    if (FPainter == nullptr)
        return nullptr;
    Flush();
    ForgetPaintState();
    return FPainter;
}
