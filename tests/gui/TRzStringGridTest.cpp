/*
 * Drives a real string grid widget inside a shown window and checks its model, cell geometry,
 * painting, selection and scrolling. Fixtures build on each other: the base one sets up the grid
 * with a line edit that holds the focus, the next logs selection and press handlers, and the last
 * fills 40 rows and fixes the wheel setting. Painting is judged in two ways, by counting exact
 * colours in a grabbed image and by recording the calls of OnDrawCell during a grab. Expected
 * numbers follow from the grid's 209 by 425 size, its 2 pixel border, 90 pixel columns and 18
 * pixel rows.
 */
#include "window/controls/TRzStringGrid.h"

#include "support/WheelTurns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The results grid as the window sets it up.
const QColor FormColor{84, 150, 215};
// The colours in this group differ from each other and from the form colour, so counting one exact
// colour tells which part of the painting produced a pixel.
const QColor HighlightColor{200, 30, 30};
const QColor HighlightTextColor{250, 250, 0};
const QColor TextColor{255, 255, 255};
// The inverted form colour of a focus-rectangle dot.
const QColor FocusDotColor{255 - 84, 255 - 150, 255 - 215};
// Inside the 2 pixel border 205 by 421 pixels remain. Three columns of 90 need 270, so the third
// one, starting at x 182, shows only its first 25 pixels; many expectations below rest on that
// cut.
const QRect GridGeometry{8, 32, 209, 425};
constexpr int FormColWidth = 90;
constexpr int RowHeight = 18;

// One OnDrawCell call, kept by value so that it can be examined after the paint is over.
struct TDrawCall {
    int Col;
    int Row;
    QRect Rect;
    TGridDrawState State;
};

// The window owns both child widgets through Qt's parent relation, so nothing here deletes them.
// Each test gets a new window with a grid of three columns and one row.
class TGridTest : public testing::Test {
protected:
    // The grid is created before the edit, which also makes the edit the next stop in the tab
    // order. Window is declared ahead of both pointers, so it exists when it is passed as their
    // parent.
    TGridTest() : Grid(new TRzStringGrid(&Window)), Edit(new QLineEdit(&Window)) {
        Window.resize(240, 520);
        Grid->setGeometry(GridGeometry);
        Grid->SetColor(FormColor);
        Grid->SetFixedColor(FormColor);
        Grid->SetColCount(3);
        Grid->SetRowCount(1);
        // Sets all three columns to 90 pixels; columns added later take this width as well.
        Grid->SetDefaultColWidth(FormColWidth);
        // Unsmoothed glyphs carry the exact text colour, so pixels can be compared.
        QFont Font("Arial");
        Font.setPixelSize(13);
        Font.setStyleStrategy(QFont::NoAntialias);
        Grid->setFont(Font);
        Grid->SetFontColor(TextColor);
        // The fill and text colour of the current cell are read from the palette, so replacing
        // these two roles gives them known values on every platform.
        QPalette Palette = Grid->palette();
        Palette.setColor(QPalette::Highlight, HighlightColor);
        Palette.setColor(QPalette::HighlightedText, HighlightTextColor);
        Grid->setPalette(Palette);
        Edit->setGeometry(8, 464, 129, 24);
    }

    // A widget has the keyboard focus only in an active window, so the test waits for activation
    // first. The focus then goes to the edit, because a focused grid paints its current cell
    // differently; tests that want the other look call FocusGrid.
    void SetUp() override {
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Edit->setFocus();
        ASSERT_TRUE(Edit->hasFocus());
    }

    void FocusGrid() {
        Grid->setFocus();
        ASSERT_TRUE(Grid->hasFocus());
    }

    // The row count comes first so that the cells written lie inside the grid. Every column of a
    // row gets the same text, for example W7 in row 7.
    void FillRows(int Rows) {
        Grid->SetRowCount(Rows);
        for (int ARow = 0; ARow < Rows; ++ARow)
            for (int ACol = 0; ACol < Grid->ColCount(); ++ACol)
                Grid->SetCells(ACol, ARow, QString("W%1").arg(ARow));
    }

    // Records every OnDrawCell call of the next paint.
    std::vector<TDrawCall> RecordDrawCalls() {
        std::vector<TDrawCall> Calls;
        // The handler holds a reference to the local vector, so it has to be removed before the
        // function returns. This also drops any OnDrawCell handler the test had installed itself.
        Grid->OnDrawCell = [&](TRzStringGrid&, int ACol, int ARow, const QRect& Rect,
                               TGridDrawState State) {
            Calls.push_back({ACol, ARow, Rect, State});
        };
        // The grab paints synchronously, so the list is complete when it returns and no event loop
        // has to run.
        Grid->grab();
        Grid->OnDrawCell = nullptr;
        return Calls;
    }

    // Tests index this image with widget coordinates, which match its pixels at a device pixel
    // ratio of 1.
    QImage Grab() { return Grid->grab().toImage(); }

    // A point of the cell inside the widget; the last column reaches past its edge.
    QPoint InsideCell(int ACol, int ARow) const {
        // The centre of a cell in column 2 is at x 226, outside the 209 pixel wide grid, while 5
        // pixels from its left edge gives x 187, which can be clicked.
        return Grid->CellRect(ACol, ARow).topLeft() + QPoint(5, 5);
    }

    // Declared before the two pointers because members are initialised in declaration order and
    // both widgets need their parent.
    QWidget Window;
    TRzStringGrid* Grid;
    QLineEdit* Edit;
};

// Bounding box of the pixels in Area that differ from Background.
QRect InkBounds(const QImage& Image, const QRect& Area, const QColor& Background) {
    // Starts as a null rectangle, and uniting that with a pixel yields just the pixel. An area
    // without any ink therefore returns a null rectangle, which the tests query with isNull.
    QRect Bounds;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (Image.pixelColor(X, Y) != Background)
                Bounds |= QRect(X, Y, 1, 1);
    return Bounds;
}

// Only exact matches count, which is why the fixture turns glyph smoothing off. The area must lie
// inside the image.
int CountPixels(const QImage& Image, const QRect& Area, const QColor& Color) {
    int Count = 0;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            Count += Image.pixelColor(X, Y) == Color;
    return Count;
}

QRect CellAreaOf(const QImage& Image) {
    // For the fixture's 209 by 425 image this is the rectangle from (2, 2) to (206, 422), both
    // included.
    return QRect(QPoint(0, 0), Image.size())
        .adjusted(TRzStringGrid::BorderWidth, TRzStringGrid::BorderWidth,
                  -TRzStringGrid::BorderWidth, -TRzStringGrid::BorderWidth);
}

// ---- Model

using TGridModelTest = TGridTest;

TEST_F(TGridModelTest, ColumnWidthsStartAtTheClassDefault) {
    // A grid of its own is needed here, since the fixture's grid has already been given another
    // default width.
    TRzStringGrid Fresh;
    for (int ACol = 0; ACol < Fresh.ColCount(); ++ACol)
        EXPECT_EQ(Fresh.ColWidths(ACol), TRzStringGrid::ClassDefaultColWidth);
}

TEST_F(TGridModelTest, DefaultColWidthSetsEveryColumnAndSetColWidthsOnlyOne) {
    for (int ACol = 0; ACol < 3; ++ACol)
        EXPECT_EQ(Grid->ColWidths(ACol), FormColWidth);
    Grid->SetColWidths(1, 44);
    EXPECT_EQ(Grid->ColWidths(0), FormColWidth);
    EXPECT_EQ(Grid->ColWidths(1), 44);
    EXPECT_EQ(Grid->ColWidths(2), FormColWidth);
    // The new column takes the default of 90 and not the 44 set for a single column.
    Grid->SetColCount(4);
    EXPECT_EQ(Grid->ColWidths(3), FormColWidth);
}

TEST_F(TGridModelTest, ColumnWidthsSurviveRowCountChanges) {
    Grid->SetColWidths(2, 51);
    Grid->SetRowCount(24);
    Grid->SetRowCount(1);
    EXPECT_EQ(Grid->ColWidths(2), 51);
}

TEST_F(TGridModelTest, EveryRowIsEighteenPixelsHighIncludingAddedOnes) {
    EXPECT_EQ(Grid->DefaultRowHeight(), RowHeight);
    Grid->SetRowCount(30);
    for (int ARow = 0; ARow < 30; ++ARow)
        EXPECT_EQ(Grid->RowHeights(ARow), RowHeight) << "row " << ARow;
}

TEST_F(TGridModelTest, RowsReAddedAfterACutTakeTheDefaultHeight) {
    // Row 3 is raised to 30 pixels, so row 4 starts at 2 + 3 * 18 + 30 = 86. Cutting to two rows
    // discards that height, and the row that later returns in its place is 18 pixels high again.
    Grid->SetRowCount(5);
    Grid->SetRowHeights(3, 30);
    EXPECT_EQ(Grid->RowHeights(3), 30);
    EXPECT_EQ(Grid->CellRect(0, 4).top(), TRzStringGrid::BorderWidth + 3 * RowHeight + 30);
    Grid->SetRowCount(2);
    Grid->SetRowCount(5);
    EXPECT_EQ(Grid->RowHeights(3), RowHeight);
}

TEST_F(TGridModelTest, SizesOutsideTheGridThrow) {
    // With three columns and one row, column 3 and row 1 are the first indexes past the end; a
    // negative index is refused in the same way.
    EXPECT_THROW(Grid->SetColWidths(3, 10), std::out_of_range);
    EXPECT_THROW(Grid->SetColWidths(-1, 10), std::out_of_range);
    EXPECT_THROW(Grid->SetRowHeights(1, 10), std::out_of_range);
}

// The widths follow the column count, up to its bound.
TEST_F(TGridModelTest, EveryColumnUpToTheBoundHasAWidth) {
    // An excessive request is limited to the bound instead of being refused, and the last column
    // then still has a width. Shrinking to 2 and growing to 7 checks that the widths are extended
    // again after a cut.
    Grid->SetColCount(std::numeric_limits<int>::max());
    ASSERT_EQ(Grid->ColCount(), TGridCells::MaxColCount);
    EXPECT_EQ(Grid->ColWidths(TGridCells::MaxColCount - 1), FormColWidth);
    Grid->SetColCount(2);
    Grid->SetColCount(7);
    EXPECT_EQ(Grid->ColWidths(6), FormColWidth);
}

TEST_F(TGridModelTest, FocusColorFollowsColorUntilSetItself) {
    const QColor Other{1, 2, 3};
    const QColor Own{9, 8, 7};
    EXPECT_EQ(Grid->FocusColor(), FormColor);
    Grid->SetColor(Other);
    EXPECT_EQ(Grid->FocusColor(), Other);
    // From here on the focus colour is independent: the later change of the grid colour must not
    // overwrite it.
    Grid->SetFocusColor(Own);
    Grid->SetColor(FormColor);
    EXPECT_EQ(Grid->FocusColor(), Own);
}

TEST_F(TGridModelTest, CanvasMeasuresInTheGridFont) {
    // Text is measured outside any paint here, and the second half checks that the canvas takes up
    // a font changed after its first use.
    const QFontMetrics Metrics(Grid->font());
    EXPECT_EQ(Grid->Canvas().TextWidth("Skill"), Metrics.horizontalAdvance("Skill"));
    QFont Larger = Grid->font();
    Larger.setPixelSize(26);
    Grid->setFont(Larger);
    EXPECT_EQ(Grid->Canvas().TextWidth("Skill"), QFontMetrics(Larger).horizontalAdvance("Skill"));
}

// ---- Geometry

using TGridGeometryTest = TGridTest;

TEST_F(TGridGeometryTest, CellsStartInsideTheBorderAndAdjoin) {
    Grid->SetRowCount(3);
    // Column 1 starts at 2 + 90 = 92 and row 2 at 2 + 2 * 18 = 38. The rectangle of column 2 keeps
    // its full width of 90 although the widget ends long before that.
    EXPECT_EQ(Grid->CellRect(0, 0), QRect(2, 2, 90, 18));
    EXPECT_EQ(Grid->CellRect(1, 0), QRect(92, 2, 90, 18));
    EXPECT_EQ(Grid->CellRect(2, 2), QRect(182, 38, 90, 18));
}

TEST_F(TGridGeometryTest, TwentyThreeFullRowsAndSevenPixelsOfTheNextFit) {
    const QRect Area = CellAreaOf(Grab());
    EXPECT_EQ(Area.size(), QSize(205, 421));
    // Row 22 spans y 398 to 415 and row 23 starts at 416, so up to the last area line at 422 it
    // shows 7 pixels. The grid has only one row here; CellRect also computes rows past the row
    // count.
    EXPECT_LE(Grid->CellRect(0, 22).bottom(), Area.bottom());
    EXPECT_EQ((Grid->CellRect(0, 23) & Area).height(), 7);
}

// The expected cell is a column and row pair, with (-1, -1) for a point on no cell.
struct TMouseCoordCase {
    QPoint Point;
    std::pair<int, int> Cell;
};

// The points sit on both sides of each limit. Pixel (91, 19) is the last of cell (0, 0) and (92,
// 20) the first of (1, 1); x 1 and x 207 are on the border, and y 38 is the first line below two
// rows.
class TGridMouseCoordTest : public TGridTest,
                            public testing::WithParamInterface<TMouseCoordCase> {};

TEST_P(TGridMouseCoordTest, FindsTheCellUnderAPoint) {
    Grid->SetRowCount(2);
    const TMouseCoordCase& Case = GetParam();
    EXPECT_EQ(Grid->MouseCoord(Case.Point.x(), Case.Point.y()), Case.Cell);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TGridMouseCoordTest,
    testing::Values(TMouseCoordCase{{2, 2}, {0, 0}}, TMouseCoordCase{{91, 19}, {0, 0}},
                    TMouseCoordCase{{92, 20}, {1, 1}}, TMouseCoordCase{{206, 2}, {2, 0}},
                    TMouseCoordCase{{1, 10}, {-1, -1}}, TMouseCoordCase{{50, 38}, {-1, -1}},
                    TMouseCoordCase{{207, 10}, {-1, -1}}));

// ---- Painting

using TGridPaintTest = TGridTest;

TEST_F(TGridPaintTest, BorderIsFixedColorTopLeftAndColorBottomRight) {
    const QColor Fixed{10, 200, 30};
    // The fixture gives both border colours the same value, so a distinct one is needed to tell
    // the sides apart.
    Grid->SetFixedColor(Fixed);
    const QImage Image = Grab();
    const int W = Image.width();
    const int H = Image.height();
    for (int Ring = 0; Ring < TRzStringGrid::BorderWidth; ++Ring) {
        SCOPED_TRACE(testing::Message() << "ring " << Ring);
        EXPECT_EQ(CountPixels(Image, QRect(Ring, Ring, W - 2 * Ring - 1, 1), Fixed),
                  W - 2 * Ring - 1);
        EXPECT_EQ(CountPixels(Image, QRect(Ring, Ring, 1, H - 2 * Ring - 1), Fixed),
                  H - 2 * Ring - 1);
        EXPECT_EQ(CountPixels(Image, QRect(Ring, H - 1 - Ring, W - 2 * Ring, 1), FormColor),
                  W - 2 * Ring);
        EXPECT_EQ(CountPixels(Image, QRect(W - 1 - Ring, Ring, 1, H - 2 * Ring), FormColor),
                  H - 2 * Ring);
    }
}

TEST_F(TGridPaintTest, EmptyGridShowsOnlyTheColorApartFromTheCurrentCell) {
    const QImage Image = Grab();
    const QRect Current = Grid->CellRect(0, 0);
    const QRect Area = CellAreaOf(Image);
    // Border, empty cells and the space below the row all share the form colour. Only the 90 by 18
    // current cell differs, which leaves 88825 - 1620 = 87205 pixels.
    EXPECT_EQ(CountPixels(Image, QRect(0, 0, Image.width(), Image.height()), FormColor),
              Image.width() * Image.height() - Current.width() * Current.height());
    EXPECT_EQ(CountPixels(Image, Current & Area, HighlightColor),
              Current.width() * Current.height());
}

TEST_F(TGridPaintTest, DefaultTextStartsTwoPixelsIntoItsCell) {
    // An H stands flat on the baseline without a descender, so its lowest ink is on the line just
    // above the baseline position. On the left up to 2 more pixels are allowed for the glyph's own
    // side bearing.
    Grid->SetCells(1, 0, "H");
    const QImage Image = Grab();
    const QRect Cell = Grid->CellRect(1, 0);
    const QRect Ink = InkBounds(Image, Cell, FormColor);
    const int Baseline =
        Cell.top() + TRzStringGrid::TextMargin + QFontMetrics(Grid->font()).ascent();
    EXPECT_EQ(Ink.bottom(), Baseline - 1);
    EXPECT_GE(Ink.left(), Cell.left() + TRzStringGrid::TextMargin);
    EXPECT_LE(Ink.left(), Cell.left() + TRzStringGrid::TextMargin + 2);
    EXPECT_GT(CountPixels(Image, Ink, TextColor), 0);
}

TEST_F(TGridPaintTest, DefaultTextIsClippedToItsCell) {
    // The next cell's fill would hide any overflow, so look while the cell is drawn.
    Grid->SetCells(1, 0, QString(30, 'W'));
    // The grid is rendered straight into this image so that the handler can read it while painting
    // is still going on; a grab would show only the finished result.
    QImage Target(Grid->size(), QImage::Format_RGB32);
    Target.fill(Qt::black);
    QRect InkInCell;
    QRect InkInNextCell;
    Grid->OnDrawCell = [&](TRzStringGrid&, int ACol, int ARow, const QRect& Rect, TGridDrawState) {
        if (ACol != 1 || ARow != 0)
            return;
        // The handler runs after the default text of its cell and before column 2 is painted.
        // Column 2 must therefore still be black, and any other colour there would be text that
        // ran over.
        InkInCell = InkBounds(Target, Rect, FormColor);
        InkInNextCell = InkBounds(Target, Grid->CellRect(2, 0) & CellAreaOf(Target), Qt::black);
    };
    Grid->render(&Target);
    EXPECT_EQ(InkInCell.right(), Grid->CellRect(1, 0).right());
    EXPECT_TRUE(InkInNextCell.isNull());
}

TEST_F(TGridPaintTest, OnDrawCellCoversTheDefaultDrawing) {
    FillRows(3);
    // The handler runs last for each cell, so its fill also hides the highlight of the current
    // cell and the whole image ends up in the form colour.
    Grid->OnDrawCell = [](TRzStringGrid& Sender, int, int, const QRect& Rect, TGridDrawState) {
        Sender.Canvas().BrushColor = Sender.Color();
        Sender.Canvas().FillRect(Rect);
    };
    const QImage Image = Grab();
    EXPECT_TRUE(InkBounds(Image, QRect(QPoint(0, 0), Image.size()), FormColor).isNull());
}

TEST_F(TGridPaintTest, OnDrawCellTextCrossesCellsButNotTheBorder) {
    // The text of column 1 starts at x 62, inside column 0. It stays visible there because column
    // 0 was painted earlier. The text of column 2 starts at x 200 and is long enough to run past
    // the area's last pixel at 206.
    Grid->OnDrawCell = [](TRzStringGrid& Sender, int ACol, int, const QRect& Rect, TGridDrawState) {
        Sender.Canvas().BrushColor = Sender.Color();
        Sender.Canvas().FontColor = Qt::black;
        if (ACol == 1)
            Sender.Canvas().TextOut(Rect.left() - 30, Rect.top() + 2, "WWW");
        if (ACol == 2)
            Sender.Canvas().TextOut(200, Rect.top() + 2, "WWWW");
    };
    const QImage Image = Grab();
    const QRect Area = CellAreaOf(Image);
    // Cell (0, 0) is the current one and filled with the highlight colour, so everything that
    // differs from it came from the neighbour's text.
    const QRect SpillIntoFirstCell = InkBounds(Image, Grid->CellRect(0, 0), HighlightColor);
    ASSERT_FALSE(SpillIntoFirstCell.isNull());
    EXPECT_GE(SpillIntoFirstCell.left(), Grid->CellRect(1, 0).left() - 30);
    EXPECT_EQ(SpillIntoFirstCell.right(), Grid->CellRect(0, 0).right());
    EXPECT_EQ(InkBounds(Image, Grid->CellRect(2, 0) & Area, FormColor).right(), Area.right());
    EXPECT_EQ(CountPixels(Image, QRect(Area.right() + 1, 0, 2, Image.height()), FormColor),
              2 * Image.height());
}

TEST_F(TGridPaintTest, RowsBeyondRowCountShowOnlyTheColor) {
    // Six rows are filled before the cut so that there was content to leave behind. The space
    // checked starts at y 38, right under row 1, and the last expectation shows that the remaining
    // rows still have their text.
    FillRows(6);
    Grid->SetRowCount(2);
    const QImage Image = Grab();
    const QRect Area = CellAreaOf(Image);
    const QRect BelowRows(Area.left(), Grid->CellRect(0, 2).top(), Area.width(),
                          Area.bottom() + 1 - Grid->CellRect(0, 2).top());
    EXPECT_TRUE(InkBounds(Image, BelowRows, FormColor).isNull());
    EXPECT_FALSE(InkBounds(Image, Grid->CellRect(1, 1), FormColor).isNull());
}

TEST_F(TGridPaintTest, ColumnsWiderThanTheAreaAreCutAtTheRightEdge) {
    Grid->SetCells(2, 0, QString(30, 'W'));
    // The column now runs from x 182 to 481, yet its ink must stop at 206 and leave the two border
    // columns at 207 and 208 untouched.
    Grid->SetColWidths(2, 300);
    const QImage Image = Grab();
    const QRect Area = CellAreaOf(Image);
    EXPECT_EQ(InkBounds(Image, Grid->CellRect(2, 0) & Area, FormColor).right(), Area.right());
    EXPECT_EQ(CountPixels(Image, QRect(Area.right() + 1, 0, 2, Image.height()), FormColor),
              2 * Image.height());
}

TEST_F(TGridPaintTest, CurrentCellIsHighlightedWhileTheGridLacksFocus) {
    Grid->SetCells(0, 0, "Skill");
    const QImage Image = Grab();
    const QRect Cell = Grid->CellRect(0, 0);
    EXPECT_GE(InkBounds(Image, Cell, HighlightColor).left(), Cell.left() + 2);
    EXPECT_LE(InkBounds(Image, Cell, HighlightColor).left(), Cell.left() + 4);
    EXPECT_GT(CountPixels(Image, Cell, HighlightTextColor), 0);
    // The two colours together account for all 1620 pixels, so nothing of the normal fill or text
    // colour shows through.
    EXPECT_EQ(CountPixels(Image, Cell, HighlightColor) +
                  CountPixels(Image, Cell, HighlightTextColor),
              Cell.width() * Cell.height());
}

TEST_F(TGridPaintTest, FocusedGridDrawsADottedFocusRectangleOverTheCurrentCell) {
    FocusGrid();
    const QImage Image = Grab();
    const QRect Cell = Grid->CellRect(0, 0);
    EXPECT_EQ(CountPixels(Image, Cell, HighlightColor), 0);
    EXPECT_EQ(Image.pixelColor(Cell.topLeft()), FocusDotColor);
    EXPECT_EQ(Image.pixelColor(Cell.topLeft() + QPoint(1, 0)), FormColor);
    EXPECT_EQ(Image.pixelColor(Cell.topLeft() + QPoint(2, 0)), FocusDotColor);
    EXPECT_EQ(Image.pixelColor(Cell.topLeft() + QPoint(0, 2)), FocusDotColor);
    EXPECT_EQ(Image.pixelColor(Cell.center()), FormColor);
    // Dots fall on every second pixel of the outline. A 90 by 18 cell has an outline of 2 * (90 +
    // 18) - 4 = 212 pixels, which gives 106 dots, the same as width + height - 2.
    const int OutlineDots = Cell.width() + Cell.height() - 2;
    EXPECT_EQ(CountPixels(Image, Cell, FocusDotColor), OutlineDots);
}

TEST_F(TGridPaintTest, FocusedGridFillsItsCellsWithFocusColor) {
    const QColor Own{30, 60, 90};
    Grid->SetFocusColor(Own);
    FocusGrid();
    const QImage Image = Grab();
    EXPECT_EQ(Image.pixelColor(Grid->CellRect(1, 0).center()), Own);
    // The bottom right of the area lies far below the only row, so the focus colour fills the
    // empty space as well as the cells.
    EXPECT_EQ(Image.pixelColor(CellAreaOf(Image).bottomRight()), Own);
}

// ---- Painting order

using TGridPaintOrderTest = TGridTest;

TEST_F(TGridPaintOrderTest, CellsArePaintedRowByRowLeftToRight) {
    Grid->SetRowCount(4);
    const std::vector<TDrawCall> Calls = RecordDrawCalls();
    // Column 2 is partly in view, so all three columns are painted in each of the 4 rows. Call 7,
    // for example, must be row 2, column 1.
    ASSERT_EQ(Calls.size(), 12U);
    for (std::size_t I = 0; I < Calls.size(); ++I) {
        SCOPED_TRACE(testing::Message() << "call " << I);
        EXPECT_EQ(Calls[I].Row, static_cast<int>(I / 3));
        EXPECT_EQ(Calls[I].Col, static_cast<int>(I % 3));
        EXPECT_EQ(Calls[I].Rect, Grid->CellRect(Calls[I].Col, Calls[I].Row));
    }
}

TEST_F(TGridPaintOrderTest, OnlyTheRowsInViewArePaintedOfHundredThousand) {
    FillRows(100'000);
    const std::vector<TDrawCall> Calls = RecordDrawCalls();
    // The 23 full rows and the partly visible one make 24, so the cost of a paint depends on the
    // height of the view and not on the row count.
    ASSERT_EQ(Calls.size(), 24U * 3U);
    EXPECT_EQ(Calls.back().Row, 23);
}

TEST_F(TGridPaintOrderTest, ColumnsBeyondTheRightEdgeAreNotPainted) {
    Grid->SetColWidths(0, 150);
    Grid->SetColWidths(1, 150);
    const std::vector<TDrawCall> Calls = RecordDrawCalls();
    // Column 1 starts at x 152 and is cut at the edge but painted; column 2 would start at 302 and
    // is skipped.
    ASSERT_EQ(Calls.size(), 2U);
    EXPECT_EQ(Calls[1].Col, 1);
}

TEST_F(TGridPaintOrderTest, DrawStateMarksTheCurrentCellAndFocus) {
    Grid->SetRowCount(2);
    std::vector<TDrawCall> Calls = RecordDrawCalls();
    ASSERT_EQ(Calls.size(), 6U);
    // Being selected does not depend on the focus, whereas the focused mark needs both the focus
    // and the current cell. Call 4 is cell (1, 1), which stays unmarked in a focused grid.
    EXPECT_TRUE(Calls[0].State.Selected);
    EXPECT_FALSE(Calls[0].State.Focused);
    EXPECT_FALSE(Calls[1].State.Selected);
    FocusGrid();
    Calls = RecordDrawCalls();
    EXPECT_TRUE(Calls[0].State.Selected);
    EXPECT_TRUE(Calls[0].State.Focused);
    EXPECT_FALSE(Calls[4].State.Focused);
}

TEST_F(TGridPaintOrderTest, ManyChangesRepaintOnceBackInTheEventLoop) {
    // Lets the paints caused by showing the window finish, so that they are not counted below.
    QTest::qWait(50);
    int Paints = 0;
    Grid->OnDrawCell = [&](TRzStringGrid&, int ACol, int ARow, const QRect&, TGridDrawState) {
        // Cell (0, 0) is painted once per paint as long as the view is at the top, so it serves as
        // the paint counter.
        Paints += ACol == 0 && ARow == 0;
    };
    for (int ARow = 1; ARow <= 30; ++ARow) {
        Grid->SetRowCount(Grid->RowCount() + 1);
        for (int ACol = 0; ACol < 3; ++ACol)
            Grid->SetCells(ACol, ARow, "42");
    }
    for (int ACol = 0; ACol < 3; ++ACol)
        Grid->SetColWidths(ACol, 60);
    // The changes only request an update. Qt merges such requests and delivers a single paint once
    // the event loop runs.
    EXPECT_EQ(Paints, 0);
    QTest::qWait(50);
    EXPECT_EQ(Paints, 1);
}

// ---- Selection

class TGridSelectionTest : public TGridTest {
protected:
    void SetUp() override {
        // The base setup has to run first, since it activates the window and moves the focus away
        // from the grid.
        TGridTest::SetUp();
        Grid->SetRowCount(3);
        Grid->OnSelectCell = [this](TRzStringGrid&, int ACol, int ARow, bool& CanSelect) {
            // The focus is noted at the moment of the call, which lets a test tell whether the
            // grid took it before asking for the selection.
            Log.push_back("select " + std::to_string(ACol) + " " + std::to_string(ARow) +
                          (Grid->hasFocus() ? " focused" : ""));
            // The answer goes back through the reference; tests clear AllowSelection to refuse
            // every move.
            CanSelect = AllowSelection;
        };
        Grid->OnMouseDown = [this](TRzStringGrid&, Qt::MouseButton Button, Qt::KeyboardModifiers,
                                   int X, int Y) {
            Log.push_back("down " + std::to_string(Button) + " " + std::to_string(X) + " " +
                          std::to_string(Y));
        };
    }

    static std::string Down(Qt::MouseButton Button, QPoint Point) {
        // Builds the same text as the OnMouseDown handler above, and the two must stay in step
        // because the log is compared as strings.
        return "down " + std::to_string(Button) + " " + std::to_string(Point.x()) + " " +
               std::to_string(Point.y());
    }

    std::vector<std::string> Log;
    bool AllowSelection = true;
};

// A left press selects the cell under it, focused, before the press is
// reported; on the current cell too, which is selected again.
struct TLeftPressCase {
    const char* Label;
    int Col;
    int Row;
};

const TLeftPressCase LeftPressCases[] = {
    {"OtherCell", 1, 2},
    {"CurrentCell", 0, 0},
};

class TGridLeftPressTest : public TGridSelectionTest,
                           public testing::WithParamInterface<TLeftPressCase> {};

// Starts without the focus, so the word in the log proves that the press took it first. For cell
// (1, 2) the centre is (136, 46) and the log reads "select 1 2 focused", then "down 1 136 46".
TEST_P(TGridLeftPressTest, SelectsTheCellWithFocusThenReportsThePress) {
    const TLeftPressCase& Case = GetParam();
    const QPoint Point = Grid->CellRect(Case.Col, Case.Row).center();
    QTest::mouseClick(Grid, Qt::LeftButton, {}, Point);
    const std::string Selected =
        "select " + std::to_string(Case.Col) + " " + std::to_string(Case.Row) + " focused";
    EXPECT_EQ(Log, (std::vector<std::string>{Selected, Down(Qt::LeftButton, Point)}));
    EXPECT_EQ(Grid->Col(), Case.Col);
    EXPECT_EQ(Grid->Row(), Case.Row);
}

INSTANTIATE_TEST_SUITE_P(Cells, TGridLeftPressTest, testing::ValuesIn(LeftPressCases),
                         [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(TGridSelectionTest, OtherButtonsTakeFocusAndReportThePressOnly) {
    for (Qt::MouseButton Button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(testing::Message() << "button " << Button);
        Log.clear();
        // Takes the focus away again before each button, otherwise the second round would pass
        // without the grid taking it.
        Edit->setFocus();
        const QPoint Point = InsideCell(2, 1);
        QTest::mouseClick(Grid, Button, {}, Point);
        EXPECT_EQ(Log, std::vector<std::string>{Down(Button, Point)});
        EXPECT_TRUE(Grid->hasFocus());
        EXPECT_EQ(Grid->Col(), 0);
        EXPECT_EQ(Grid->Row(), 0);
    }
}

TEST_F(TGridSelectionTest, PressBelowTheRowsSelectsNothing) {
    // Three rows end at y 55, so this point is in the empty space; the press is reported all the
    // same.
    const QPoint Point(50, 300);
    QTest::mouseClick(Grid, Qt::LeftButton, {}, Point);
    EXPECT_EQ(Log, std::vector<std::string>{Down(Qt::LeftButton, Point)});
}

TEST_F(TGridSelectionTest, RefusedSelectionKeepsTheCurrentCell) {
    AllowSelection = false;
    QTest::mouseClick(Grid, Qt::LeftButton, {}, InsideCell(2, 2));
    QTest::keyClick(Grid, Qt::Key_Down);
    // The three entries are the refused selection of the click, the press itself and the refused
    // selection of the key. A refusal thus does not suppress the report of the press.
    EXPECT_EQ(Log.size(), 3U);
    EXPECT_EQ(Grid->Col(), 0);
    EXPECT_EQ(Grid->Row(), 0);
}

// Selections is the number of OnSelectCell calls expected, which can be lower than the number of
// keys.
struct TArrowCase {
    const char* Name;
    std::vector<Qt::Key> Keys;
    int Col;
    int Row;
    std::size_t Selections;
};

class TGridArrowTest : public TGridSelectionTest, public testing::WithParamInterface<TArrowCase> {};

TEST_P(TGridArrowTest, ArrowKeysMoveTheCurrentCellWithinTheGrid) {
    FocusGrid();
    for (Qt::Key Key : GetParam().Keys)
        QTest::keyClick(Grid, Key);
    EXPECT_EQ(Grid->Col(), GetParam().Col);
    EXPECT_EQ(Grid->Row(), GetParam().Row);
    EXPECT_EQ(Log.size(), GetParam().Selections);
}

// A key that would leave the grid asks for no selection, unlike a click on the current cell. Three
// times right from column 0 gives two calls and ends in column 2, and up or left from the first
// cell gives none.
INSTANTIATE_TEST_SUITE_P(
    Keys, TGridArrowTest,
    testing::Values(TArrowCase{"Down", {Qt::Key_Down}, 0, 1, 1},
                    TArrowCase{"RightRight", {Qt::Key_Right, Qt::Key_Right}, 2, 0, 2},
                    TArrowCase{
                        "PastRightEdge", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 2, 0, 2},
                    TArrowCase{"PastTopEdge", {Qt::Key_Up, Qt::Key_Left}, 0, 0, 0},
                    TArrowCase{"PastLastRow", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 0, 2, 2},
                    TArrowCase{"DownRightUp", {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}, 1, 0, 3}),
    [](const testing::TestParamInfo<TArrowCase>& Info) { return Info.param.Name; });

TEST_F(TGridSelectionTest, TabLeavesTheGridForTheNextControl) {
    FocusGrid();
    QTest::keyClick(Grid, Qt::Key_Tab);
    EXPECT_TRUE(Edit->hasFocus());
    EXPECT_TRUE(Log.empty());
}

// ---- Scrolling

constexpr int ScrollRows = 40;
// Of the 421 pixels 23 * 18 = 414 are used by full rows. The partly visible 24th row does not
// count, so the last top row is 40 - 23 = 17, which shows rows 17 to 39 in full.
constexpr int FullRowsInView = 23;
constexpr int LastTopRow = ScrollRows - FullRowsInView;

// The wheel scrolls one row per step here unless a case says otherwise.
class TGridScrollTest : public TGridSelectionTest {
protected:
    void SetUp() override {
        TGridSelectionTest::SetUp();
        FillRows(ScrollRows);
        // This setting belongs to the whole application, so TearDown has to put it back or later
        // tests would scroll by a different amount.
        QApplication::setWheelScrollLines(1);
    }

    void TearDown() override {
        QApplication::setWheelScrollLines(PlatformWheelRows);
        TGridSelectionTest::TearDown();
    }

    // Read while the fixture is constructed, which is before SetUp changes the setting.
    const int PlatformWheelRows = QApplication::wheelScrollLines();
};

// Turns are sent one after the other, and partial ones add up until they make a whole step. A half
// step down, up and down again leaves only half a step and moves nothing.
struct TWheelCase {
    const char* Name;
    int RowsPerStep;
    std::vector<int> Turns; // eighths of a degree, negative towards the user
    int Row;
    int TopRow;
    // One call is expected per step that moves the current row, however many rows it jumps. At
    // three rows a step the end of 40 rows is reached after 39 / 3 = 13 calls, and the remaining
    // steps of a 50 step turn ask nothing.
    std::size_t Selections;
};

// Each step scrolls the view and takes the current row along; where the view
// has reached the end, the current row goes on alone.
const TWheelCase WheelCases[] = {
    {"OneStepDown", 1, {-WheelNotch}, 1, 1, 1},
    {"ThreeStepsInOneTurn", 1, {-WheelNotch * 3}, 3, 3, 3},
    {"HalfStepsAddUp", 1, {-WheelNotch / 2, -WheelNotch / 2}, 1, 1, 1},
    {"HalfStepBackCancels", 1, {-WheelNotch / 2, WheelNotch / 2, -WheelNotch / 2}, 0, 0, 0},
    {"UpAtTheTopMovesNothing", 1, {WheelNotch}, 0, 0, 0},
    {"DownPastTheView", 1, std::vector<int>(23, -WheelNotch), 23, LastTopRow, 23},
    {"DownToTheEnd", 1, {-WheelNotch * 50}, ScrollRows - 1, LastTopRow, ScrollRows - 1},
    {"DownToTheEndAndBackUpALittle",
     1,
     {-WheelNotch * 50, WheelNotch * 5},
     ScrollRows - 6,
     LastTopRow - 5,
     ScrollRows - 1 + 5},
    {"ThreeRowsAStep", 3, {-WheelNotch}, 3, 3, 1},
    {"ThreeRowsAStepDownToTheEnd", 3, {-WheelNotch * 50}, ScrollRows - 1, LastTopRow, 13},
    {"ThreeRowsAStepBackUpFromTheEnd",
     3,
     {-WheelNotch * 50, WheelNotch},
     ScrollRows - 4,
     LastTopRow - 3,
     14},
};

// After 23 single steps down the view has stopped at row 17 while the current row has gone on to
// 23. Turning back by 5 steps from the very end moves both at once, to current row 34 and top row
// 12.
class TGridWheelTest : public TGridScrollTest, public testing::WithParamInterface<TWheelCase> {};

TEST_P(TGridWheelTest, StepsScrollTheViewAndTheCurrentRowFollowsWithoutTheFocus) {
    QApplication::setWheelScrollLines(GetParam().RowsPerStep);
    for (int Turn : GetParam().Turns)
        TurnWheel(*Grid, Turn);
    EXPECT_EQ(Grid->Row(), GetParam().Row);
    EXPECT_EQ(Grid->TopRow(), GetParam().TopRow);
    EXPECT_EQ(Log.size(), GetParam().Selections);
    EXPECT_TRUE(Edit->hasFocus());
    // Checks the painting against the reported top row: the first cell drawn must belong to that
    // row and start right below the border.
    const std::vector<TDrawCall> Calls = RecordDrawCalls();
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.front().Row, GetParam().TopRow);
    EXPECT_EQ(Calls.front().Rect.top(), TRzStringGrid::BorderWidth);
}

INSTANTIATE_TEST_SUITE_P(Turns, TGridWheelTest, testing::ValuesIn(WheelCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The handler may keep the current cell; the view still answers the wheel.
TEST_F(TGridScrollTest, RefusedSelectionKeepsTheCurrentCellButTheViewScrolls) {
    AllowSelection = false;
    TurnWheel(*Grid, -WheelNotch * 30);
    EXPECT_EQ(Grid->Row(), 0);
    // The view runs to its end at row 17 although the current row stays at 0, and the 5 steps back
    // bring it to 12.
    EXPECT_EQ(Grid->TopRow(), LastTopRow);
    TurnWheel(*Grid, WheelNotch * 5);
    EXPECT_EQ(Grid->Row(), 0);
    EXPECT_EQ(Grid->TopRow(), LastTopRow - 5);
    // Allowed again, the current cell comes into the view at its top.
    AllowSelection = true;
    TurnWheel(*Grid, -WheelNotch);
    EXPECT_EQ(Grid->TopRow(), LastTopRow - 4);
    // The current row was still 0, far above the view. A single step therefore takes it to 13, the
    // new top row, and not merely to row 1.
    EXPECT_EQ(Grid->Row(), LastTopRow - 4);
}

TEST_F(TGridScrollTest, ScrolledViewMapsPointsAndRectanglesToTheRowsShown) {
    TurnWheel(*Grid, -WheelNotch * 8);
    ASSERT_EQ(Grid->TopRow(), 8);
    // With row 8 at the top, its rectangle takes the place row 0 had. Hidden rows above get
    // rectangles that end before the inner edge of the border.
    EXPECT_EQ(Grid->CellRect(1, 8), QRect(2 + FormColWidth, 2, FormColWidth, RowHeight));
    EXPECT_EQ(Grid->MouseCoord(5, 5), std::make_pair(0, 8));
    EXPECT_LT(Grid->CellRect(0, 7).bottom(), TRzStringGrid::BorderWidth);
}

TEST_F(TGridScrollTest, CuttingRowsScrollsBackAsFarAsTheRowsLeftNeed) {
    TurnWheel(*Grid, -WheelNotch * 50);
    ASSERT_EQ(Grid->TopRow(), LastTopRow);
    Edit->setFocus();
    // Row 39 was current and is cut away, so the current cell returns to row 0 and the view goes
    // to the top with it, further than the 30 rows alone would need.
    Grid->SetRowCount(30);
    EXPECT_EQ(Grid->Row(), 0);
    EXPECT_EQ(Grid->TopRow(), 0);
    TurnWheel(*Grid, -WheelNotch * 50);
    Grid->SetRowCount(35);
    // The second turn ends at top row 30 - 23 = 7, and adding rows afterwards leaves the view
    // where it is.
    EXPECT_EQ(Grid->TopRow(), 30 - FullRowsInView);
    Grid->SetRowCount(1);
    EXPECT_EQ(Grid->TopRow(), 0);
}

// A grid made taller scrolls back as far as the rows below the view let it,
// so no empty space shows below the last row while rows above are hidden.
struct TResizeCase {
    const char* Name;
    int Height;
    int TopRow;
};

const TResizeCase ResizeCases[] = {
    {"SameHeight", GridGeometry.height(), LastTopRow},
    {"Shorter", GridGeometry.height() - 5 * RowHeight, LastTopRow},
    {"FiveRowsTaller", GridGeometry.height() + 5 * RowHeight, LastTopRow - 5},
    {"FiveRowsAndAPartTaller", GridGeometry.height() + 5 * RowHeight + 9, LastTopRow - 5},
    {"TallEnoughForAllRows", ScrollRows* RowHeight + 2 * TRzStringGrid::BorderWidth, 0},
    {"FarTaller", 4000, 0},
};

class TGridResizeTest : public TGridScrollTest, public testing::WithParamInterface<TResizeCase> {};

TEST_P(TGridResizeTest, ResizingScrollsNoFurtherThanTheLastRowNeeds) {
    const TResizeCase& Case = GetParam();
    // Scrolls to the end first, since only there does a taller grid have to pull hidden rows back
    // into view.
    TurnWheel(*Grid, -WheelNotch * 50);
    ASSERT_EQ(Grid->TopRow(), LastTopRow);
    // No layout manages the grid, so window and grid are resized separately; the extra 100 pixels
    // leave room for the grid's offset of 32 from the top.
    Window.resize(Window.width(), Case.Height + 100);
    Grid->resize(Grid->width(), Case.Height);
    EXPECT_EQ(Grid->TopRow(), Case.TopRow);
    const std::vector<TDrawCall> Calls = RecordDrawCalls();
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.front().Row, Case.TopRow);
    EXPECT_EQ(Calls.front().Rect.top(), TRzStringGrid::BorderWidth);
}

INSTANTIATE_TEST_SUITE_P(Heights, TGridResizeTest, testing::ValuesIn(ResizeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Drawing left to OnDrawCell

TEST_F(TGridPaintTest, WithoutDefaultDrawingTheTextIsLeftOutButFillAndFocusStay) {
    Grid->SetCells(0, 0, "WWW");
    Grid->SetCells(1, 0, "WWW");
    Grid->SetDefaultDrawing(false);
    QImage Image = Grab();
    // All 1620 pixels of the cell keep the plain fill, so no trace of its text was drawn; the
    // current cell is checked likewise against the highlight colour.
    EXPECT_EQ(CountPixels(Image, Grid->CellRect(1, 0), FormColor), FormColWidth * RowHeight);
    EXPECT_EQ(CountPixels(Image, Grid->CellRect(0, 0), HighlightColor), FormColWidth * RowHeight);
    FocusGrid();
    Image = Grab();
    EXPECT_GT(CountPixels(Image, Grid->CellRect(0, 0), FocusDotColor), 0);
    // In a focused grid the current cell would show its text in the normal text colour, so that is
    // the colour that must be absent.
    EXPECT_EQ(CountPixels(Image, Grid->CellRect(0, 0), TextColor), 0);
    // Switching back brings the text out again, which shows that the cells kept their contents in
    // the meantime.
    Grid->SetDefaultDrawing(true);
    EXPECT_GT(CountPixels(Grab(), Grid->CellRect(1, 0), TextColor), 0);
}

} // namespace
