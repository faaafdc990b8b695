/*
 * Stores the grid's texts in columns of unequal length and tracks the current cell. Both setters
 * write through StoreCell, and readers look up through StoredCell, which checks against the stored
 * sizes rather than the counts. Selection goes in two steps: AskSelectCell gets the handler's
 * verdict, then MoveCurrentCell changes the position and notifies. Cutting a count runs both steps
 * but ignores the verdict.
 */
#include "TGridCells.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

constexpr QChar FieldSeparator = u'\t';
constexpr QChar LineEnd = u'\n';
constexpr QChar Quote = u'"';
constexpr QLatin1StringView CharactersNeedingQuotes("\t\n\r\"");

// Text as one field of a tab-separated line.
QString AsField(const QString& Text) {
    const bool NeedsQuotes = std::any_of(Text.cbegin(), Text.cend(), [](QChar Character) {
        return CharactersNeedingQuotes.contains(Character);
    });
    if (!NeedsQuotes)
        return Text;
    QString Quoted = Text;
    // Inner quotes are doubled before the outer pair goes on, or the outer pair would be doubled
    // too: a"b becomes "a""b".
    Quoted.replace(Quote, QString(2, Quote));
    return Quote + Quoted + Quote;
}

} // namespace

int TGridCells::ColCount() const {
    return FColCount;
}

void TGridCells::SetColCount(int Value) {
    // The count changes before the handlers run, so they already see the new one. A Value of 0
    // gives 1, which keeps column 0 valid.
    FColCount = std::clamp(Value, MinColCount, MaxColCount);
    // The current column is gone: whatever the handler answers, column 0 takes its place.
    if (FCol >= FColCount) {
        AskSelectCell(0, FRow);
        MoveCurrentCell(0, FRow);
    }
}

int TGridCells::RowCount() const {
    return FRowCount;
}

void TGridCells::SetRowCount(int Value) {
    FRowCount = std::clamp(Value, MinRowCount, MaxRowCount);
    // The current row is gone: whatever the handler answers, row 0 takes its place.
    if (FRow >= FRowCount) {
        AskSelectCell(FCol, 0);
        MoveCurrentCell(FCol, 0);
    }
}

const TCellText* TGridCells::StoredCell(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= static_cast<int>(FCells.size()))
        return nullptr;
    const std::vector<TCellText>& Column = FCells[ACol];
    // Each column has its own length, so a row held in one may be missing in the next.
    return ARow < static_cast<int>(Column.size()) ? &Column[ARow] : nullptr;
}

QString TGridCells::Cells(int ACol, int ARow) const {
    const TCellText* Cell = StoredCell(ACol, ARow);
    return Cell != nullptr ? Cell->Text() : QString();
}

QString TGridCells::TabSeparatedRows() const {
    QString Text;
    for (int ARow = 0; ARow < FRowCount; ++ARow) {
        for (int ACol = 0; ACol < FColCount; ++ACol) {
            if (ACol > 0)
                Text += FieldSeparator;
            const TCellText* Cell = StoredCell(ACol, ARow);
            Text += AsField(Cell != nullptr ? Cell->Read() : QString());
        }
        Text += LineEnd;
    }
    return Text;
}

bool TGridCells::SetCells(int ACol, int ARow, const QString& Text) {
    return StoreCell(ACol, ARow, TCellText(Text));
}

bool TGridCells::SetCellsLocal8Bit(int ACol, int ARow, std::string_view Local8Bit) {
    return StoreCell(ACol, ARow, TCellText(Local8Bit));
}

bool TGridCells::StoreCell(int ACol, int ARow, TCellText Text) {
    if (ACol < 0 || ARow < 0 || ACol >= MaxColCount || ARow >= MaxRowCount)
        throw std::out_of_range("Grid index out of range");
    if (ACol >= static_cast<int>(FCells.size()))
        FCells.resize(ACol + 1);
    std::vector<TCellText>& Column = FCells[ACol];
    if (ARow >= static_cast<int>(Column.size())) {
        // Past the column's end an empty text needs no room, since a missing cell reads as empty
        // anyway. Within the column it goes on to overwrite the old text.
        if (Text.IsEmpty())
            return false;
        // Rows skipped over become empty cells: writing row 5 in a column of 2 also creates rows 2
        // to 4.
        Column.resize(ARow + 1);
    }
    Column[ARow] = std::move(Text);
    return true;
}

void TGridCells::ForgetTextsFrom(int ARow) {
    // RowCount is at least 1, so an ARow that passes is positive and the cast to size_t below
    // keeps its value.
    if (ARow < FRowCount)
        throw std::out_of_range("Only hidden rows can be forgotten");
    for (std::vector<TCellText>& Column : FCells)
        if (static_cast<int>(Column.size()) > ARow) {
            Column.resize(static_cast<std::size_t>(ARow));
            // Shrinking by resize alone keeps the column's capacity.
            Column.shrink_to_fit();
        }
}

int TGridCells::Col() const {
    return FCol;
}

int TGridCells::Row() const {
    return FRow;
}

bool TGridCells::IsCurrentCell(int ACol, int ARow) const {
    return ACol == FCol && ARow == FRow;
}

bool TGridCells::SelectCell(int ACol, int ARow) {
    if (!AskSelectCell(ACol, ARow))
        return false;
    MoveCurrentCell(ACol, ARow);
    return true;
}

bool TGridCells::MoveTo(int ACol, int ARow) {
    const int Col = std::clamp(ACol, 0, FColCount - 1);
    const int Row = std::clamp(ARow, 0, FRowCount - 1);
    // The comparison uses the clamped cell: with 5 columns, a move from column 4 to 5 in the same
    // row clamps back to 4 and asks no handler.
    return !IsCurrentCell(Col, Row) && SelectCell(Col, Row);
}

bool TGridCells::AskSelectCell(int ACol, int ARow) {
    bool CanSelect = true;
    if (OnSelectCell)
        OnSelectCell(ACol, ARow, CanSelect);
    return CanSelect;
}

void TGridCells::MoveCurrentCell(int ACol, int ARow) {
    // Both coordinates are set before the callback, so it reads the new cell from Col and Row.
    FCol = ACol;
    FRow = ARow;
    if (OnCurrentCellMoved)
        OnCurrentCellMoved();
}
