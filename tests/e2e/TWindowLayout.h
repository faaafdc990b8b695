#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

// Where things are in the window, in window pixels, and how the screenshot
// checks tell text from the bare surface. Every figure of the checks lives here.
struct TWindowLayout {
    static constexpr QSize WindowSize{226, 514};
    static inline const QColor Background{84, 150, 215};

    // The rounded region leaves out the rightmost column and the bottom row;
    // each corner of what remains loses two pixels of its outer scanline and
    // one of the next.
    static constexpr int RegionWidth = WindowSize.width() - 1;
    static constexpr int RegionHeight = WindowSize.height() - 1;
    static constexpr std::array CornerCut{2, 1}; // pixels cut, by scanline from the edge
    static constexpr int CornerProbe = 3;        // side of the square probed at each corner

    // The grid's outer rectangle; its two-pixel border shows the background.
    static constexpr QRect Grid{8, 32, 209, 425};
    static constexpr int GridBorder = 2;
    static constexpr QRect CellArea =
        Grid.adjusted(GridBorder, GridBorder, -GridBorder, -GridBorder);
    static constexpr int RowHeight = 18;
    static constexpr int FullyVisibleRows = CellArea.height() / RowHeight;
    static constexpr int ColumnsShown = 3;

    // The inside of the name box, within its frame, where typed text shows.
    static constexpr QRect NameBoxText{11, 467, 123, 18};
    // A typed letter moves the right edge of the name's text at least this far;
    // the text cursor alone moves it less.
    static constexpr int MinLetterAdvance = 4;

    // The tool buttons; their frame when hovered or pressed lies within the
    // inset, the caption and the panel's tint inside it.
    static constexpr QRect LookupButton{144, 464, 73, 25};
    static constexpr QRect ExitButton{199, 10, 20, 20};
    static constexpr int ButtonFrameInset = 2;

    // Points of the bare surface, away from every control and from the corners.
    static constexpr std::array BarePoints{
        QPoint{2, 20},    QPoint{4, 250},   QPoint{5, 505},   QPoint{170, 20},
        QPoint{150, 29},  QPoint{220, 40},  QPoint{221, 250}, QPoint{222, 470},
        QPoint{100, 459}, QPoint{140, 470}, QPoint{60, 500},  QPoint{112, 3},
    };

    // A pixel this dark counts as black text, this bright as white text; the
    // edges of antialiased glyphs fall in between and count as text only.
    static constexpr int BlackTextMaxChannel = 64;
    static constexpr int WhiteTextMinChannel = 224;
    // Columns of bare pixels that separate two texts of one row (letters of
    // one text are closer together).
    static constexpr int TextGap = 4;
};
