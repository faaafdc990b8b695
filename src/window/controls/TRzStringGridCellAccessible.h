#pragma once

#include <QAccessible>
#include <QPointer>

class TRzStringGrid;

// One cell of a string grid as a screen reader sees it: its text, without the
// blanks and line breaks around it, is the name.
// It reads the grid through its public operations whenever asked, so it stays
// right while texts change, and it is invalid while its row or column lies
// beyond RowCount or ColCount. A cell of the title rows is a column header: it
// has no place among the table's rows; a cell below them is a data cell of
// table row GridRow minus the title rows, under the header of its column (the
// table's child of the same column in row 0).
class TRzStringGridCellAccessible : public QAccessibleInterface,
                                    public QAccessibleTableCellInterface {
public:
    TRzStringGridCellAccessible(TRzStringGrid* Grid, int GridRow, int ACol);

    TRzStringGrid* Grid() const { return FGrid.data(); }
    int GridRow() const { return FRow; }
    int GridCol() const { return FCol; }
    bool IsHeader() const;

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation Match = QAccessible::AllRelations) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int X, int Y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int Index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;
    QString text(QAccessible::Text T) const override;
    void setText(QAccessible::Text T, const QString& Text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

private:
    bool IsCurrentCell() const;

    QPointer<TRzStringGrid> FGrid;
    int FRow;
    int FCol;
};
