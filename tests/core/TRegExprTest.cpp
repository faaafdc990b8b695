/*
 * Drives the regex wrapper through its public calls and checks what it matches, where, and when it
 * throws. Most checks are tables of cases: one test body sets modifiers and an expression,
 * searches, and compares text and positions with the row. The modifier and search tables run
 * twice, with a JIT scope opened before the regex is created, so that both engines must give the
 * same answers. The remaining tests cover state that lasts between calls: the latest match, the
 * moment of compiling, and compiled code shared between objects.
 */
#include "core/regex/TRegExpr.h"

#include "support/TCaseName.h"

// Must stand before pcre2.h is included: it makes generic names such as pcre2_get_error_message
// and PCRE2_UCHAR stand for the 8-bit library, and the header refuses to compile without it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <optional>
#include <pcre2.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Compared member by member, so a vector of these checks the number, order, position and text of
// the matches in one expectation.
struct TFound {
    std::ptrdiff_t Pos;
    std::string Text;
    bool operator==(const TFound&) const = default;
};

// Every match of Expression in Input, through Exec and then ExecNext.
std::vector<TFound> AllMatches(TRegExpr& Regex, const std::string& Input) {
    std::vector<TFound> Found;
    // ExecNext throws when there is no latest match, so the loop has to stop at the first false
    // and must not call it again.
    for (bool More = Regex.Exec(Input); More; More = Regex.ExecNext())
        Found.push_back({Regex.MatchPos(0), Regex.Match(0)});
    return Found;
}

// Asks the library itself for the wording, so the tests hold no copy of it that a different PCRE2
// could make stale. Sizes are counted in code units; at 8 bits sizeof gives the same number.
std::string PcreMessage(int ErrorCode) {
    PCRE2_UCHAR Buffer[256];
    pcre2_get_error_message(ErrorCode, Buffer, sizeof Buffer);
    return reinterpret_cast<const char*>(Buffer);
}

// Googletest finds this by argument lookup, so it has to share a namespace with TFound. Printing
// the text through PrintToString keeps NUL bytes visible in a failure report.
void PrintTo(const TFound& Found, std::ostream* Out) {
    *Out << "{" << Found.Pos << ", " << testing::PrintToString(Found.Text) << "}";
}

// The two ways an expression runs: as machine code, and on PCRE2's interpreter
// as on a system that forbids executable memory. Table tests run in both.
const auto EngineModes = testing::Values(true, false);

} // namespace

// ---- Modifiers --------------------------------------------------------------

// A modifier as it stands, and what the expression matches then. Set empty:
// a new object, with the modifier at its default.
struct TModifierCase {
    const char* Label;
    char Letter;
    std::optional<bool> Set;
    // What Modifier must return before an expression has been given, whether the value was set or
    // is the default.
    bool InForce;
    std::string Expression;
    std::string Input;
    bool Matches;
    std::string Match; // whole match, when Matches
};

class TRegExprModifierEffect : public testing::TestWithParam<std::tuple<TModifierCase, bool>> {};

TEST_P(TRegExprModifierEffect, DecidesWhatTheExpressionMatches) {
    const auto& [Case, Jit] = GetParam();
    // Declared before the regex, so the choice of engine is already in force when the first search
    // compiles the expression.
    const TRegExpr::TJitScope Engine(Jit);
    TRegExpr Regex;
    if (Case.Set)
        Regex.SetModifier(Case.Letter, *Case.Set);
    EXPECT_EQ(Regex.Modifier(Case.Letter), Case.InForce);
    Regex.SetExpression(Case.Expression);
    // A fatal check: with the wrong outcome there would be no sensible match text to compare
    // below.
    ASSERT_EQ(Regex.Exec(Case.Input), Case.Matches);
    if (Case.Matches) {
        EXPECT_EQ(Regex.Match(0), Case.Match);
    }
}

// Fifteen rows times two engines give 30 tests. Switching g off swaps the two kinds of quantifier:
// on "aaa", "a+" takes only "a", while "a+?" takes all three letters. With x the blank in "a b"
// drops out of the expression, so in "a b ab" the match is the "ab" at the end. The r rows expect
// the same match with the modifier on and off.
INSTANTIATE_TEST_SUITE_P(
    Effects, TRegExprModifierEffect,
    testing::Combine(
        testing::Values(
            TModifierCase{"CaseSensitiveByDefault", 'i', {}, false, "abc", "xABCx", false, ""},
            TModifierCase{"CaseInsensitiveWithI", 'i', true, true, "abc", "xABCx", true, "ABC"},
            TModifierCase{"GreedyByDefault", 'g', {}, true, "a+", "aaa", true, "aaa"},
            TModifierCase{"LazyWithoutG", 'g', false, false, "a+", "aaa", true, "a"},
            TModifierCase{"QuestionMarkGreedyWithoutG", 'g', false, false, "a+?", "aaa", true,
                          "aaa"},
            TModifierCase{
                "DotMatchesLineBreakByDefault", 's', {}, true, "a.b", "a\nb", true, "a\nb"},
            TModifierCase{"DotStopsAtLineBreakWithoutS", 's', false, false, "a.b", "a\nb", false,
                          ""},
            TModifierCase{"CaretOnlyAtStartByDefault", 'm', {}, false, "^b", "a\nb", false, ""},
            TModifierCase{"CaretAfterLineBreakWithM", 'm', true, true, "^b", "a\nb", true, "b"},
            TModifierCase{"DollarBeforeLineBreakWithM", 'm', true, true, "a$", "a\nb", true, "a"},
            TModifierCase{"BlanksLiteralByDefault", 'x', {}, false, "a b", "ab a b", true, "a b"},
            TModifierCase{"BlanksIgnoredWithX", 'x', true, true, "a b", "a b ab", true, "ab"},
            TModifierCase{"CommentIgnoredWithX", 'x', true, true, "a#note\nb", "ab", true, "ab"},
            TModifierCase{"RangeByDefault", 'r', {}, true, "[a-c]+", "xabcx", true, "abc"},
            TModifierCase{"RangeUnaffectedByR", 'r', false, false, "[a-c]+", "xabcx", true, "abc"}),
        EngineModes),
    TCaseAndEngineName());

TEST(TRegExprModifiers, UnknownLetterThrows) {
    TRegExpr Regex;
    EXPECT_THROW(Regex.SetModifier('q', true), ERegExpr);
    EXPECT_THROW(Regex.Modifier('q'), ERegExpr);
    // The zero character is tried separately because a look-up in a zero-terminated list of
    // letters could take the terminator for a valid entry.
    EXPECT_THROW(Regex.Modifier('\0'), ERegExpr);
}

TEST(TRegExprModifiers, ApplyAsTheyStandAtTheFirstSearch) {
    TRegExpr Regex;
    Regex.SetExpression("abc");
    // Set after the expression on purpose: SetExpression must not fix the modifiers, since
    // compiling waits for the search.
    Regex.SetModifier('i', true);
    EXPECT_TRUE(Regex.Exec("ABC"));
}

// What happens to an object that has searched already when one of its
// settings changes: the latest match is gone, and the next search compiles
// with the new settings.
struct TChangeCase {
    const char* Label;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*Change)(TRegExpr& Regex);
    std::string Input; // searched after the change
    bool MatchesAfter;
};

class TRegExprChange : public testing::TestWithParam<TChangeCase> {};

TEST_P(TRegExprChange, DiscardsTheLatestMatchAndAppliesToTheNextSearch) {
    TRegExpr Regex;
    Regex.SetExpression("(abc)");
    // There has to be a match to lose, otherwise the checks after the change would pass without
    // proving anything.
    ASSERT_TRUE(Regex.Exec("abc"));
    GetParam().Change(Regex);
    EXPECT_EQ(Regex.Match(1), "");
    EXPECT_EQ(Regex.MatchPos(0), -1);
    // Reading a discarded match gives the empty values, but continuing from it is an error.
    EXPECT_THROW(Regex.ExecNext(), ERegExpr);
    // Exec brings its own input, so the row that called SetInputString("xyz") still finds its
    // match in "abc".
    EXPECT_EQ(Regex.Exec(GetParam().Input), GetParam().MatchesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TRegExprChange,
    testing::Values(TChangeCase{"ModifierOn", [](TRegExpr& Regex) { Regex.SetModifier('i', true); },
                                "ABC", true},
                    TChangeCase{"ModifierOnAndOffAgain",
                                [](TRegExpr& Regex) {
                                    // The modifier ends where it began, so "ABC" must fail as it
                                    // would have before; the match made before the two calls must
                                    // be gone all the same.
                                    Regex.SetModifier('i', true);
                                    Regex.SetModifier('i', false);
                                },
                                "ABC", false},
                    TChangeCase{"NewExpression",
                                [](TRegExpr& Regex) { Regex.SetExpression("(z)"); }, "abc", false},
                    TChangeCase{"NewExpressionThatMatches",
                                [](TRegExpr& Regex) { Regex.SetExpression("(b)"); }, "abc", true},
                    TChangeCase{"NewInputString",
                                [](TRegExpr& Regex) { Regex.SetInputString("xyz"); }, "abc", true}),
    TCaseName());

// ---- Searching --------------------------------------------------------------

struct TSearchCase {
    const char* Label;
    std::string Expression;
    std::string Input;
    // In the order found; empty when the first search already fails.
    std::vector<TFound> Expected;
};

class TRegExprExecNext : public testing::TestWithParam<std::tuple<TSearchCase, bool>> {};

TEST_P(TRegExprExecNext, FindsMatchesInTextOrderWithoutOverlap) {
    const auto& [Case, Jit] = GetParam();
    const TRegExpr::TJitScope Engine(Jit);
    TRegExpr Regex;
    Regex.SetExpression(Case.Expression);
    EXPECT_EQ(AllMatches(Regex, Case.Input), Case.Expected);
}

// An empty match must move the search on by one character or it would repeat for ever. "x*" on
// "xab" takes "x" at 0, then finds nothing but empty matches at 1, 2 and at the end, 3, and stops
// there. The strings with NUL bytes are built with an explicit length, because construction from a
// plain literal would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TRegExprExecNext,
    testing::Combine(
        testing::Values(
            TSearchCase{"NoMatch", "z", "abc", {}},
            TSearchCase{"InTextOrder", "\\d+", "a1b22c333", {{1, "1"}, {3, "22"}, {6, "333"}}},
            TSearchCase{"ResumesAtEndOfMatch", "aa", "aaaaa", {{0, "aa"}, {2, "aa"}}},
            TSearchCase{"AdjacentMatches", "ab", "ababab", {{0, "ab"}, {2, "ab"}, {4, "ab"}}},
            TSearchCase{
                "EmptyMatchAdvancesOne", "x*", "xab", {{0, "x"}, {1, ""}, {2, ""}, {3, ""}}},
            TSearchCase{"NulBytesAreCharacters",
                        std::string("b\0", 2),
                        std::string("ab\0b\0", 5),
                        {{1, std::string("b\0", 2)}, {3, std::string("b\0", 2)}}},
            TSearchCase{"ClassSpansNulBytes",
                        "[^<]+",
                        std::string("\0\0<x", 4),
                        {{0, std::string("\0\0", 2)}, {3, "x"}}}),
        EngineModes),
    TCaseAndEngineName());

// ExecPos from an offset: the first match at or after it, or with TryOnce
// only one that begins there.
struct TExecPosCase {
    const char* Label;
    std::string Expression;
    std::string Input;
    std::size_t Offset;
    bool TryOnce;
    std::ptrdiff_t ExpectedPos; // -1: no match
};

class TRegExprExecPos : public testing::TestWithParam<std::tuple<TExecPosCase, bool>> {};

TEST_P(TRegExprExecPos, FindsTheMatchTheOffsetAndTryOnceAllow) {
    const auto& [Case, Jit] = GetParam();
    const TRegExpr::TJitScope Engine(Jit);
    TRegExpr Regex;
    Regex.SetExpression(Case.Expression);
    Regex.SetInputString(Case.Input);
    // The expected position also carries the expected result: -1 means that ExecPos returns false.
    EXPECT_EQ(Regex.ExecPos(Case.Offset, Case.TryOnce), Case.ExpectedPos >= 0);
    EXPECT_EQ(Regex.MatchPos(0), Case.ExpectedPos);
    EXPECT_EQ(Regex.InputString(), Case.Input);
}

// In "abbab" the runs of b start at 1 and 4. Offset 2 falls inside the first run and matches
// there, offset 3 moves on to 4, and TryOnce at 0 fails although a match follows at 1. An offset
// equal to the length is still valid and lets "b*" match empty text; one past it fails even for an
// expression that can match nothing.
INSTANTIATE_TEST_SUITE_P(
    Offsets, TRegExprExecPos,
    testing::Combine(
        testing::Values(TExecPosCase{"FromTheStart", "b+", "abbab", 0, false, 1},
                        TExecPosCase{"SkipsMatchesBeforeTheOffset", "b+", "abbab", 3, false, 4},
                        TExecPosCase{"InsideAMatchStartsThere", "b+", "abbab", 2, false, 2},
                        TExecPosCase{"TryOnceAtAMatch", "b+", "abbab", 1, true, 1},
                        TExecPosCase{"TryOnceBeforeAMatchFails", "b+", "abbab", 0, true, -1},
                        TExecPosCase{"TryOnceWithLazyGroupsAtTheOffset", "\">([^<]+?)</a>",
                                     "\">\">x</a>", 2, true, 2},
                        TExecPosCase{"AtTheEndMatchesOnlyEmpty", "b*", "ab", 2, true, 2},
                        TExecPosCase{"BeyondTheEndFails", "b*", "ab", 3, false, -1}),
        EngineModes),
    TCaseAndEngineName());

TEST(TRegExprSearch, ExecNextAfterATryOnceSearchesOnward) {
    TRegExpr Regex;
    Regex.SetExpression("b");
    Regex.SetInputString("babab");
    ASSERT_TRUE(Regex.ExecPos(0, true));
    // The restriction to one position belongs to the ExecPos call alone: from the end of the match
    // at 0 the search passes over the "a" and finds the "b" at 2.
    ASSERT_TRUE(Regex.ExecNext());
    EXPECT_EQ(Regex.MatchPos(0), 2);
}

TEST(TRegExprSearch, ExecStartsAgainFromTheFirstCharacter) {
    TRegExpr Regex;
    Regex.SetExpression("a");
    EXPECT_TRUE(Regex.Exec("xax"));
    EXPECT_FALSE(Regex.ExecNext());
    EXPECT_TRUE(Regex.Exec("ax"));
    EXPECT_EQ(Regex.MatchPos(0), 0);
    EXPECT_EQ(Regex.InputString(), "ax");
}

TEST(TRegExprSearch, ExecNextWithoutALatestMatchThrows) {
    TRegExpr Regex;
    Regex.SetExpression("a");
    EXPECT_THROW(Regex.ExecNext(), ERegExpr);
    EXPECT_FALSE(Regex.Exec("b"));
    EXPECT_THROW(Regex.ExecNext(), ERegExpr);
}

TEST(TRegExprSearch, GroupsGiveTextPositionAndLength) {
    TRegExpr Regex;
    Regex.SetExpression("(a)(x)?(b+)");
    ASSERT_TRUE(Regex.Exec("zabbz"));
    // Leaves out the whole match but includes group 2, which took no part, because a later group
    // did.
    EXPECT_EQ(Regex.SubExprMatchCount(), 3);

    struct TGroupCase {
        int Group;
        std::string Text;
        std::ptrdiff_t Pos;
        std::ptrdiff_t Len;
    };
    // An optional group that was skipped (2), a number past the last group (4) and a negative
    // number (-1) all give empty text with position and length -1, so callers need no range check.
    const TGroupCase Cases[] = {
        {0, "abb", 1, 3}, {1, "a", 1, 1},  {2, "", -1, -1},
        {3, "bb", 2, 2},  {4, "", -1, -1}, {-1, "", -1, -1},
    };
    for (const TGroupCase& Case : Cases) {
        SCOPED_TRACE("group " + std::to_string(Case.Group));
        EXPECT_EQ(Regex.Match(Case.Group), Case.Text);
        EXPECT_EQ(Regex.MatchPos(Case.Group), Case.Pos);
        EXPECT_EQ(Regex.MatchLen(Case.Group), Case.Len);
    }
}

TEST(TRegExprSearch, NoGroupsBeforeAMatchOrAfterAFailedSearch) {
    TRegExpr Regex;
    Regex.SetExpression("(a)");
    EXPECT_EQ(Regex.MatchPos(1), -1);
    ASSERT_TRUE(Regex.Exec("a"));
    // The failed search must also clear the groups of the successful one before it.
    EXPECT_FALSE(Regex.Exec("b"));
    EXPECT_EQ(Regex.Match(1), "");
    EXPECT_EQ(Regex.MatchPos(0), -1);
}

// ---- Machine code -----------------------------------------------------------

TEST(TRegExprJit, UsesMachineCodeOnThisMachine) {
    TRegExpr Regex;
    Regex.SetExpression("a+");
    // Nothing is compiled yet, so there is no machine code; the search below makes it.
    EXPECT_FALSE(Regex.JitActive());
    Regex.Exec("aaa");
    EXPECT_TRUE(Regex.JitActive());
}

TEST(TRegExprJit, ForbiddenJitLeavesTheInterpreterToSearch) {
    TRegExpr Before;
    Before.SetExpression("a+");
    // Compiles at once, while machine code is still allowed, without needing a search.
    Before.Compile();
    {
        const TRegExpr::TJitScope Forbidden(false);
        EXPECT_FALSE(TRegExpr::JitAllowed());
        // Uses the expression of Before deliberately: code shared between objects must not bring
        // machine code into the scope that forbids it.
        TRegExpr Regex;
        Regex.SetExpression("a+");
        ASSERT_TRUE(Regex.Exec("baaa"));
        EXPECT_FALSE(Regex.JitActive());
        EXPECT_EQ(Regex.Match(0), "aaa");
        EXPECT_TRUE(Before.JitActive()) << "an object compiled before keeps its machine code";
    }
    EXPECT_TRUE(TRegExpr::JitAllowed());
    // The reverse check: the interpreter-only code made inside the scope must not be handed out
    // once it has ended.
    TRegExpr After;
    After.SetExpression("a+");
    After.Compile();
    EXPECT_TRUE(After.JitActive()) << "the same expression compiles to machine code again";
}

TEST(TRegExprJit, CompileRaisesTheEngineErrorBeforeAnySearch) {
    TRegExpr Regex;
    Regex.SetExpression("(a");
    EXPECT_THROW(Regex.Compile(), ERegExpr);
    EXPECT_FALSE(Regex.JitActive());
}

// A repeated group with a capture inside keeps one frame per repetition: 20,000
// of them outgrow the small default stack of machine code, 200,000 the largest.
struct TStackCase {
    const char* Label;
    std::size_t Repetitions;
    bool Fits;
};

class TRegExprJitStack : public testing::TestWithParam<TStackCase> {};

TEST_P(TRegExprJitStack, GrowsOnceThenThrowsBeyondTheLargest) {
    TRegExpr Regex;
    Regex.SetExpression("((a)|b)*c");
    const std::string Input = std::string(GetParam().Repetitions, 'a') + "c";
    // Running out of stack has to surface as an exception, since a plain false would claim that
    // the text does not match.
    if (!GetParam().Fits) {
        EXPECT_THROW(Regex.Exec(Input), ERegExpr);
        return;
    }
    ASSERT_TRUE(Regex.Exec(Input));
    // The match spans all repetitions and the closing "c", so 100 repetitions give a length of
    // 101.
    EXPECT_EQ(Regex.MatchLen(0), static_cast<std::ptrdiff_t>(Input.size()));
}

INSTANTIATE_TEST_SUITE_P(Depths, TRegExprJitStack,
                         testing::Values(TStackCase{"WithinTheDefaultStack", 100, true},
                                         TStackCase{"RetriedOnALargerStack", 20'000, true},
                                         TStackCase{"BeyondTheLargestStack", 200'000, false}),
                         TCaseName());

TEST(TRegExprSearch, ObjectsWithTheSameExpressionAndModifiersSearchAlike) {
    // Later objects reuse the compiled code of earlier ones; modifiers still count.
    TRegExpr First;
    First.SetExpression("a.c");
    ASSERT_TRUE(First.Exec("xa\ncx"));
    TRegExpr Second;
    Second.SetExpression("a.c");
    // The text of the expression is the same, so only the modifier can keep this object from using
    // the code of First, in which the dot matches the line break.
    Second.SetModifier('s', false);
    EXPECT_FALSE(Second.Exec("xa\ncx"));
    TRegExpr Third;
    Third.SetExpression("a.c");
    // Finds the match again, showing that the code compiled for Second did not replace the one for
    // the default modifiers.
    ASSERT_TRUE(Third.Exec("xa\ncx"));
    EXPECT_EQ(Third.MatchPos(0), 1);
}

// ---- Invalid expressions ----------------------------------------------------

// The engine's own message reaches the caller.
TEST(TRegExprInvalid, ThrowsAtTheFirstSearchWithTheEngineMessage) {
    TRegExpr Regex;
    Regex.SetExpression("(abc");
    try {
        Regex.Exec("abc");
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // Exec threw.
        FAIL() << "no exception";
    } catch (const ERegExpr& Error) {
        // Searches for the engine's message inside what(), which leaves room for further text
        // around it.
        EXPECT_NE(
            std::string(Error.what()).find(PcreMessage(PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS)),
            std::string::npos)
            << Error.what();
    }
}
