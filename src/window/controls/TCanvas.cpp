#include "TCanvas.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace {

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

// A one-line layout breaks its line at these, where drawText goes on along
// the line, past them as past a line feed, which the layout keeps on its line.
// Right-to-left text beside one may then be ordered otherwise than drawText
// orders it.
constexpr char16_t LineSeparator = 0x2028;
constexpr char16_t ParagraphSeparator = 0x2029;

QString OnOneLine(QString Text) {
    return Text.replace(QChar(LineSeparator), QChar(u'\n'))
        .replace(QChar(ParagraphSeparator), QChar(u'\n'));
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

void TCanvas::TTextCache::UseFont(const QFont& Font, const QPaintDevice* Device) {
    const int Dpi = Device != nullptr ? Device->logicalDpiY() : 0;
    // Fonts that share their data, as the grid's do, compare at once.
    if (FHeight != 0 && Dpi == FDpi && (Font.isCopyOf(FFont) || Font == FFont))
        return;
    FFont = Font;
    FDpi = Dpi;
    const QFontMetrics Metrics(Font, Device);
    // Never 0 once a font is in use.
    FHeight = std::max(Metrics.height(), 1);
    FAscent = Metrics.ascent();
    FTexts.clear();
    FChars = 0;
}

bool TCanvas::TTextCache::HasLines() const {
    return FFont.underline() || FFont.strikeOut() || FFont.overline();
}

const TCanvas::TText& TCanvas::TTextCache::Text(const QString& DrawnText, const QFont& Font,
                                                const QPaintDevice* Device) {
    UseFont(Font, Device);
    const auto Found = FTexts.constFind(DrawnText);
    if (Found != FTexts.cend())
        return *Found;
    if (FTexts.size() >= MaxRememberedTexts || FChars + DrawnText.size() > MaxRememberedChars) {
        FTexts.clear();
        FChars = 0;
    }
    FChars += DrawnText.size();
    return *FTexts.insert(DrawnText, Measure(DrawnText, Device));
}

// The layout's advance is the one QFontMetrics gives, so a text is laid out
// once for both its width and its glyphs.
TCanvas::TText TCanvas::TTextCache::Measure(const QString& DrawnText,
                                            const QPaintDevice* Device) const {
    TText Measured;
    Measured.Shown = WithBoundedClusters(DrawnText);
    if (HasLines()) {
        const QFontMetrics Metrics(FFont, Device);
        Measured.ByPainter = true;
        Measured.Width = std::min(Metrics.horizontalAdvance(Measured.Shown), MaxTextWidth);
        return Measured;
    }
    TLaidOut LaidOut = LayOutShowable(OnOneLine(Measured.Shown), Device);
    Measured.GlyphRuns = std::move(LaidOut.Runs);
    Measured.Glyphs = GlyphCount(Measured.GlyphRuns);
    Measured.Width = std::min(LaidOut.Advance, MaxTextWidth);
    Measured.Shown.clear();
    return Measured;
}

TCanvas::TTextCache::TLaidOut TCanvas::TTextCache::LayOut(const QString& Text,
                                                          const QPaintDevice* Device) const {
    QTextLayout Layout(Text, FFont, Device);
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
    TLaidOut LaidOut{Layout.glyphRuns(), qRound(Line.horizontalAdvance())};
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
        TLaidOut LaidOut = LayOut(Length == Text.size() ? Text : Text.first(Length), Device);
        if (Length == Text.size() || LaidOut.Advance >= Reach)
            return LaidOut;
        // As many more characters as, at the average width so far, reach
        // past the bound by a quarter.
        const qint64 Wanted = qint64(Length) * Reach / std::max(LaidOut.Advance, 1) * 5 / 4;
        Length = ClusterEnd(Text, std::max<qint64>(Wanted, 2 * Length), ClusterReach);
    }
}

int TCanvas::TextWidth(const QString& Text) const {
    return FScreenTexts.Text(DrawnPart(Text), Font, nullptr).Width;
}

const QPaintDevice* TCanvas::MeasuringDevice(const QPaintDevice* Device) const {
    // A device at the screen's dots per inch measures as the screen does.
    return qRound(QFontMetricsF(Font).fontDpi()) == Device->logicalDpiY() ? nullptr : Device;
}

void TCanvas::FillRect(const QRect& Rect) {
    if (FPainter != nullptr)
        FPainter->fillRect(Rect, BrushColor);
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
    if (FPainter == nullptr)
        return;
    TTextCache& Cache = FPaintDevice == nullptr ? FScreenTexts : FDeviceTexts;
    const TText& Drawn = Cache.Text(DrawnPart(Text), Font, FPaintDevice);
    FPainter->fillRect(QRect(X, Y, Drawn.Width, Cache.Height()), BrushColor);
    FPainter->setPen(FontColor);
    const QPoint Baseline(X, Y + Cache.Ascent());
    if (Drawn.ByPainter) {
        FPainter->setFont(Font);
        FPainter->drawText(Baseline, Drawn.Shown);
        return;
    }
    DrawVisibleGlyphs(Baseline, Drawn, MaxInkReach * Cache.Height());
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

void TCanvas::BeginPaint(QPainter& Painter) {
    FPainter = &Painter;
    FPaintDevice = MeasuringDevice(Painter.device());
}

void TCanvas::EndPaint() {
    FPainter = nullptr;
    FPaintDevice = nullptr;
}

QPainter* TCanvas::Painter() const {
    return FPainter;
}
