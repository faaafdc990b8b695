#pragma once

#include "core/RSData/RSData.h"
#include "core/regex/TRegExpr.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The pages the benchmarks work on, and the extraction exactly as a lookup runs it.
class TBenchPages {
public:
    // Rows of the large page: about as many as a whole hiscore table.
    static constexpr std::size_t LargeRowCount = 500'000;
    // The player whose page is the realistic one.
    static constexpr const char* RealisticPlayer = "Brookfell";

    // The sample service's page of the player with a row for every craft.
    static const std::string& Realistic();
    // The same player's rows repeated LargeRowCount times in one document.
    static const std::string& Large();
    // Table rows only, no closing tag, cut to exactly Size bytes.
    static std::string RowsOfSize(std::size_t Size);
    // A '">' followed by a run without '<' up to Size bytes.
    static std::string LongRun(std::size_t Size);
    // '">' repeated up to Size bytes, then a row tail that fails.
    static std::string ManyOpeners(std::size_t Size);

    // Figures as the service writes them ("1,539,071"), or as bare digits.
    enum class TFigures { Grouped, Digits };
    // Value in Format.
    static std::string Figure(long Value, TFigures Format);
    // The realistic player's crafts with figures of player Index, in Format:
    // each index gives other figures, so a new index shows new texts. Count
    // rows, the crafts repeated when there are more rows than crafts.
    static std::vector<RawHSDat> PlayerRows(int Index, TFigures Format, std::size_t Count);
    // The sample service's personal page listing Rows for Name.
    static std::string PageOf(std::string_view Name, const std::vector<RawHSDat>& Rows);
    // Page as the service sends it: status line and headers, then the page.
    static std::string Reply(const std::string& Page);

    // The rows of Page, found as a lookup finds them, with an expression
    // object prepared by TRowExtractor (new, or compiled already).
    static std::vector<RawHSDat> ExtractRows(TRegExpr& Regex, std::string Page);
    // Whether the expression engine compiles the row pattern to machine code
    // (as things stand: the machine, and TRegExpr::JitAllowed).
    static bool JitActive();
};
