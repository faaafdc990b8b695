#pragma once

#include "core/RSData/RSData.h"

#include <string>
#include <vector>

// The reference for the cost of our layers: the row pattern compiled once by
// PCRE2 itself, with the options a lookup's modifiers stand for and JIT, and
// matched in a plain loop that copies the four groups of each match.
class TPlainPcre2Rows {
public:
    // Throws std::runtime_error when the pattern does not compile to machine code.
    TPlainPcre2Rows();
    ~TPlainPcre2Rows();
    TPlainPcre2Rows(const TPlainPcre2Rows&) = delete;
    TPlainPcre2Rows& operator=(const TPlainPcre2Rows&) = delete;

    std::vector<RawHSDat> Rows(const std::string& Page);

private:
    struct TCode;
    TCode* FCode;
};
