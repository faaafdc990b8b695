#pragma once

#include "window/controls/TCanvas.h"
#include "window/controls/TGridCells.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QAccessibleEvent;
class QKeyEvent;

// State of a cell while it is drawn.
struct TGridDrawState {
    bool Selected = false;
    bool Focused = false;
};

// A string grid, custom painted, over its cells (TGridCells: the texts, the
// counts and the current cell with the OnSelectCell veto). There are no fixed
// cells, no grid lines, no scroll bars, no editing and no sizing by the user.
//
// The arrow keys, Page Up and Page Down (a page of rows, the view with it) and
// Home and End (first and last column; with Ctrl the first and last cell) move
// the current cell, each move reported through OnSelectCell; the view scrolls
// so that the current cell stays in sight, and never further than needed to
// show the last row, also after the grid was resized. Each step of the mouse
// wheel scrolls the view by the platform's rows per wheel step, as far as there
// are rows to show, and moves the current cell as many rows with it, into the
// view if it lay outside (one move reported per step): every step changes what
// the grid shows while there is more to show, and the current cell stays in sight.
// The platform's copy key (Ctrl+C) puts the rows on the clipboard as
// tab-separated lines (TGridCells::TabSeparatedRows). A key that types
// printable text goes to OnKeyPress, as the grid has no use for it.
//
// Painting, for each visible row (top to bottom) below RowCount and each column
// (left to right): fill the cell with Color (the current cell while the grid
// lacks focus: with the highlight colour, text in the highlight text colour),
// draw its text at (+2, +2) clipped to the cell, call OnDrawCell, and last, when
// the grid has focus, draw a dotted focus rectangle over the current cell. The
// area right of the last column and below the last row is filled with Color.
// While the grid has the focus, FocusColor takes the place of Color; it follows
// Color until it is set itself. Painting starts at TopRow, and only the rows in
// view are painted. Without DefaultDrawing the grid leaves the cell texts to
// OnDrawCell (it still fills the cells and draws the focus rectangle).
// A two-pixel sunken client edge is painted in FixedColor (top, left) and Color
// (bottom, right), so with both equal no frame shows.
// Screen readers see it as a table whose children are its cells, row by row
// from row 0 (TRzStringGridAccessible); the grid tells them of changes by
// events: a table reset when counts or texts change, and, while it has the
// focus, a focus event naming the current cell whenever that moves.
class TRzStringGrid : public QWidget {
    Q_OBJECT

public:
    using TDrawCellEvent = std::function<void(TRzStringGrid& Sender, int ACol, int ARow,
                                              const QRect& Rect, TGridDrawState State)>;
    using TSelectCellEvent =
        std::function<void(TRzStringGrid& Sender, int ACol, int ARow, bool& CanSelect)>;
    using TMouseEvent = std::function<void(TRzStringGrid& Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TKeyPressEvent = std::function<void(TRzStringGrid& Sender, const QKeyEvent& Key)>;

    static constexpr int BorderWidth = 2;
    static constexpr int ClassDefaultColWidth = 64;
    static constexpr int ClassDefaultRowHeight = 18;
    // Offset of the default cell text from the cell's top-left corner.
    static constexpr int TextMargin = 2;

    explicit TRzStringGrid(QWidget* Parent = nullptr);

    // Counts are held between TGridCells' Min and Max.
    int ColCount() const;
    void SetColCount(int Value);
    // Cutting RowCount below the current cell's row moves the current cell to
    // row 0 of its column, reported through OnSelectCell.
    int RowCount() const;
    void SetRowCount(int Value);

    // The first row in view.
    int TopRow() const;

    // The cell texts, as TGridCells keeps them.
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Text);
    void SetCellsLocal8Bit(int ACol, int ARow, std::string_view Local8Bit);
    void ForgetTextsFrom(int ARow);
    // Puts the rows below RowCount on the clipboard, as tab-separated lines.
    void CopyToClipboard() const;

    // Rows at the top that title the columns: 1 when row 0 holds the column
    // titles (screen readers read it as the column headers), else 0.
    int TitleRows() const;
    void SetTitleRow(bool Value);

    bool DefaultDrawing() const;
    void SetDefaultDrawing(bool Value);

    int DefaultColWidth() const;
    // Sets every column's width as well.
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const;
    // Reads outside the grid give the default; writes outside it throw
    // std::out_of_range. A row added later takes DefaultRowHeight.
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int Width);
    int RowHeights(int ARow) const;
    void SetRowHeights(int ARow, int Height);

    QColor Color() const;
    void SetColor(const QColor& Value);
    QColor FixedColor() const;
    void SetFixedColor(const QColor& Value);
    QColor FocusColor() const;
    void SetFocusColor(const QColor& Value);
    // Colour of the cell texts: the palette's Text colour.
    QColor FontColor() const;
    void SetFontColor(const QColor& Value);

    // The current cell (column, row).
    int Col() const;
    int Row() const;

    // The grid's drawing surface; its Font is the grid's font() whenever a cell
    // is painted, and TextWidth measures in it at any time.
    TCanvas& Canvas();

    // Cell at a point of the widget, or (-1, -1).
    std::pair<int, int> MouseCoord(int X, int Y) const;
    // Rectangle of a cell in widget coordinates.
    QRect CellRect(int ACol, int ARow) const;

    // The index of a cell among the children a screen reader sees (the cells
    // row by row from row 0), or -1 where it passes the range of int.
    int AccessibleChildIndex(int ACol, int ARow) const;
    // Tells screen readers that the rows were replaced as a whole, with the
    // events of NewContentsEvents. Qt passes them on only while a screen reader
    // (an accessibility bridge) is active.
    void AnnounceNewContents();
    std::vector<std::unique_ptr<QAccessibleEvent>> NewContentsEvents();

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TMouseEvent OnMouseDown;
    TKeyPressEvent OnKeyPress;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // Brings the moved current cell into view, tells screen readers, repaints.
    void CurrentCellMoved();
    // The cell a key moves the current cell to (perhaps outside the grid), or
    // none for a key that moves nothing.
    std::optional<QPoint> KeyTarget(const QKeyEvent& Event) const;
    // Rows that one wheel step scrolls: the platform's setting, at least one.
    static int WheelRows();
    // Scrolls the view by Rows (negative: up) within its range, and the current
    // cell with it, kept in the view.
    void ScrollByWheelStep(int Rows);
    // Scrolls as little as shows all of ARow (its top, if it is taller than the view).
    void ScrollIntoView(int ARow);
    // The topmost row from which the rows up to ARow fit into the view.
    int FirstRowFittingUpTo(int ARow) const;
    // The last top row: the one that shows the last row at the bottom.
    int MaxTopRow() const;
    // Rows wholly in view from the top row on, at least one.
    int PageRows() const;
    // Whether a change of ARow can show: it lies in view or above it.
    bool RowCanShow(int ARow) const;
    // Tell a listening screen reader that the table or its current cell changed.
    void NotifyAccessibleModelChange();
    void NotifyAccessibleCurrentCell();
    bool HasAccessibleChild(int Index);
    // Repaints and tells screen readers after a text was stored in ARow.
    void CellStored(int ARow);
    void CheckColIndex(int ACol) const;
    void CheckRowIndex(int ARow) const;
    // Rows re-added after a cut take the default height again.
    void ForgetHiddenRowHeights();

    QRect CellArea() const;
    int ColLeft(int ACol) const;
    // Sum of the heights of the rows above ARow.
    int RowOffset(int ARow) const;
    int RowTop(int ARow) const;
    int ColAt(int X) const;
    int RowAt(int Y) const;
    QColor BackgroundColor() const;

    // Paint helpers. What every cell of one paint is painted with, found once.
    struct TCellPaint {
        bool Focused = false;
        QColor Background;
        QColor Text;
        QColor Highlight;
        QColor HighlightedText;
    };
    TCellPaint CellPaint() const;
    void PaintBorder(QPainter& Painter);
    // Paints the rows in view; returns the bottom edge of the last row painted.
    int PaintRows(const TCellPaint& Paint, const QRect& CellArea);
    void PaintRow(const TCellPaint& Paint, int ARow, int Top, const QRect& CellArea);
    void PaintCell(const TCellPaint& Paint, int ACol, int ARow, const QRect& Rect);
    void FillCell(const TCellPaint& Paint, bool Highlighted, const QRect& Rect);
    void DrawDefaultText(const QString& Text, const QRect& Rect);
    void DrawFocusRect(const QRect& Rect);
    void PaintBackground(QPainter& Painter, const QRect& CellArea, int CellsRight, int CellsBottom);

    TGridCells FCells;
    int FDefaultColWidth = ClassDefaultColWidth;
    int FDefaultRowHeight = ClassDefaultRowHeight;
    std::vector<int> FColWidths;
    std::map<int, int> FRowHeights; // rows with a height other than the default
    QColor FColor{Qt::white};
    QColor FFixedColor{Qt::lightGray};
    QColor FFocusColor = FColor;
    // Until set explicitly, FocusColor follows Color.
    bool FFocusColorSet = false;
    int FTopRow = 0;
    bool FTitleRow = false;
    bool FDefaultDrawing = true;
    // Wheel turn not yet worth a whole step, in eighths of a degree.
    int FWheelRemainder = 0;
    TCanvas FCanvas;
    // A table reset for screen readers is queued and not yet sent.
    bool FAccessibleResetPending = false;
};
