/*
 * Finds the rows of a page by calling PCRE2 directly. The constructor compiles the pattern and
 * creates one match block, which each call of Rows reuses, so one object must not serve two
 * threads at once.
 */
#include "TPlainPcre2Rows.h"

// Has to come before pcre2.h, where it maps the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <stdexcept>

namespace {

// Modifiers i, s (on by default) and m; g on means no PCRE2_UNGREEDY.
constexpr uint32_t LookupOptions = PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MULTILINE;
constexpr int RowGroups = 4;

} // namespace

struct TPlainPcre2Rows::TCode {
    pcre2_code* Code = nullptr;
    pcre2_match_data* MatchData = nullptr;
};

TPlainPcre2Rows::TPlainPcre2Rows() : FCode(new TCode) {
    int ErrorCode = 0;
    PCRE2_SIZE ErrorOffset = 0;
    FCode->Code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(THiscores::RowPattern), PCRE2_ZERO_TERMINATED,
                      LookupOptions, &ErrorCode, &ErrorOffset, nullptr);
    if (FCode->Code)
        FCode->MatchData = pcre2_match_data_create_from_pattern(FCode->Code, nullptr);
    // The destructor does not run when a constructor throws, so everything is released here;
    // PCRE2's free functions accept null.
    if (!FCode->MatchData || pcre2_jit_compile(FCode->Code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_match_data_free(FCode->MatchData);
        pcre2_code_free(FCode->Code);
        delete FCode;
        throw std::runtime_error("the row pattern does not compile to machine code");
    }
}

TPlainPcre2Rows::~TPlainPcre2Rows() {
    pcre2_match_data_free(FCode->MatchData);
    pcre2_code_free(FCode->Code);
    delete FCode;
}

std::vector<RawHSDat> TPlainPcre2Rows::Rows(const std::string& Page) {
    std::vector<RawHSDat> Found;
    const auto* Subject = reinterpret_cast<PCRE2_SPTR>(Page.data());
    // Each match writes its offsets into this same array: group 1 has its start at index 2 and its
    // end at 3.
    const PCRE2_SIZE* Ovector = pcre2_get_ovector_pointer(FCode->MatchData);
    const auto Group = [&](int Index) {
        return Page.substr(Ovector[2 * Index], Ovector[2 * Index + 1] - Ovector[2 * Index]);
    };
    PCRE2_SIZE Offset = 0;
    // The result is the highest group set plus one, so 5 means group 4 was set; no match and
    // errors are negative.
    while (pcre2_match(FCode->Code, Subject, Page.size(), Offset, 0, FCode->MatchData, nullptr) >
           RowGroups) {
        Found.push_back({Group(1), Group(2), Group(3), Group(4)});
        Offset = Ovector[1];
    }
    return Found;
}
