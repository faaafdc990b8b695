#pragma once

#include "window/controls/TCellText.h"

#include <QString>
#include <functional>
#include <string_view>
#include <vector>

// The cells of a string grid, without a widget: a text per (column, row), the
// column and row counts, and the current cell.
//
// Texts are held per (column, row) independently of the counts: lowering
// RowCount hides rows but keeps their texts, which raising it shows again, and
// a cell that was never written reads as empty, also beyond the counts.
//
// The current cell always lies inside the counts. A move is put to OnSelectCell,
// which may refuse it; a cut of the counts that takes the current cell's row
// (column) away moves it to row 0 (column 0) whatever the handler answers.
// OnCurrentCellMoved follows every move that took place.
class TGridCells {
public:
    using TSelectCellEvent = std::function<void(int ACol, int ARow, bool& CanSelect)>;
    using TNotifyEvent = std::function<void()>;

    static constexpr int ClassDefaultColCount = 5;
    static constexpr int ClassDefaultRowCount = 5;
    // There is always a row and a column for the current cell.
    static constexpr int MinColCount = 1;
    static constexpr int MinRowCount = 1;
    // Columns and rows beyond these cannot be shown or written; they bound the
    // text store.
    static constexpr int MaxColCount = 1 << 16;
    static constexpr int MaxRowCount = 1 << 24;

    // Counts are held between their Min and Max.
    int ColCount() const;
    void SetColCount(int Value);
    int RowCount() const;
    void SetRowCount(int Value);

    // Any cell may be read, also beyond ColCount and RowCount.
    QString Cells(int ACol, int ARow) const;
    // Any cell may be written, also beyond ColCount and RowCount; a negative
    // index, a column from MaxColCount on or a row from MaxRowCount on throws
    // std::out_of_range. Whether a text was stored: an empty text for a cell
    // that holds none stores nothing.
    bool SetCells(int ACol, int ARow, const QString& Text);
    // The same for 8-bit text of the local code page, kept as received and
    // converted when first read.
    bool SetCellsLocal8Bit(int ACol, int ARow, std::string_view Local8Bit);
    // Forgets the texts of every row from ARow on, giving their memory back:
    // they read as empty afterwards. Only hidden rows can be forgotten: ARow
    // below RowCount throws std::out_of_range.
    void ForgetTextsFrom(int ARow);

    // The rows below RowCount, row 0 first, as a spreadsheet takes them: one
    // line per row, ended by a line break, its ColCount texts separated by
    // tabs. A text that holds a tab, a line break or a double quote is put in
    // double quotes, its own quotes doubled, so that it stays one cell.
    QString TabSeparatedRows() const;

    // The current cell (column, row).
    int Col() const;
    int Row() const;
    bool IsCurrentCell(int ACol, int ARow) const;
    // Makes (ACol, ARow), a cell inside the counts, the current cell if
    // OnSelectCell allows it, also when it is the current cell already; whether
    // it was allowed.
    bool SelectCell(int ACol, int ARow);
    // Selects (ACol, ARow), brought inside the counts, unless it is the current
    // cell already; whether the current cell moved.
    bool MoveTo(int ACol, int ARow);

    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnCurrentCellMoved;

private:
    bool StoreCell(int ACol, int ARow, TCellText Text);
    // The text stored for (ACol, ARow), or null where none is.
    const TCellText* StoredCell(int ACol, int ARow) const;
    // OnSelectCell's verdict, CanSelect preset to true.
    bool AskSelectCell(int ACol, int ARow);
    void MoveCurrentCell(int ACol, int ARow);

    int FColCount = ClassDefaultColCount;
    int FRowCount = ClassDefaultRowCount;
    // Texts by column, then row; a column holds rows up to its last written one.
    std::vector<std::vector<TCellText>> FCells;
    int FCol = 0;
    int FRow = 0;
};
