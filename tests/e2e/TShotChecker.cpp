/*
 * Judges a window screenshot by reading single pixels and comparing them with the constants in
 * TWindowLayout. The checks gather counts or text runs first, then pass a verdict and the measured
 * values to Report, which prints a line and counts failures. A failed check does not stop the
 * others, and that count is the only state they change, so they can run in any order. CheckGrid
 * drives the row checks: ScanRow turns a row of pixels into text runs, which are then judged by
 * number and colour. Corners and outer strips are also compared with a shot of the bare screen.
 */
#include "TShotChecker.h"

#include "TWindowLayout.h"
#include "support/TCaptionContrast.h"

#include <QStringList>
#include <QTextStream>
#include <algorithm>

namespace {

QString ColourText(const QColor& Colour) {
    return QStringLiteral("(%1,%2,%3)").arg(Colour.red()).arg(Colour.green()).arg(Colour.blue());
}

// Testing the largest channel puts all three under the limit. A smoothed edge pixel between the
// black and white limits counts as neither, so it does not spoil a colour check.
bool IsBlackText(const QColor& Colour) {
    return std::max({Colour.red(), Colour.green(), Colour.blue()}) <=
           TWindowLayout::BlackTextMaxChannel;
}

// Testing the smallest channel requires all three to be bright, so a strongly tinted pixel does
// not pass for white.
bool IsWhiteText(const QColor& Colour) {
    return std::min({Colour.red(), Colour.green(), Colour.blue()}) >=
           TWindowLayout::WhiteTextMinChannel;
}

QString RunsText(const std::vector<TextRun>& Runs) {
    QStringList Parts;
    for (const TextRun& Run : Runs)
        Parts << QStringLiteral("x %1-%2 (%3 black, %4 white px)")
                     .arg(Run.Left)
                     .arg(Run.Right)
                     .arg(Run.BlackPixels)
                     .arg(Run.WhitePixels);
    return Parts.join(QStringLiteral(", "));
}

// The header takes one row itself: 3 result rows want 4 rows with text, as long as that many fit.
// Longer lists are capped at the rows that are fully visible.
int ExpectedTextRows(const ExpectedGrid& Expected) {
    if (!Expected.Header)
        return 0;
    return std::min(Expected.ResultRows + 1, TWindowLayout::FullyVisibleRows);
}

// The rightmost column of the name box holding black text, or -1.
int NameTextRight(const TWindowShot& Shot) {
    // The scan runs from right to left, so the first black pixel found gives the answer and the
    // columns further left need not be read.
    const QRect Box = TWindowLayout::NameBoxText;
    for (int X = Box.right(); X >= Box.left(); --X)
        for (int Y = Box.top(); Y <= Box.bottom(); ++Y)
            if (IsBlackText(Shot.Pixel(X, Y)))
                return X;
    return -1;
}

} // namespace

TShotChecker::TShotChecker(const TWindowShot& Shot) : FShot(Shot) {}

// Passed and failed checks are both printed; only failures are counted, and main turns that count
// into the exit status.
void TShotChecker::Report(bool Passed, const QString& Finding) {
    QTextStream(stdout) << (Passed ? "ok    " : "FAIL  ") << Finding << Qt::endl;
    if (!Passed)
        ++FFailures;
}

bool TShotChecker::IsBackground(int X, int Y) const {
    return FShot.Pixel(X, Y) == TWindowLayout::Background;
}

void TShotChecker::CheckPlacement() {
    const QRect Window = FShot.Window();
    const QSize Screen = FShot.ScreenSize();
    Report(Window.size() == TWindowLayout::WindowSize,
           QStringLiteral("window size %1x%2 (want %3x%4)")
               .arg(Window.width())
               .arg(Window.height())
               .arg(TWindowLayout::WindowSize.width())
               .arg(TWindowLayout::WindowSize.height()));
    // Integer division drops half a pixel: a window 401 high on a screen 768 high leaves 367, so
    // its top is wanted at 183, with 184 rows below.
    const QPoint Centred((Screen.width() - Window.width()) / 2,
                         (Screen.height() - Window.height()) / 2);
    Report(Window.topLeft() == Centred,
           QStringLiteral("window at %1,%2 on a %3x%4 screen (centred: %5,%6)")
               .arg(Window.left())
               .arg(Window.top())
               .arg(Screen.width())
               .arg(Screen.height())
               .arg(Centred.x())
               .arg(Centred.y()));
}

// Sorts each pixel of a square probe into one of four tallies. InRegion decides whether the pixel
// belongs to the window, which must show its own colour there, or is cut away. Left and Top are
// window coordinates. Each pixel that is wrong is listed in the report.
void TShotChecker::CheckCorner(const QString& Name, int Left, int Top) {
    int CutShowingScreen = 0;
    int CutHidden = 0;
    int InsideInColour = 0;
    int InsideWrong = 0;
    QStringList Wrong;
    for (int Y = Top; Y < Top + TWindowLayout::CornerProbe; ++Y)
        for (int X = Left; X < Left + TWindowLayout::CornerProbe; ++X) {
            const QColor Seen = FShot.Pixel(X, Y);
            if (TWindowShot::InRegion(X, Y)) {
                const bool InColour = Seen == TWindowLayout::Background;
                InColour ? ++InsideInColour : ++InsideWrong;
                if (!InColour)
                    Wrong << QStringLiteral("%1,%2 is %3").arg(X).arg(Y).arg(ColourText(Seen));
                continue;
            }
            // A cut pixel must show the screen behind, and that must differ
            // from the window's colour for the pixel to tell anything.
            const QColor Behind = FShot.BarePixel(X, Y);
            const bool ShowsScreen = Seen == Behind && Behind != TWindowLayout::Background;
            ShowsScreen ? ++CutShowingScreen : ++CutHidden;
            if (!ShowsScreen)
                Wrong << QStringLiteral("%1,%2 is %3, screen behind %4")
                             .arg(X)
                             .arg(Y)
                             .arg(ColourText(Seen), ColourText(Behind));
        }
    // The cut is given as pixels per row for two rows. Cuts of 2 and 1 in a probe of 4 by 4 would
    // want 3 cut pixels and 13 inside.
    const int WantCut = TWindowLayout::CornerCut[0] + TWindowLayout::CornerCut[1];
    const int WantInside = TWindowLayout::CornerProbe * TWindowLayout::CornerProbe - WantCut;
    // Comparing with the wanted counts as well as with zero errors also catches a region mask that
    // disagrees with CornerCut; a mask that cut nothing would otherwise pass.
    Report(CutShowingScreen == WantCut && CutHidden == 0 && InsideInColour == WantInside &&
               InsideWrong == 0,
           QStringLiteral("corner %1: %2 cut pixels show the screen behind (want %3), %4 "
                          "adjacent pixels in the window colour (want %5)%6")
               .arg(Name)
               .arg(CutShowingScreen)
               .arg(WantCut)
               .arg(InsideInColour)
               .arg(WantInside)
               .arg(Wrong.isEmpty() ? QString() : QStringLiteral("; ") + Wrong.join("; ")));
}

// As in the corners, a pixel where the bare screen already has the window's colour counts as
// hidden, since it proves nothing. The check therefore needs a backdrop of another colour along
// the strip.
void TShotChecker::CheckOutsideStrip(const QString& Name, QRect Strip) {
    int Showing = 0;
    int Hidden = 0;
    for (int Y = Strip.top(); Y <= Strip.bottom(); ++Y)
        for (int X = Strip.left(); X <= Strip.right(); ++X) {
            const QColor Behind = FShot.BarePixel(X, Y);
            const bool ShowsScreen =
                FShot.Pixel(X, Y) == Behind && Behind != TWindowLayout::Background;
            ShowsScreen ? ++Showing : ++Hidden;
        }
    Report(Hidden == 0, QStringLiteral("%1 outside the region: %2 pixels show the screen behind, "
                                       "%3 do not")
                            .arg(Name)
                            .arg(Showing)
                            .arg(Hidden));
}

void TShotChecker::CheckShape() {
    // The first column of the right-hand probes, chosen so that they end on the last column of the
    // region rather than of the window. Bottom does the same for rows.
    const int Right = TWindowLayout::RegionWidth - TWindowLayout::CornerProbe;
    const int Bottom = TWindowLayout::RegionHeight - TWindowLayout::CornerProbe;
    CheckCorner(QStringLiteral("top-left"), 0, 0);
    CheckCorner(QStringLiteral("top-right"), Right, 0);
    CheckCorner(QStringLiteral("bottom-left"), 0, Bottom);
    CheckCorner(QStringLiteral("bottom-right"), Right, Bottom);
    // Columns count from 0, so column RegionWidth is the first one past the region; the same holds
    // for row RegionHeight below.
    CheckOutsideStrip(QStringLiteral("rightmost column"),
                      QRect(TWindowLayout::RegionWidth, 0, 1, TWindowLayout::WindowSize.height()));
    CheckOutsideStrip(QStringLiteral("bottom row"),
                      QRect(0, TWindowLayout::RegionHeight, TWindowLayout::WindowSize.width(), 1));
}

// Reports twice: first on sample points that must match the window colour exactly, then on the
// ring between the grid's outer rectangle and its cell area.
void TShotChecker::CheckBareSurface() {
    QStringList Wrong;
    for (const QPoint& Point : TWindowLayout::BarePoints) {
        const QColor Seen = FShot.Pixel(Point.x(), Point.y());
        if (Seen != TWindowLayout::Background)
            Wrong << QStringLiteral("%1,%2 is %3")
                         .arg(Point.x())
                         .arg(Point.y())
                         .arg(ColourText(Seen));
    }
    Report(Wrong.isEmpty(),
           QStringLiteral("bare surface: %1 of %2 points exactly %3%4")
               .arg(TWindowLayout::BarePoints.size() - Wrong.size())
               .arg(TWindowLayout::BarePoints.size())
               .arg(ColourText(TWindowLayout::Background))
               .arg(Wrong.isEmpty() ? QString() : QStringLiteral("; ") + Wrong.join("; ")));

    const QRect Outer = TWindowLayout::Grid;
    const QRect Inner = TWindowLayout::CellArea;
    int BorderPixels = 0;
    int BorderWrong = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in these loops.
    for (int Y = Outer.top(); Y <= Outer.bottom(); ++Y)
        for (int X = Outer.left(); X <= Outer.right(); ++X) {
            if (Inner.contains(X, Y))
                continue;
            ++BorderPixels;
            if (!IsBackground(X, Y))
                ++BorderWrong;
        }
    Report(BorderWrong == 0, QStringLiteral("grid border: %1 of %2 pixels in the window colour")
                                 .arg(BorderPixels - BorderWrong)
                                 .arg(BorderPixels));
}

// Collects the columns that hold text in one grid row and joins neighbours into runs, roughly one
// per cell text. VisibleHeight is less than a full row for the row cut off at the bottom, which
// keeps the scan inside the cell area.
std::vector<TextRun> TShotChecker::ScanRow(int Row, int VisibleHeight) const {
    const QRect Cells = TWindowLayout::CellArea;
    const int Top = Cells.top() + Row * TWindowLayout::RowHeight;
    std::vector<TextRun> Runs;
    // Starts far enough left that the first text column always exceeds the gap and opens a run.
    // Otherwise Runs.back() could be called on an empty vector.
    int LastTextColumn = -TWindowLayout::TextGap - 1;
    for (int X = Cells.left(); X <= Cells.right(); ++X) {
        TextRun Column{X, X, 0, 0};
        bool HasText = false;
        for (int Y = Top; Y < Top + VisibleHeight; ++Y) {
            const QColor Seen = FShot.Pixel(X, Y);
            // Whatever differs from the window colour counts as text, including smoothed edges
            // that are neither black nor white.
            if (Seen == TWindowLayout::Background)
                continue;
            HasText = true;
            Column.BlackPixels += IsBlackText(Seen);
            Column.WhitePixels += IsWhiteText(Seen);
        }
        if (!HasText)
            continue;
        // Columns up to TextGap apart belong to one text. With a gap of 5, text at 10 and 15 is
        // joined, while text at 10 and 16 makes two runs.
        if (X - LastTextColumn > TWindowLayout::TextGap)
            Runs.push_back(Column);
        else {
            Runs.back().Right = X;
            Runs.back().BlackPixels += Column.BlackPixels;
            Runs.back().WhitePixels += Column.WhitePixels;
        }
        LastTextColumn = X;
    }
    return Runs;
}

void TShotChecker::CheckHeaderRow(const std::vector<TextRun>& Runs) {
    // Each run needs at least one black pixel and no white one; pixels in between are ignored.
    const bool AllBlack = std::ranges::all_of(
        Runs, [](const TextRun& Run) { return Run.BlackPixels > 0 && Run.WhitePixels == 0; });
    Report(static_cast<int>(Runs.size()) == TWindowLayout::ColumnsShown && AllBlack,
           QStringLiteral("row 0: %1 texts, want %2 in black: %3")
               .arg(Runs.size())
               .arg(TWindowLayout::ColumnsShown)
               .arg(RunsText(Runs)));
}

void TShotChecker::CheckResultRow(int Row, const std::vector<TextRun>& Runs) {
    // A wrong number of texts fails at once and keeps the loop from running; the first run of the
    // wrong colour also ends it.
    bool Coloured = static_cast<int>(Runs.size()) == TWindowLayout::ColumnsShown;
    for (std::size_t Index = 0; Coloured && Index < Runs.size(); ++Index) {
        const TextRun& Run = Runs[Index];
        Coloured = Index == 0 ? Run.BlackPixels > 0 && Run.WhitePixels == 0
                              : Run.WhitePixels > 0 && Run.BlackPixels == 0;
    }
    Report(Coloured,
           QStringLiteral("row %1: %2 texts, want %3, the first black, the others white: %4")
               .arg(Row)
               .arg(Runs.size())
               .arg(TWindowLayout::ColumnsShown)
               .arg(RunsText(Runs)));
}

// Checks the row cut off by the bottom of the cell area, for the presence of text only, not its
// colour. RowsShown includes the header.
void TShotChecker::CheckPartialRow(int RowsShown) {
    // Rows count from 0, so this index is the first row that does not fit. With 5 full rows it is
    // row 5, and text is wanted there from 6 shown rows on.
    const int Row = TWindowLayout::FullyVisibleRows;
    // What remains below the full rows: a cell area 110 high with 5 rows of 20 leaves 10 pixels.
    const int Visible = TWindowLayout::CellArea.height() - Row * TWindowLayout::RowHeight;
    const bool HasText = !ScanRow(Row, Visible).empty();
    const bool WantText = RowsShown > Row;
    Report(HasText == WantText, QStringLiteral("row %1 (top %2 px visible): %3 (want %4)")
                                    .arg(Row)
                                    .arg(Visible)
                                    .arg(HasText ? "text shows" : "bare")
                                    .arg(WantText ? "text" : "bare"));
}

// Scans the fully visible rows, checks the colours of those that hold text, then checks that they
// are the wanted ones. An unexpected row with text is thus judged as well, and it makes the row
// count fail.
void TShotChecker::CheckGrid(const ExpectedGrid& Expected) {
    const int WantRows = ExpectedTextRows(Expected);
    QList<int> RowsWithText;
    for (int Row = 0; Row < TWindowLayout::FullyVisibleRows; ++Row) {
        const std::vector<TextRun> Runs = ScanRow(Row, TWindowLayout::RowHeight);
        if (Runs.empty())
            continue;
        RowsWithText << Row;
        // Once scrolled to the end, the top row holds a result instead of the header.
        if (Row == 0 && !Expected.ScrolledToEnd)
            CheckHeaderRow(Runs);
        else
            CheckResultRow(Row, Runs);
    }
    QStringList Listed;
    for (int Row : RowsWithText)
        Listed << QString::number(Row);
    // The rows are distinct and ascending, so the right count and the right last index together
    // prove there is no hole. Rows 0, 1 and 3 have the count for 3 wanted rows but end at 3
    // instead of 2.
    const bool FirstRowsOnly = RowsWithText.size() == WantRows &&
                               (RowsWithText.isEmpty() || RowsWithText.back() == WantRows - 1);
    Report(FirstRowsOnly,
           QStringLiteral("fully visible rows holding text: %1 [%2] (want rows 0 to %3)")
               .arg(RowsWithText.size())
               .arg(Listed.join(' '))
               .arg(WantRows - 1));
    // Passing 0 asks for a bare partial row, which is wanted for an empty grid and for a list
    // scrolled to its end.
    CheckPartialRow(Expected.Header && !Expected.ScrolledToEnd ? Expected.ResultRows + 1 : 0);
}

void TShotChecker::CheckNameGrownSince(const TWindowShot& Before) {
    const int Was = NameTextRight(Before);
    const int Now = NameTextRight(FShot);
    // An empty box before gives -1 and fails, since any text now would otherwise look like growth.
    Report(Was >= 0 && Now - Was >= TWindowLayout::MinLetterAdvance,
           QStringLiteral("name box text ends at x %1, before at x %2 (want %3 further right)")
               .arg(Now)
               .arg(Was)
               .arg(TWindowLayout::MinLetterAdvance));
}

// Copies the button into an image of its own, measures caption and panel there, and wants a
// changed panel colour on which the caption reads at least as well as at rest.
void TShotChecker::CheckHoveredButton(const QString& Name, const QRect& Button) {
    QImage Image(Button.size(), QImage::Format_RGB32);
    for (int Y = 0; Y < Button.height(); ++Y)
        for (int X = 0; X < Button.width(); ++X)
            Image.setPixel(X, Y, FShot.Pixel(Button.left() + X, Button.top() + Y).rgb());
    // Trims the frame on all four sides, so that its pixels do not count as panel or caption.
    const int Inset = TWindowLayout::ButtonFrameInset;
    const TCaptionContrast Seen =
        TCaptionContrast::Measure(Image, Image.rect().adjusted(Inset, Inset, -Inset, -Inset));
    const QColor Tint(Seen.Background);
    Report(Tint != TWindowLayout::Background,
           QStringLiteral("%1 button hovered: panel %2 (window colour %3)")
               .arg(Name, Tint.name(), TWindowLayout::Background.name()));
    // The resting contrast is computed, not measured: white on the window colour, the least the
    // hovered caption must reach.
    const double AtRest =
        TCaptionContrast::ContrastRatio(qRgb(255, 255, 255), TWindowLayout::Background.rgb());
    Report(Seen.Ratio >= AtRest,
           QStringLiteral("%1 button hovered: caption %2 on %3, contrast %4:1 (at rest %5:1)")
               .arg(Name, QColor(Seen.Caption).name(), Tint.name())
               .arg(Seen.Ratio, 0, 'f', 2)
               .arg(AtRest, 0, 'f', 2));
}
