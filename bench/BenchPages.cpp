#include "BenchPages.h"

#include "SamplePlayers.h"
#include "THiscorePage.h"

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

void TBenchPages::ConfigureLikeALookup(TRegExpr& Regex) {
    Regex.SetModifier('i', true);
    Regex.SetModifier('m', true);
    Regex.SetModifier('g', true);
    Regex.SetExpression(THiscores::RowPattern);
}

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
    Page.reserve(Size + 1024);
    for (std::size_t Index = 0; Page.size() < Size; ++Index)
        THiscorePage::AppendRow(Page, Player.Name, Index % Player.Rows.size(),
                                Player.Rows[Index % Player.Rows.size()]);
    Page.resize(Size);
    return Page;
}

std::string TBenchPages::LongRun(std::size_t Size) {
    std::string Page = "\">";
    Page.resize(std::max(Size, Page.size()), 'x');
    return Page;
}

std::string TBenchPages::ManyOpeners(std::size_t Size) {
    static constexpr std::string_view FailingTail = R"(</a></td> <td align="right">1</td>)";
    std::string Page;
    Page.reserve(Size + FailingTail.size());
    while (Page.size() + FailingTail.size() + 2 <= Size)
        Page += "\">";
    Page += FailingTail;
    return Page;
}

std::vector<RawHSDat> TBenchPages::ExtractRows(std::string Page) {
    TRegExpr Regex;
    ConfigureLikeALookup(Regex);
    return ExtractRows(Regex, std::move(Page));
}

std::vector<RawHSDat> TBenchPages::ExtractRows(TRegExpr& Regex, std::string Page) {
    std::vector<RawHSDat> Rows;
    for (bool Found = Regex.Exec(std::move(Page)); Found; Found = Regex.ExecNext())
        Rows.push_back({Regex.Match(1), Regex.Match(2), Regex.Match(3), Regex.Match(4)});
    return Rows;
}

bool TBenchPages::JitActive() {
    TRegExpr Regex;
    ConfigureLikeALookup(Regex);
    Regex.Exec(Realistic());
    return Regex.JitActive();
}
