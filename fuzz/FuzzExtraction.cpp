// Reply text in, rows out: runs the row extraction THiscores runs, once with
// the pattern as machine code and once on the interpreter, and holds the rows
// of each against TRowScanner.

#include "Require.h"
#include "TRowScanner.h"
#include "core/RSData/TRowExtractor.h"
#include "core/regex/TRegExpr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int CellCount = 4;

// Both values are checked before the casts, because a negative one would turn into a huge
// std::size_t and spoil every later comparison.
TTextSpan GroupSpan(const TRegExpr& Regex, int Group) {
    Require(Regex.MatchPos(Group) >= 0 && Regex.MatchLen(Group) >= 0, "every group takes part");
    return {static_cast<std::size_t>(Regex.MatchPos(Group)),
            static_cast<std::size_t>(Regex.MatchLen(Group))};
}

// Checks one match on its own and against the end of the previous one.
TScannedRow CheckedRow(const TRegExpr& Regex, const std::string& Reply, std::size_t PreviousEnd) {
    TScannedRow Row;
    Row.Whole = GroupSpan(Regex, 0);
    Require(Row.Whole.Pos >= PreviousEnd, "rows do not overlap and come in order");
    Require(Row.Whole.Pos + Row.Whole.Len <= Reply.size(), "the row lies in the text");
    // The floor starts at the row's first byte and the test against it is strict, so the first
    // cell begins at least one byte into the row and each later cell at least one byte past the
    // end of the one before.
    std::size_t CellFloor = Row.Whole.Pos;
    for (int Cell = 1; Cell <= CellCount; ++Cell) {
        TTextSpan Span = GroupSpan(Regex, Cell);
        const std::string Text = Regex.Match(Cell);
        Require(Span.Len > 0, "a cell is not empty");
        Require(Span.Pos > CellFloor, "cells come in order, apart");
        Require(Span.Pos + Span.Len < Row.Whole.Pos + Row.Whole.Len, "a cell lies in its row");
        // Ties the text a caller gets from Match to the offsets from MatchPos and MatchLen, so
        // neither can drift from the other unnoticed.
        Require(Text == Reply.substr(Span.Pos, Span.Len), "a cell is the text at its offset");
        Require(Text.find('<') == std::string::npos, "a cell holds no '<'");
        CellFloor = Span.Pos + Span.Len;
        // Group 0 is the whole match, so cell groups count from 1 while the array counts from 0.
        Row.Cells[Cell - 1] = Span;
    }
    return Row;
}

bool SameSpan(const TTextSpan& Left, const TTextSpan& Right) {
    return Left.Pos == Right.Pos && Left.Len == Right.Len;
}

bool SameRow(const TScannedRow& Left, const TScannedRow& Right) {
    if (!SameSpan(Left.Whole, Right.Whole))
        return false;
    for (int Cell = 0; Cell < CellCount; ++Cell)
        if (!SameSpan(Left.Cells[Cell], Right.Cells[Cell]))
            return false;
    return true;
}

// Jit is declared before Regex, so it is in force while the pattern is prepared and run, and it is
// destroyed after Regex.
std::vector<TScannedRow> ExtractedRows(const std::string& Reply, bool JitAllowed) {
    const TRegExpr::TJitScope Jit(JitAllowed);
    TRegExpr Regex;
    TRowExtractor::Prepare(Regex);
    std::vector<TScannedRow> Extracted;
    // Carries the end of each row into the check of the next: a row at 10 with length 50 sets it
    // to 60, so the next may start at 60 but not at 59.
    std::size_t PreviousEnd = 0;
    TRowExtractor::ForEachRow(Regex, Reply, [&](const TRegExpr& Match) {
        Require(Match.SubExprMatchCount() == CellCount, "the pattern has one group per cell");
        Extracted.push_back(CheckedRow(Match, Reply, PreviousEnd));
        PreviousEnd = Extracted.back().Whole.Pos + Extracted.back().Whole.Len;
    });
    Require(Regex.InputString() == Reply, "the search keeps its input");
    // Only the forbidden case is checked; when the JIT is allowed, either state passes.
    Require(JitAllowed || !Regex.JitActive(), "a forbidden JIT stays off");
    return Extracted;
}

void RequireScannerRows(const std::vector<TScannedRow>& Extracted,
                        const std::vector<TScannedRow>& Expected) {
    // Comparing the sizes first keeps the indexing of Extracted below in range, since a mismatch
    // ends the run here.
    Require(Extracted.size() == Expected.size(), "as many rows as the plain scanner finds");
    for (std::size_t Index = 0; Index < Expected.size(); ++Index)
        Require(SameRow(Extracted[Index], Expected[Index]), "the rows the plain scanner finds");
}

} // namespace

// The scanner's rows are computed once and serve as the reference for both modes, so the two modes
// are also held to each other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Reply(reinterpret_cast<const char*>(Data), Size);
    const std::vector<TScannedRow> Expected = TRowScanner::Scan(Reply);
    for (const bool JitAllowed : {true, false})
        RequireScannerRows(ExtractedRows(Reply, JitAllowed), Expected);
    return 0;
}
