#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// Raised for an invalid expression (with the engine's message and offset), for a
// search that the engine gives up on, and for ExecNext without a latest match.
class ERegExpr : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A regular-expression object over PCRE2 (8-bit, JIT-compiled where the machine
// supports it). Texts are byte strings; NUL bytes are ordinary characters.
//
// Modifiers, each named by one letter (defaults in brackets):
//   i  letters compare without regard to case              [off]
//   r  Cyrillic-range extension; kept for the interface,
//      without effect on 8-bit byte patterns              [on]
//   s  '.' also matches line breaks                        [on]
//   g  quantifiers without a following '?' are greedy;
//      off makes every quantifier lazy unless marked '?'   [on]
//   m  '^' and '$' also match at line breaks               [off]
//   x  blanks and '#' comments in the pattern are ignored  [off]
//
// The expression is compiled at the first search after it or a modifier changed,
// with the modifiers then in force.
class TRegExpr {
public:
    // Whether expressions compiled from now on may become machine code (PCRE2's
    // JIT); allowed by default. Forbidden, every expression runs on PCRE2's
    // interpreter, as where the system refuses executable memory. Objects
    // compiled before keep what they have.
    static void SetJitAllowed(bool Allowed);
    static bool JitAllowed();

    // Sets the JIT permission for its own lifetime, then restores the old one.
    class TJitScope {
    public:
        explicit TJitScope(bool Allowed) : FWas(JitAllowed()) { SetJitAllowed(Allowed); }
        ~TJitScope() { SetJitAllowed(FWas); }
        TJitScope(const TJitScope&) = delete;
        TJitScope& operator=(const TJitScope&) = delete;

    private:
        bool FWas;
    };

    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    // Throws ERegExpr for a letter that is not one of "irsgmx".
    void SetModifier(char Letter, bool On);
    bool Modifier(char Letter) const;

    void SetExpression(std::string Expression);
    const std::string& Expression() const { return FExpression; }

    // Compiles the expression now unless it is compiled already (a search
    // does so itself); throws ERegExpr for an invalid expression.
    void Compile();

    // Searches InputString from its first character.
    bool Exec(std::string InputString);
    // Sets the text of later searches and discards the latest match.
    void SetInputString(std::string InputString);
    // Searches InputString from Offset. With TryOnce the match must begin at
    // Offset itself; such a search runs on the interpreter even where machine
    // code is active (PCRE2 anchors only there at search time).
    bool ExecPos(std::size_t Offset, bool TryOnce = false);
    // Searches again from the end of the latest match (one character further
    // after an empty match). Throws ERegExpr when there is no latest match.
    bool ExecNext();

    // Text of group Group (0 for the whole match) of the latest match; empty for
    // a group that did not take part or does not exist.
    std::string Match(int Group) const;
    // Offset of group Group in InputString, or -1 when it did not take part.
    std::ptrdiff_t MatchPos(int Group) const;
    // Length of group Group, or -1 when it did not take part.
    std::ptrdiff_t MatchLen(int Group) const;
    // Number of capturing groups of the compiled expression.
    int SubExprMatchCount() const;

    const std::string& InputString() const { return FInput; }
    // True when the expression was compiled to machine code (false before it is
    // compiled, where the machine lacks JIT support, or where JIT is forbidden).
    bool JitActive() const { return FJitActive; }

private:
    struct TEngine;
    bool SearchFrom(std::size_t Offset, bool Anchored);
    int RunMatch(std::size_t Offset, bool Anchored);
    void GrowJitStack();

    std::string FExpression;
    std::string FInput;
    unsigned FModifiers;
    bool FJitActive = false;
    bool FHasMatch = false;
    std::unique_ptr<TEngine> FEngine;
};
