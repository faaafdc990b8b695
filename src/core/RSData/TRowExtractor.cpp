#include "TRowExtractor.h"

#include "RSData.h"
#include "core/regex/TRegExpr.h"

#include <string_view>

namespace {

// How the row pattern begins: the end of the link's opening tag, then the link
// text, a run of bytes other than '<'.
constexpr std::string_view RowOpener = "\">";
constexpr char CellEnd = '<';

std::size_t MatchEnd(const TRegExpr& Regex) {
    return static_cast<std::size_t>(Regex.MatchPos(0) + Regex.MatchLen(0));
}

} // namespace

void TRowExtractor::Prepare(TRegExpr& Regex) {
    Regex.SetModifier('i', true);
    Regex.SetModifier('m', true);
    Regex.SetModifier('g', true);
    Regex.SetExpression(THiscores::RowPattern);
}

// PCRE2's machine code remembers how far a failed repeat reached, so its own
// search is linear in the text. Its interpreter is not: it tries every '">' as
// a start and scans the run behind each one again, quadratic in a page of
// openers.
void TRowExtractor::ForEachRow(TRegExpr& Regex, std::string Reply, const TOnRow& OnRow) {
    Regex.SetInputString(std::move(Reply));
    Regex.Compile();
    if (!Regex.JitActive()) {
        ForEachRowOneTryPerRun(Regex, OnRow);
        return;
    }
    for (bool Found = Regex.ExecPos(0); Found; Found = Regex.ExecNext())
        OnRow(Regex);
}

// The link text takes the whole run up to the next '<' (the pattern goes on
// with '<' and the text cannot hold one), so every opener before the same '<'
// leads to the same rest of the row and shares the first one's fate. One
// anchored try per run therefore gives the leftmost matches, and each byte is
// read by a bounded number of tries.
void TRowExtractor::ForEachRowOneTryPerRun(TRegExpr& Regex, const TOnRow& OnRow) {
    const std::string& Text = Regex.InputString();
    std::size_t From = 0;
    for (;;) {
        const std::size_t Start = Text.find(RowOpener, From);
        if (Start == std::string::npos)
            return;
        if (Regex.ExecPos(Start, true)) {
            OnRow(Regex);
            From = MatchEnd(Regex);
            continue;
        }
        const std::size_t RunEnd = Text.find(CellEnd, Start + RowOpener.size());
        if (RunEnd == std::string::npos)
            return;
        From = RunEnd;
    }
}
