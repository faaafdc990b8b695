#pragma once

#include "TWindowShot.h"

#include <QString>
#include <vector>

// What the grid should show: nothing yet, the header row alone, or the header
// with a number of result rows (of which only those that fit are visible). A
// view scrolled to the end of more rows than fit shows the last ones: result
// rows only, the last at the bottom of the fully visible rows, below it bare.
struct ExpectedGrid {
    bool Header = false;
    int ResultRows = 0;
    bool ScrolledToEnd = false;
};

// A stretch of one grid row holding text, between gaps of bare background.
struct TextRun {
    int Left = 0;
    int Right = 0;
    int BlackPixels = 0;
    int WhitePixels = 0;
};

// Checks one screenshot of the window and prints what every check found.
class TShotChecker {
public:
    explicit TShotChecker(const TWindowShot& Shot);

    void CheckPlacement();
    void CheckShape();
    void CheckBareSurface();
    void CheckGrid(const ExpectedGrid& Expected);
    // The name box's text reaches further right than on Before: it took keys.
    void CheckNameGrownSince(const TWindowShot& Before);
    // The button Button shows its hovered look, a tint other than the window's
    // colour, and its caption stands out from it at least as well as white on
    // the window's colour, the look at rest.
    void CheckHoveredButton(const QString& Name, const QRect& Button);

    int Failures() const { return FFailures; }

private:
    void Report(bool Passed, const QString& Finding);
    void CheckCorner(const QString& Name, int Left, int Top);
    void CheckOutsideStrip(const QString& Name, QRect Strip);
    void CheckHeaderRow(const std::vector<TextRun>& Runs);
    void CheckResultRow(int Row, const std::vector<TextRun>& Runs);
    void CheckPartialRow(int RowsShown);
    // The texts of grid row Row, over its first VisibleHeight scanlines.
    std::vector<TextRun> ScanRow(int Row, int VisibleHeight) const;
    bool IsBackground(int X, int Y) const;

    const TWindowShot& FShot;
    int FFailures = 0;
};
