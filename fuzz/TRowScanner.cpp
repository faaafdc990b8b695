/*
 * Finds rows by plain comparison from left to right. Scan tries RowAt at successive offsets, and
 * RowAt passes one cursor through LiteralAt and CellAt, which move it past what they matched and
 * leave it in place on failure. Nothing backtracks, because a cell has only one possible end.
 */
#include "TRowScanner.h"

namespace {

constexpr std::string_view RowStart = "\">";
constexpr std::string_view LinkCellEnd = "</a></td> <td align=\"right\">";
constexpr std::string_view CellEnd = "</td> <td align=\"right\">";
constexpr std::string_view RowEnd = "</td>";

char AsciiLower(char Byte) {
    return (Byte >= 'A' && Byte <= 'Z') ? char(Byte - 'A' + 'a') : Byte;
}

} // namespace

std::vector<TScannedRow> TRowScanner::Scan(std::string_view Text) {
    std::vector<TScannedRow> Rows;
    std::size_t Start = 0;
    while (Start < Text.size()) {
        TScannedRow Row;
        if (RowAt(Text, Start, Row)) {
            Rows.push_back(Row);
            // A matched row is never empty, so this always moves forward.
            Start = Row.Whole.Pos + Row.Whole.Len;
        } else {
            // A failed attempt may have read far ahead, and a row can begin within that stretch,
            // so only one byte is skipped.
            ++Start;
        }
    }
    return Rows;
}

bool TRowScanner::RowAt(std::string_view Text, std::size_t Start, TScannedRow& Row) {
    std::size_t Pos = Start;
    // On failure some cells may already be filled in; Scan drops that Row and starts the next
    // attempt with a fresh one.
    if (!LiteralAt(Text, Pos, RowStart) || !CellAt(Text, Pos, Row.Cells[0]) ||
        !LiteralAt(Text, Pos, LinkCellEnd) || !CellAt(Text, Pos, Row.Cells[1]) ||
        !LiteralAt(Text, Pos, CellEnd) || !CellAt(Text, Pos, Row.Cells[2]) ||
        !LiteralAt(Text, Pos, CellEnd) || !CellAt(Text, Pos, Row.Cells[3]) ||
        !LiteralAt(Text, Pos, RowEnd))
        return false;
    Row.Whole = {Start, Pos - Start};
    return true;
}

bool TRowScanner::LiteralAt(std::string_view Text, std::size_t& Pos, std::string_view Literal) {
    // Pos never exceeds the text size, so the subtraction cannot wrap.
    if (Text.size() - Pos < Literal.size())
        return false;
    for (std::size_t Index = 0; Index < Literal.size(); ++Index)
        if (AsciiLower(Text[Pos + Index]) != AsciiLower(Literal[Index]))
            return false;
    Pos += Literal.size();
    return true;
}

bool TRowScanner::CellAt(std::string_view Text, std::size_t& Pos, TTextSpan& Cell) {
    // For "12</td>" at Pos 0, End is 2: the cell is {0, 2} and Pos stays on the '<' that the next
    // literal starts with.
    std::size_t End = Text.find('<', Pos);
    if (End == std::string_view::npos || End == Pos)
        return false;
    Cell = {Pos, End - Pos};
    Pos = End;
    return true;
}
