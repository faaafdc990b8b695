/*
 * Presents the string grid to assistive tools as a table, reading sizes and the current cell from
 * the grid on each request. Index, point and focus requests all end in cellAt, which checks the
 * bounds and creates a cell interface at most once while it stays in FCells. That map holds ids
 * registered with Qt, and the entries are released by modelChange or the destructor. Positions
 * here are (row, column), whereas the grid's own methods take the column first.
 */
#include "TRzStringGridAccessible.h"

#include "TRzStringGrid.h"
#include "TRzStringGridCellAccessible.h"

#include <algorithm>
#include <limits>

namespace {

// Qt asks factories for each class name up an object's inheritance chain. Answering only to the
// grid's own name leaves a derived class's name to other factories.
QAccessibleInterface* CreateGridAccessible(const QString& ClassName, QObject* Object) {
    auto* Grid = qobject_cast<TRzStringGrid*>(Object);
    if (Grid == nullptr || ClassName != QLatin1String(TRzStringGrid::staticMetaObject.className()))
        return nullptr;
    return new TRzStringGridAccessible(Grid);
}

} // namespace

TRzStringGridAccessible::TRzStringGridAccessible(TRzStringGrid* Grid)
    : QAccessibleWidget(Grid, QAccessible::Table) {}

TRzStringGridAccessible::~TRzStringGridAccessible() {
    // Cells are registered with Qt separately from the table, so they would outlive it unless
    // deleted here.
    for (const auto& [Cell, Id] : FCells)
        QAccessible::deleteAccessibleInterface(Id);
}

void TRzStringGridAccessible::Install() {
    // The static's initializer runs once, so repeated calls register nothing more. The comma
    // supplies a value, as installFactory returns none.
    static const bool Installed = (QAccessible::installFactory(CreateGridAccessible), true);
    Q_UNUSED(Installed);
}

int TRzStringGridAccessible::childCount() const {
    // The product is formed in 64 bits because it can exceed int: 100,000 rows of 30,000 columns
    // give 3,000,000,000, which is then capped at 2,147,483,647.
    const qint64 Count = qint64(rowCount()) * columnCount();
    return static_cast<int>(std::min<qint64>(Count, std::numeric_limits<int>::max()));
}

QAccessibleInterface* TRzStringGridAccessible::child(int Index) const {
    // This also guards the division below, since a grid without columns has no children.
    if (Index < 0 || Index >= childCount())
        return nullptr;
    // Cells count row by row: with 3 columns, index 7 is row 2, column 1.
    return cellAt(Index / columnCount(), Index % columnCount());
}

int TRzStringGridAccessible::indexOfChild(const QAccessibleInterface* Child) const {
    if (Child == nullptr)
        return -1;
    auto* Cell = const_cast<QAccessibleInterface*>(Child)->tableCellInterface();
    if (Cell == nullptr || Cell->table() != this || !Child->isValid())
        return -1;
    // Reverses child(): row 2, column 1 of 3 columns gives 7. A cell past the capped count has no
    // index, though cellAt still reaches it.
    const qint64 Index = qint64(Cell->rowIndex()) * columnCount() + Cell->columnIndex();
    return Index < childCount() ? static_cast<int>(Index) : -1;
}

QAccessibleInterface* TRzStringGridAccessible::childAt(int X, int Y) const {
    const QPoint Local = Grid()->mapFromGlobal(QPoint(X, Y));
    const auto [ACol, ARow] = Grid()->MouseCoord(Local.x(), Local.y());
    return ACol >= 0 ? cellAt(ARow, ACol) : nullptr;
}

QAccessibleInterface* TRzStringGridAccessible::focusChild() const {
    return Grid()->hasFocus() ? cellAt(Grid()->Row(), Grid()->Col()) : nullptr;
}

void* TRzStringGridAccessible::interface_cast(QAccessible::InterfaceType Type) {
    // The cast to the second base must come before the pointer becomes void*, because that base
    // lies at another address within the object.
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
    if (!Contains(Row, Column))
        return nullptr;
    const auto Found = FCells.find({Row, Column});
    if (Found != FCells.end())
        return QAccessible::accessibleInterface(Found->second);
    auto* Cell = new TRzStringGridCellAccessible(Grid(), Row, Column);
    // Registration hands the interface to Qt's cache, so only the id is kept and deletion must go
    // through that id.
    FCells.emplace(std::pair(Row, Column), QAccessible::registerAccessibleInterface(Cell));
    return Cell;
}

int TRzStringGridAccessible::selectedCellCount() const {
    return 1;
}

QList<QAccessibleInterface*> TRzStringGridAccessible::selectedCells() const {
    return {cellAt(Grid()->Row(), Grid()->Col())};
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
    return Grid()->RowCount();
}

QList<int> TRzStringGridAccessible::selectedColumns() const {
    return isColumnSelected(Grid()->Col()) ? QList<int>{Grid()->Col()} : QList<int>{};
}

QList<int> TRzStringGridAccessible::selectedRows() const {
    return isRowSelected(Grid()->Row()) ? QList<int>{Grid()->Row()} : QList<int>{};
}

// In a grid of one row and three columns the current column counts as selected, but the row does
// not, as it holds two more cells.
bool TRzStringGridAccessible::isColumnSelected(int Column) const {
    return Column == Grid()->Col() && rowCount() == 1;
}

bool TRzStringGridAccessible::isRowSelected(int Row) const {
    return Row == Grid()->Row() && columnCount() == 1;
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

// Checks the kept cells against the grid's present size and ignores the event's details, so the
// grid must already have its new size. Going from 5 rows to 3 drops the cells of rows 3 and 4.
void TRzStringGridAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    for (auto It = FCells.begin(); It != FCells.end();) {
        if (Contains(It->first.first, It->first.second)) {
            ++It;
            continue;
        }
        QAccessible::deleteAccessibleInterface(It->second);
        It = FCells.erase(It);
    }
}

TRzStringGrid* TRzStringGridAccessible::Grid() const {
    return static_cast<TRzStringGrid*>(widget());
}

bool TRzStringGridAccessible::Contains(int Row, int Column) const {
    return Row >= 0 && Column >= 0 && Row < rowCount() && Column < columnCount();
}
