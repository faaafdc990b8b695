#pragma once

#include <QAccessibleWidget>
#include <map>
#include <utility>

class TRzStringGrid;

// A string grid as a screen reader sees it: a table of ColCount columns whose
// current cell is its one selected cell.
//
// A grid whose row 0 titles its columns (TRzStringGrid::SetTitleRow) reads that
// row as the column headers, whatever it holds at the moment: its cells have
// the column-header role and come first among the table's children, and the
// table's rows are the grid's rows below it. Table row R is grid row R + 1, so
// a reader's first row is the grid's row 1 and the numbers a reader says match
// the grid's; every data cell names the header of its column. Selection and
// cell lookup count data rows only. Without a title row every grid row is a
// table row.
//
// The children are the grid's cells row by row from row 0, as the grid numbers
// them (AccessibleChildIndex) in the events it sends. The interface reads the
// grid through its public operations only, whenever asked.
//
// Cell interfaces are made on first request and kept by (grid row, column), so
// a grid of 100,000 rows costs only the cells asked for, and a cell keeps its
// identity between requests. A model change drops the cells it left outside
// the grid.
class TRzStringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TRzStringGridAccessible(TRzStringGrid* Grid);

    int childCount() const override;
    QAccessibleInterface* child(int Index) const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;
    QAccessibleInterface* childAt(int X, int Y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;

    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int Row, int Column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int Column) const override;
    QString rowDescription(int Row) const override;
    // Selection is of one cell, so a row or column counts as selected only
    // when it is that cell alone.
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int Column) const override;
    bool isRowSelected(int Row) const override;
    // Rows and columns cannot be selected as a whole.
    bool selectRow(int Row) override;
    bool selectColumn(int Column) override;
    bool unselectRow(int Row) override;
    bool unselectColumn(int Column) override;
    void modelChange(QAccessibleTableModelChangeEvent* Event) override;

protected:
    ~TRzStringGridAccessible() override;

private:
    TRzStringGrid* Grid() const;
    // Grid rows above the table's first row: 1 with a title row, else 0.
    int TitleRows() const;
    // The cell a screen reader knows for the grid's cell (Column, GridRow): a
    // header on the title row, below it the data cell of table row GridRow
    // minus TitleRows(); null outside the grid. Made on first request.
    QAccessibleInterface* GridCell(int GridRow, int Column) const;
    bool Contains(int GridRow, int Column) const;
    // The table's data cell for the grid's current cell, if it is one.
    QAccessibleInterface* SelectedCell() const;

    mutable std::map<std::pair<int, int>, QAccessible::Id> FCells;
};
