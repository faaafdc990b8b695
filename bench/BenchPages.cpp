/*
 * Builds the page texts the benchmarks search, and runs the row extraction over them. The
 * realistic and large pages are built on first use and kept for the rest of the process, while the
 * sized pages are built anew on each call. The row-based pages draw on the rows of one sample
 * player, taken in turn and starting over at the end.
 */
#include "BenchPages.h"

#include "SamplePlayers.h"
#include "THiscorePage.h"
#include "core/RSData/TRowExtractor.h"

namespace {

const SamplePlayer& RealisticPlayerData() {
    return *FindSamplePlayer(TBenchPages::RealisticPlayer);
}

std::vector<SampleRow> RepeatedRows(std::size_t Count) {
    const auto Rows = RealisticPlayerData().Rows;
    std::vector<SampleRow> Repeated;
    Repeated.reserve(Count);
    for (std::size_t Index = 0; Index < Count; ++Index)
        Repeated.push_back(Rows[Index % Rows.size()]);
    return Repeated;
}

} // namespace

const std::string& TBenchPages::Realistic() {
    static const std::string Page = THiscorePage::ForName(RealisticPlayer);
    return Page;
}

const std::string& TBenchPages::Large() {
    static const std::string Page =
        THiscorePage::WithRows(RealisticPlayer, RepeatedRows(LargeRowCount));
    return Page;
}

std::string TBenchPages::RowsOfSize(std::size_t Size) {
    const SamplePlayer& Player = RealisticPlayerData();
    std::string Page;
    // The slack takes the part of the last row that runs past Size before the cut, which can fall
    // in the middle of a row.
    Page.reserve(Size + 1024);
    for (std::size_t Index = 0; Page.size() < Size; ++Index)
        THiscorePage::AppendRow(Page, Player.Name, Index % Player.Rows.size(),
                                Player.Rows[Index % Player.Rows.size()]);
    Page.resize(Size);
    return Page;
}

std::string TBenchPages::LongRun(std::size_t Size) {
    std::string Page = "\">";
    // A Size below 2 still gives the two opening bytes.
    Page.resize(std::max(Size, Page.size()), 'x');
    return Page;
}

std::string TBenchPages::ManyOpeners(std::size_t Size) {
    static constexpr std::string_view FailingTail = R"(</a></td> <td align="right">1</td>)";
    std::string Page;
    Page.reserve(Size + FailingTail.size());
    // The tail is 34 bytes, so Size 100 gives 33 openers and the tail, exactly 100; Size 101 gives
    // the same page.
    while (Page.size() + FailingTail.size() + 2 <= Size)
        Page += "\">";
    Page += FailingTail;
    return Page;
}

std::vector<RawHSDat> TBenchPages::ExtractRows(TRegExpr& Regex, std::string Page) {
    std::vector<RawHSDat> Rows;
    TRowExtractor::ForEachRow(Regex, std::move(Page), [&Rows](const TRegExpr& Match) {
        Rows.push_back({Match.Match(1), Match.Match(2), Match.Match(3), Match.Match(4)});
    });
    return Rows;
}

bool TBenchPages::JitActive() {
    TRegExpr Regex;
    TRowExtractor::Prepare(Regex);
    // Compiled first, so the answer is about a finished expression.
    Regex.Compile();
    return Regex.JitActive();
}
