#pragma once

#include <functional>
#include <string>

class TRegExpr;

// The one way the rows of a reply are found: by the lookup, the benchmarks and
// the fuzzer alike. Regex must be prepared by Prepare.
class TRowExtractor {
public:
    // Called once per row with Regex holding the match: groups 1 to 4 are the
    // skill, rank, level and exp texts.
    using TOnRow = std::function<void(const TRegExpr& Regex)>;

    // Sets Regex up as a lookup does: modifiers i, m and g on, then the row pattern.
    static void Prepare(TRegExpr& Regex);
    // Every match of the row pattern in Reply, leftmost first, each search
    // resuming right after the previous match. Linear in the reply's size,
    // whether the pattern runs as machine code or on the interpreter.
    static void ForEachRow(TRegExpr& Regex, std::string Reply, const TOnRow& OnRow);

private:
    static void ForEachRowOneTryPerRun(TRegExpr& Regex, const TOnRow& OnRow);
};
