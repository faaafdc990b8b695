/*
 * Presents the grid to screen readers as a table, reading its counts, current cell and texts
 * afresh on each request. Two numberings meet here: children are counted over all grid rows, while
 * table rows start below the title rows, so cellAt adds TitleRows() and the selection methods
 * subtract it. Both ways lead to GridCell, which checks the bounds and makes or finds the cell
 * interface. FCells keeps the ids of the cells made until modelChange or the destructor deletes
 * them.
 */
#include "TRzStringGridAccessible.h"

#include "TRzStringGrid.h"
#include "TRzStringGridCellAccessible.h"

#include <algorithm>
#include <limits>

TRzStringGridAccessible::TRzStringGridAccessible(TRzStringGrid* Grid)
    : QAccessibleWidget(Grid, QAccessible::Table) {}

// The cells have no QObject of their own whose destruction would release them, so the table
// deletes each one it registered.
TRzStringGridAccessible::~TRzStringGridAccessible() {
    for (const auto& [Cell, Id] : FCells)
        QAccessible::deleteAccessibleInterface(Id);
}

int TRzStringGridAccessible::TitleRows() const {
    return Grid()->TitleRows();
}

// The children are the grid's cells row by row, the header row first.
int TRzStringGridAccessible::childCount() const {
    // Multiplied in 64 bits, as the product can pass the range of int: 100,000 rows of 30,000
    // columns make 3,000,000,000 cells, reported as 2,147,483,647.
    const qint64 Count = qint64(Grid()->RowCount()) * columnCount();
    return static_cast<int>(std::min<qint64>(Count, std::numeric_limits<int>::max()));
}

QAccessibleInterface* TRzStringGridAccessible::child(int Index) const {
    if (Index < 0 || Index >= childCount())
        return nullptr;
    // With 3 columns, index 7 is grid row 2, column 1. A grid without columns has no children, so
    // the check above also keeps the division from a zero divisor.
    return GridCell(Index / columnCount(), Index % columnCount());
}

int TRzStringGridAccessible::indexOfChild(const QAccessibleInterface* Child) const {
    // Only this table makes cells of its grid.
    const auto* Cell = dynamic_cast<const TRzStringGridCellAccessible*>(Child);
    // A cell of another grid, or one now beyond the counts, has no index here.
    if (Cell == nullptr || Cell->Grid() != Grid() || !Cell->isValid())
        return -1;
    return Grid()->AccessibleChildIndex(Cell->GridCol(), Cell->GridRow());
}

QAccessibleInterface* TRzStringGridAccessible::childAt(int X, int Y) const {
    const QPoint Local = Grid()->mapFromGlobal(QPoint(X, Y));
    const auto [ACol, ARow] = Grid()->MouseCoord(Local.x(), Local.y());
    // MouseCoord gives -1 for both parts outside the cells, so testing the column is enough.
    return ACol >= 0 ? GridCell(ARow, ACol) : nullptr;
}

QAccessibleInterface* TRzStringGridAccessible::focusChild() const {
    return Grid()->hasFocus() ? GridCell(Grid()->Row(), Grid()->Col()) : nullptr;
}

void* TRzStringGridAccessible::interface_cast(QAccessible::InterfaceType Type) {
    if (Type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

QAccessibleInterface* TRzStringGridAccessible::caption() const {
    return nullptr;
}

QAccessibleInterface* TRzStringGridAccessible::summary() const {
    return nullptr;
}

QAccessibleInterface* TRzStringGridAccessible::cellAt(int Row, int Column) const {
    // Row is tested before the shift: with a title row, -1 would otherwise become grid row 0 and
    // return a header as a data cell. SelectedCell relies on this.
    return Row >= 0 ? GridCell(Row + TitleRows(), Column) : nullptr;
}

QAccessibleInterface* TRzStringGridAccessible::GridCell(int GridRow, int Column) const {
    if (!Contains(GridRow, Column))
        return nullptr;
    const auto Found = FCells.find({GridRow, Column});
    // The map holds ids, not pointers; Qt's registry owns the interface and resolves the id, so
    // repeated requests get the same object.
    if (Found != FCells.end())
        return QAccessible::accessibleInterface(Found->second);
    auto* Cell = new TRzStringGridCellAccessible(Grid(), GridRow, Column);
    FCells.emplace(std::pair(GridRow, Column), QAccessible::registerAccessibleInterface(Cell));
    return Cell;
}

QAccessibleInterface* TRzStringGridAccessible::SelectedCell() const {
    // On the title row this asks for table row -1 and gets null, so nothing counts as selected
    // while the current cell is a header.
    return cellAt(Grid()->Row() - TitleRows(), Grid()->Col());
}

int TRzStringGridAccessible::selectedCellCount() const {
    return SelectedCell() != nullptr ? 1 : 0;
}

QList<QAccessibleInterface*> TRzStringGridAccessible::selectedCells() const {
    QAccessibleInterface* Cell = SelectedCell();
    return Cell != nullptr ? QList<QAccessibleInterface*>{Cell} : QList<QAccessibleInterface*>{};
}

QString TRzStringGridAccessible::columnDescription(int) const {
    return {};
}

QString TRzStringGridAccessible::rowDescription(int) const {
    return {};
}

int TRzStringGridAccessible::selectedColumnCount() const {
    return static_cast<int>(selectedColumns().size());
}

int TRzStringGridAccessible::selectedRowCount() const {
    return static_cast<int>(selectedRows().size());
}

int TRzStringGridAccessible::columnCount() const {
    return Grid()->ColCount();
}

int TRzStringGridAccessible::rowCount() const {
    // Held at 0 in case the grid has fewer rows than title rows.
    return std::max(0, Grid()->RowCount() - TitleRows());
}

QList<int> TRzStringGridAccessible::selectedColumns() const {
    return isColumnSelected(Grid()->Col()) ? QList<int>{Grid()->Col()} : QList<int>{};
}

QList<int> TRzStringGridAccessible::selectedRows() const {
    const int Row = Grid()->Row() - TitleRows();
    return isRowSelected(Row) ? QList<int>{Row} : QList<int>{};
}

bool TRzStringGridAccessible::isColumnSelected(int Column) const {
    // The one selected cell fills its column only if the table has a single row, for example a
    // grid of 2 rows whose first is the title row.
    return SelectedCell() != nullptr && Column == Grid()->Col() && rowCount() == 1;
}

bool TRzStringGridAccessible::isRowSelected(int Row) const {
    return SelectedCell() != nullptr && Row == Grid()->Row() - TitleRows() && columnCount() == 1;
}

bool TRzStringGridAccessible::selectRow(int) {
    return false;
}

bool TRzStringGridAccessible::selectColumn(int) {
    return false;
}

bool TRzStringGridAccessible::unselectRow(int) {
    return false;
}

bool TRzStringGridAccessible::unselectColumn(int) {
    return false;
}

// The event's details are not used: each kept cell is checked against the grid's present counts,
// so cells still inside keep their identity whatever changed.
void TRzStringGridAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    for (auto It = FCells.begin(); It != FCells.end();) {
        if (Contains(It->first.first, It->first.second)) {
            ++It;
            continue;
        }
        QAccessible::deleteAccessibleInterface(It->second);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        It = FCells.erase(It);
    }
}

TRzStringGrid* TRzStringGridAccessible::Grid() const {
    return static_cast<TRzStringGrid*>(widget());
}

bool TRzStringGridAccessible::Contains(int GridRow, int Column) const {
    return GridRow >= 0 && Column >= 0 && GridRow < Grid()->RowCount() && Column < columnCount();
}
