#pragma once

#include "core/RSData/RSData.h"

#include <iosfwd>
#include <string>
#include <vector>

// Rows compare field by field and print as their four texts in test failures.
bool operator==(const RawHSDat& A, const RawHSDat& B);
void PrintTo(const RawHSDat& Row, std::ostream* Out);

// Replies in the shape the hiscore service writes them, for the loopback servers.
namespace HiscorePages {

inline const RawHSDat Weaving{"Weaving", "1,024", "57", "91,240"};
inline const RawHSDat Pottery{"Pottery", "2,048", "44", "53,311"};
inline const RawHSDat Joinery{"Joinery", "4,096", "38", "40,027"};

// The status line, the headers and the page up to its table, and the rest.
inline const std::string PageStart = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"
                                     "<!DOCTYPE html>\n<html><head><title>Hiscores</title></head>"
                                     "<body><table class=\"scores\">\n";
inline const std::string PageEnd = "</table></body></html>";

// One table row: a link cell, then the three right-aligned cells, with Gap
// between the cells. Short, so that 100,000 of them stay below the reply cap.
std::string RowHtml(const RawHSDat& Row, const std::string& Gap = " ");
std::string RowsHtml(const std::vector<RawHSDat>& Rows);
// A whole reply holding Rows (table markup) between PageStart and PageEnd.
std::string Page(const std::string& Rows);
std::string Page(const std::vector<RawHSDat>& Rows);
// Count distinct rows: "Skill 1" with rank 1001, level 1 and exp 100, and so on.
std::vector<RawHSDat> NumberedRows(int Count);

// Skill names that cost far more to lay out than their length shows, in UTF-8:
// one grapheme of a letter and thousands of combining marks, and long runs of
// complex scripts whose clusters are shaped from their neighbours.
enum class TCostlyText { CombiningMarks, Thai, Devanagari };
inline constexpr int CostlyMarks = 8191;
inline constexpr int CostlyScriptChars = 7500;
std::string CostlySkill(TCostlyText Kind);
// NumberedRows(Count), each row's skill replaced by CostlySkill(Kind).
std::vector<RawHSDat> CostlyRows(TCostlyText Kind, int Count);

} // namespace HiscorePages
