#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

struct TTextSpan {
    std::size_t Pos = 0;
    std::size_t Len = 0;
};

// One table row found in a reply: the whole row and its four cells.
struct TScannedRow {
    TTextSpan Whole;
    std::array<TTextSpan, 4> Cells;
};

// A plain scanner for the row shape, written independently of the regular
// expression so the two can be compared: at each position in ascending order,
// '">', a cell, the link end and three right-aligned cells; literals compare
// ASCII letters without regard to case, and a cell is every byte up to the
// next '<' (at least one). After a row, scanning resumes right after it.
class TRowScanner {
public:
    static std::vector<TScannedRow> Scan(std::string_view Text);

private:
    static bool RowAt(std::string_view Text, std::size_t Start, TScannedRow& Row);
    static bool LiteralAt(std::string_view Text, std::size_t& Pos, std::string_view Literal);
    static bool CellAt(std::string_view Text, std::size_t& Pos, TTextSpan& Cell);
};
