/*
 * Builds the benchmarks' input from one sample player's rows and collects what the row extraction
 * finds in a page. The realistic and the large page are built on first use and kept for the rest
 * of the process; the other texts are made anew on each call. For varied pages, PlayerRows derives
 * figures from an index, Figure turns each into text, PageOf lists the rows in a page and Reply
 * puts the HTTP head in front.
 */
#include "BenchPages.h"

#include "SamplePlayers.h"
#include "THiscorePage.h"
#include "core/RSData/TRowExtractor.h"

#include <algorithm>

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

// No length is announced, so a client learns the end of the page from its closing tag or from the
// connection closing.
constexpr std::string_view ReplyHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html; "
                                       "charset=ISO-8859-1\r\nConnection: close\r\n\r\n";
constexpr int DigitsPerGroup = 3;
// Steps between the figures of two players and two rows: primes, so that
// neighbours share few digits.
constexpr long PlayerStep = 7919;
// 31 and 60 share no factor, so one player's levels run through all 60 values before one repeats.
constexpr long RowStep = 31;
constexpr long TopLevel = 60;
constexpr long RankSpan = 480'000;
constexpr long ExpFloor = 100'000;
constexpr long ExpSpan = 9'000'000;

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
    Page.reserve(Size + 1024);
    for (std::size_t Index = 0; Page.size() < Size; ++Index)
        THiscorePage::AppendRow(Page, Player.Name, Index % Player.Rows.size(),
                                Player.Rows[Index % Player.Rows.size()]);
    // The last row can overshoot Size, so the cut may fall inside a row.
    Page.resize(Size);
    return Page;
}

std::string TBenchPages::LongRun(std::size_t Size) {
    std::string Page = "\">";
    // The larger size wins, so a Size below 2 still keeps the whole opener.
    Page.resize(std::max(Size, Page.size()), 'x');
    return Page;
}

std::string TBenchPages::ManyOpeners(std::size_t Size) {
    static constexpr std::string_view FailingTail = R"(</a></td> <td align="right">1</td>)";
    std::string Page;
    Page.reserve(Size + FailingTail.size());
    // Openers are added while the 34-byte tail still fits: Size 40 gives three openers and 40
    // bytes, and so does Size 41. Below 36 the page is the tail alone.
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
    Regex.Compile();
    return Regex.JitActive();
}

std::string TBenchPages::Figure(long Value, TFigures Format) {
    std::string Digits = std::to_string(Value);
    if (Format == TFigures::Digits)
        return Digits;
    std::string Grouped;
    for (std::size_t Index = 0; Index < Digits.size(); ++Index) {
        // A comma goes where a multiple of three digits is left: 1539071 has 7 digits, so before
        // index 1 and index 4.
        if (Index > 0 && (Digits.size() - Index) % DigitsPerGroup == 0)
            Grouped += ',';
        Grouped += Digits[Index];
    }
    return Grouped;
}

std::vector<RawHSDat> TBenchPages::PlayerRows(int Index, TFigures Format, std::size_t Count) {
    const auto Crafts = RealisticPlayerData().Rows;
    std::vector<RawHSDat> Rows;
    Rows.reserve(Count);
    for (std::size_t Row = 0; Row < Count; ++Row) {
        const long Salt = Index * PlayerStep + static_cast<long>(Row) * RowStep;
        // For Index 1 and Row 0, Salt is 7919, which gives rank 134,624, level 60 and experience
        // 202,947. The remainder is taken before the offset is added, so levels stay within 1 to
        // 60 for an Index of 0 or more.
        Rows.push_back({std::string(Crafts[Row % Crafts.size()].Skill),
                        Figure(1 + Salt * 17 % RankSpan, Format),
                        Figure(1 + Salt % TopLevel, Format),
                        Figure(ExpFloor + Salt * 13 % ExpSpan, Format)});
    }
    return Rows;
}

std::string TBenchPages::PageOf(std::string_view Name, const std::vector<RawHSDat>& Rows) {
    std::vector<SampleRow> Sample;
    Sample.reserve(Rows.size());
    for (const RawHSDat& Row : Rows)
        Sample.push_back({Row.Skill, Row.Rank, Row.Level, Row.Exp});
    return THiscorePage::WithRows(Name, Sample);
}

std::string TBenchPages::Reply(const std::string& Page) {
    std::string Whole;
    Whole.reserve(ReplyHead.size() + Page.size());
    Whole += ReplyHead;
    Whole += Page;
    return Whole;
}
