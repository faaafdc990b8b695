#pragma once

#include <QAccessibleWidget>
#include <map>
#include <utility>

class TRzStringGrid;

// A string grid as a screen reader sees it: a table of RowCount rows and
// ColCount columns whose current cell is its one selected cell.
//
// Row 0 is an ordinary row, not a column header: the grid has no fixed rows,
// and what row 0 holds is up to its owner (the results start with "Skill",
// "Level", "Exp" after a lookup, but after a first failed one row 0 is blank).
// Headers taken from it would name the columns with nothing or stale text; as
// the first row a screen reader reads it in order like any other row.
//
// Cell interfaces are made on first request and kept by (row, column), so a
// grid of 100,000 rows costs only the cells asked for, and a cell keeps its
// identity between requests. A model change drops the cells it left outside
// the grid.
class TRzStringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TRzStringGridAccessible(TRzStringGrid* Grid);

    // Registers the factory that gives every string grid this interface.
    static void Install();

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
    bool Contains(int Row, int Column) const;

    mutable std::map<std::pair<int, int>, QAccessible::Id> FCells;
};
