/*
 * Builds hiscore replies for tests: RawHSDat rows become table markup, and Page wraps that markup
 * in a fixed HTTP head and HTML tail. NumberedRows supplies plain rows, and CostlyRows takes those
 * and swaps in one skill name that is expensive to lay out. Texts go into the markup as they are,
 * with no HTML escaping.
 */
#include "HiscorePages.h"

#include <gtest/gtest.h>
#include <ostream>

bool operator==(const RawHSDat& A, const RawHSDat& B) {
    return A.Skill == B.Skill && A.Rank == B.Rank && A.Level == B.Level && A.Exp == B.Exp;
}

void PrintTo(const RawHSDat& Row, std::ostream* Out) {
    *Out << testing::PrintToString(
        std::vector<std::string>{Row.Skill, Row.Rank, Row.Level, Row.Exp});
}

namespace HiscorePages {

std::string RowHtml(const RawHSDat& Row, const std::string& Gap) {
    return "<tr><td><a href=\"table.ws?skill=1\">" + Row.Skill + "</a></td>" + Gap +
           "<td align=\"right\">" + Row.Rank + "</td>" + Gap + "<td align=\"right\">" + Row.Level +
           "</td>" + Gap + "<td align=\"right\">" + Row.Exp + "</td></tr>\n";
}

std::string RowsHtml(const std::vector<RawHSDat>& Rows) {
    std::string Html;
    for (const RawHSDat& Row : Rows)
        Html += RowHtml(Row);
    return Html;
}

std::string Page(const std::string& Rows) {
    // PageStart carries neither Content-Length nor Transfer-Encoding, so unless a header is added
    // the body ends where the connection closes.
    return PageStart + Rows + PageEnd;
}

std::string Page(const std::vector<RawHSDat>& Rows) {
    return Page(RowsHtml(Rows));
}

std::vector<RawHSDat> NumberedRows(int Count) {
    std::vector<RawHSDat> Rows;
    // Count must not be negative: the cast would turn -1 into a huge size and reserve would throw.
    Rows.reserve(static_cast<std::size_t>(Count));
    for (int I = 1; I <= Count; ++I)
        Rows.push_back({"Skill " + std::to_string(I), std::to_string(1000 + I), std::to_string(I),
                        std::to_string(I * 100)});
    return Rows;
}

namespace {

// Text repeated up to Chars characters (code points), each character of Unit
// being Bytes bytes long in UTF-8.
std::string Repeated(const std::string& Unit, std::size_t Bytes, std::size_t Chars) {
    std::string Text;
    // Whole units are added until there are enough characters, then the excess is cut on a
    // character boundary: the 7-character Thai unit goes in 1072 times, making 7504 characters,
    // and is cut to 7500, or 22500 bytes.
    while (Text.size() / Bytes < Chars)
        Text += Unit;
    return Text.substr(0, Chars * Bytes);
}

} // namespace

std::string CostlySkill(TCostlyText Kind) {
    // Acute accent U+0301; Thai "phasa thai"; Devanagari "hindi": three bytes a character.
    constexpr std::size_t ThreeBytes = 3;
    switch (Kind) {
    case TCostlyText::CombiningMarks: {
        // Appended, not "a" + ...: GCC 12's -Wrestrict misreads that insert at -O3.
        std::string Text = "a";
        // One letter and 8191 two-byte marks make 8192 code points in 16383 bytes.
        Text += Repeated("\xCC\x81", 2, CostlyMarks);
        return Text;
    }
    case TCostlyText::Thai:
        return Repeated("\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97"
                        "\xE0\xB8\xA2",
                        ThreeBytes, CostlyScriptChars);
    case TCostlyText::Devanagari:
        return Repeated("\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
                        ThreeBytes, CostlyScriptChars);
    }
    return {};
}

std::vector<RawHSDat> CostlyRows(TCostlyText Kind, int Count) {
    std::vector<RawHSDat> Rows = NumberedRows(Count);
    // Built once and copied, so the rows differ only in rank, level and exp.
    const std::string Skill = CostlySkill(Kind);
    for (RawHSDat& Row : Rows)
        Row.Skill = Skill;
    return Rows;
}

} // namespace HiscorePages
