#pragma once

#include "TCanvas.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// State of a cell while it is drawn.
struct TGridDrawState {
    bool Selected = false;
    bool Focused = false;
};

// A string grid, custom painted. Cell texts are stored per (column, row)
// independently of RowCount: lowering RowCount hides rows but keeps their texts,
// and a cell that was never written reads as empty. There are no fixed cells,
// no grid lines, no scroll bars, no editing and no sizing by the user.
//
// Painting, for each visible row (top to bottom) below RowCount and each column
// (left to right): fill the cell with Color (the current cell while the grid
// lacks focus: with the highlight colour, text in the highlight text colour),
// draw its text at (+2, +2) clipped to the cell, call OnDrawCell, and last, when
// the grid has focus, draw a dotted focus rectangle over the current cell. The
// area right of the last column and below the last row is filled with Color.
// A two-pixel sunken client edge is painted in FixedColor (top, left) and Color
// (bottom, right), so with both equal no frame shows.
class TRzStringGrid : public QWidget {
    Q_OBJECT

public:
    using TDrawCellEvent = std::function<void(TRzStringGrid& Sender, int ACol, int ARow,
                                              const QRect& Rect, TGridDrawState State)>;
    using TSelectCellEvent =
        std::function<void(TRzStringGrid& Sender, int ACol, int ARow, bool& CanSelect)>;
    using TMouseEvent = std::function<void(TRzStringGrid& Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;

    static constexpr int BorderWidth = 2;
    static constexpr int ClassDefaultColWidth = 64;
    static constexpr int ClassDefaultRowHeight = 18;

    explicit TRzStringGrid(QWidget* Parent = nullptr);

    int ColCount() const;
    void SetColCount(int Value);
    // Cutting RowCount below the current cell's row moves the current cell to
    // row 0 of its column, reported through OnSelectCell.
    int RowCount() const;
    void SetRowCount(int Value);

    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Text);

    int DefaultColWidth() const;
    // Sets every column's width as well.
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const;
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

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // Makes (ACol, ARow) the current cell if OnSelectCell allows it.
    bool SelectCell(int ACol, int ARow);
    // Paint helpers
    void PaintBorder(QPainter& Painter);
    void PaintCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect);
    void PaintBackground(QPainter& Painter, const QRect& CellArea);

    int FColCount = 5;
    int FRowCount = 5;
    int FDefaultColWidth = ClassDefaultColWidth;
    int FDefaultRowHeight = ClassDefaultRowHeight;
    std::vector<int> FColWidths;
    std::map<int, int> FRowHeights; // rows with a height other than the default
    std::map<std::pair<int, int>, QString> FCells;
    QColor FColor{Qt::white};
    QColor FFixedColor{Qt::lightGray};
    QColor FFocusColor;
    int FCol = 0;
    int FRow = 0;
    TCanvas FCanvas;
};
