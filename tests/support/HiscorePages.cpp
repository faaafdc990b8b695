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
    return PageStart + Rows + PageEnd;
}

std::string Page(const std::vector<RawHSDat>& Rows) {
    return Page(RowsHtml(Rows));
}

std::vector<RawHSDat> NumberedRows(int Count) {
    std::vector<RawHSDat> Rows;
    Rows.reserve(static_cast<std::size_t>(Count));
    for (int I = 1; I <= Count; ++I)
        Rows.push_back({"Skill " + std::to_string(I), std::to_string(1000 + I), std::to_string(I),
                        std::to_string(I * 100)});
    return Rows;
}

} // namespace HiscorePages
