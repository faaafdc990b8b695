#include "TCanvas.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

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

// Text laid out on one line as drawText lays it out, its glyphs placed relative
// to the start of the baseline.
QList<QGlyphRun> LayOut(const QString& Text, const QFont& Font, const QPaintDevice& Device) {
    QTextLayout Layout(Text, Font, &Device);
    QTextOption Option;
    Option.setTextDirection(Qt::LeftToRight);
    Option.setWrapMode(QTextOption::NoWrap);
    Layout.setTextOption(Option);
    Layout.beginLayout();
    const QTextLine Line = Layout.createLine();
    Layout.endLayout();
    QList<QGlyphRun> Runs = Layout.glyphRuns();
    for (QGlyphRun& Run : Runs) {
        QList<QPointF> Positions = Run.positions();
        for (QPointF& Position : Positions)
            Position.ry() -= Line.ascent();
        Run.setPositions(Positions);
    }
    return Runs;
}

} // namespace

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
    if (Text.at(Length - 1).isHighSurrogate())
        --Length;
    return Text.first(Length);
}

const QFontMetrics& TCanvas::TTextCache::Metrics(const QFont& Font, const QPaintDevice* Device) {
    const int Dpi = Device != nullptr ? Device->logicalDpiY() : ScreenDevice;
    // Fonts that share their data, as the grid's do, compare at once.
    if (!FMetrics || Dpi != FDpi || Font != FFont) {
        FFont = Font;
        FDpi = Dpi;
        FMetrics.emplace(Font, Device);
        Forget();
    }
    return *FMetrics;
}

TCanvas::TTextCache::TText& TCanvas::TTextCache::Text(const QString& DrawnText) {
    const auto Found = FTexts.find(DrawnText);
    if (Found != FTexts.end())
        return *Found;
    if (FTexts.size() >= MaxRememberedTexts || FChars + DrawnText.size() > MaxRememberedChars)
        Forget();
    TText Measured;
    Measured.Width = std::min(FMetrics->horizontalAdvance(DrawnText), MaxTextWidth);
    FChars += DrawnText.size();
    return *FTexts.insert(DrawnText, std::move(Measured));
}

void TCanvas::TTextCache::Forget() {
    FTexts.clear();
    FChars = 0;
}

const TCanvas::TTextCache::TText& TCanvas::TTextCache::LaidOutText(const QString& DrawnText,
                                                                   const QPaintDevice& Device) {
    TText& Found = Text(DrawnText);
    if (!Found.LaidOut) {
        Found.GlyphRuns = LayOut(DrawnText, FFont, Device);
        Found.LaidOut = true;
    }
    return Found;
}

qsizetype TCanvas::CachedChars() const {
    return FWidths.Chars() + FDeviceWidths.Chars();
}

bool TCanvas::LaysOutAsDrawn(const QString& Text) const {
    return !Font.underline() && !Font.strikeOut() && !Font.overline() &&
           std::all_of(Text.cbegin(), Text.cend(), IsPlainLatin);
}

int TCanvas::TextWidth(const QString& Text) const {
    FWidths.Metrics(Font, nullptr);
    return FWidths.Text(DrawnPart(Text)).Width;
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
    const QPaintDevice& Painted = *FPainter->device();
    const QPaintDevice* Device = MeasuringDevice(&Painted);
    TTextCache& Cache = Device == nullptr ? FWidths : FDeviceWidths;
    const QFontMetrics& Metrics = Cache.Metrics(Font, Device);
    const QPoint Baseline(X, Y + Metrics.ascent());
    FPainter->setPen(FontColor);
    if (!LaysOutAsDrawn(Drawn)) {
        FPainter->fillRect(QRect(X, Y, Cache.Text(Drawn).Width, Metrics.height()), BrushColor);
        FPainter->setFont(Font);
        FPainter->drawText(Baseline, Drawn);
        return;
    }
    const TTextCache::TText& LaidOut = Cache.LaidOutText(Drawn, Painted);
    FPainter->fillRect(QRect(X, Y, LaidOut.Width, Metrics.height()), BrushColor);
    for (const QGlyphRun& Run : LaidOut.GlyphRuns)
        FPainter->drawGlyphRun(Baseline, Run);
}

void TCanvas::BeginPaint(QPainter& Painter) {
    FPainter = &Painter;
}

void TCanvas::EndPaint() {
    FPainter = nullptr;
}
