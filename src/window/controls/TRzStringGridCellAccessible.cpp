/*
 * Answers a screen reader's questions about one grid cell, which it holds only as a grid pointer,
 * a grid row and a column. Nothing is cached: text, place, role and state are read from the grid
 * at each call, so the answers follow edits, scrolling and a switched title row. The pointer turns
 * null when the grid is destroyed, so the methods test it before use. Navigation leads up to the
 * grid's own interface through table(), and the cell has no children.
 */
#include "TRzStringGridCellAccessible.h"

#include "TRzStringGrid.h"

#include <QWindow>

TRzStringGridCellAccessible::TRzStringGridCellAccessible(TRzStringGrid* Grid, int GridRow, int ACol)
    : FGrid(Grid), FRow(GridRow), FCol(ACol) {}

bool TRzStringGridCellAccessible::IsHeader() const {
    // TitleRows() is 0 or 1, so only row 0 can be a header, and the same object changes role when
    // the title row is switched.
    return FGrid != nullptr && FRow < FGrid->TitleRows();
}

bool TRzStringGridCellAccessible::isValid() const {
    // Checked against the present counts, so a cell cut off by a smaller RowCount turns valid
    // again if the rows return.
    return FGrid != nullptr && FRow < FGrid->RowCount() && FCol < FGrid->ColCount();
}

QObject* TRzStringGridCellAccessible::object() const {
    // A cell has no QObject of its own, so events about it have to name the grid and a child
    // index.
    return nullptr;
}

QWindow* TRzStringGridCellAccessible::window() const {
    // Null as long as the top-level widget has no native window.
    return FGrid != nullptr ? FGrid->window()->windowHandle() : nullptr;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
TRzStringGridCellAccessible::relations(QAccessible::Relation) const {
    return {};
}

QAccessibleInterface* TRzStringGridCellAccessible::focusChild() const {
    return nullptr;
}

QAccessibleInterface* TRzStringGridCellAccessible::childAt(int, int) const {
    return nullptr;
}

QAccessibleInterface* TRzStringGridCellAccessible::parent() const {
    return table();
}

QAccessibleInterface* TRzStringGridCellAccessible::child(int) const {
    return nullptr;
}

int TRzStringGridCellAccessible::childCount() const {
    return 0;
}

int TRzStringGridCellAccessible::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QString TRzStringGridCellAccessible::text(QAccessible::Text T) const {
    if (T != QAccessible::Name || FGrid == nullptr)
        return {};
    // Orca drops a name that ends with a line break; the blanks around a
    // text say nothing anyway. The grid keeps and draws the text as it came.
    return FGrid->Cells(FCol, FRow).trimmed();
}

void TRzStringGridCellAccessible::setText(QAccessible::Text, const QString&) {}

QRect TRzStringGridCellAccessible::rect() const {
    if (FGrid == nullptr)
        return {};
    const QRect Local = FGrid->CellRect(FCol, FRow);
    // CellRect is in widget coordinates, while Qt expects screen coordinates here.
    return {FGrid->mapToGlobal(Local.topLeft()), Local.size()};
}

QAccessible::Role TRzStringGridCellAccessible::role() const {
    return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State TRzStringGridCellAccessible::state() const {
    QAccessible::State State;
    if (!isValid()) {
        State.invalid = true;
        return State;
    }
    State.readOnly = true;
    State.selectable = !IsHeader();
    State.selected = State.selectable && IsCurrentCell();
    // Built on selected, so a current cell on the title row reports neither selection nor focus.
    State.focused = State.selected && FGrid->hasFocus();
    State.invisible = !FGrid->isVisible();
    // Both rectangles are in widget coordinates; a cell partly in view still counts as on screen.
    State.offscreen = !FGrid->rect().intersects(FGrid->CellRect(FCol, FRow));
    return State;
}

// A header has no row of the table, so no table-cell position either.
void* TRzStringGridCellAccessible::interface_cast(QAccessible::InterfaceType Type) {
    if (Type == QAccessible::TableCellInterface && !IsHeader())
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool TRzStringGridCellAccessible::isSelected() const {
    return isValid() && !IsHeader() && IsCurrentCell();
}

QList<QAccessibleInterface*> TRzStringGridCellAccessible::columnHeaderCells() const {
    if (FGrid == nullptr || FGrid->TitleRows() == 0 || IsHeader())
        return {};
    QAccessibleInterface* Table = table();
    // Asking the table for the child yields the interface it keeps for that header, not a second
    // one.
    QAccessibleInterface* Header =
        Table != nullptr ? Table->child(FGrid->AccessibleChildIndex(FCol, 0)) : nullptr;
    return Header != nullptr ? QList<QAccessibleInterface*>{Header}
                             : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> TRzStringGridCellAccessible::rowHeaderCells() const {
    return {};
}

int TRzStringGridCellAccessible::columnIndex() const {
    return FCol;
}

int TRzStringGridCellAccessible::rowIndex() const {
    // With a title row, grid row 3 is table row 2; a header would give -1, but interface_cast
    // withholds the table-cell interface from it.
    return FRow - (FGrid != nullptr ? FGrid->TitleRows() : 0);
}

int TRzStringGridCellAccessible::columnExtent() const {
    return 1;
}

int TRzStringGridCellAccessible::rowExtent() const {
    return 1;
}

QAccessibleInterface* TRzStringGridCellAccessible::table() const {
    return FGrid != nullptr ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
}

bool TRzStringGridCellAccessible::IsCurrentCell() const {
    // Dereferences the grid unchecked, so callers must have passed isValid() first, as state() and
    // isSelected() do.
    return FGrid->Col() == FCol && FGrid->Row() == FRow;
}
