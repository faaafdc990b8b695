#include "TRegExpr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <pcre2.h>

namespace {

constexpr const char ModifierLetters[] = "irsgmx";
// Defaults: r, s and g on; i, m and x off.
constexpr unsigned DefaultModifiers = (1u << 1) | (1u << 2) | (1u << 3);
// The JIT stack grows from the first size up to the second as a search needs it.
constexpr std::size_t JitStackStartBytes = std::size_t{32} * 1024;
constexpr std::size_t JitStackMaxBytes = std::size_t{8} * 1024 * 1024;
// Compiled expressions kept for reuse by later objects: a lookup makes a fresh
// object each time, and compiling to machine code costs more than searching a
// page.
constexpr std::size_t CompiledCacheEntries = 8;
// PCRE2's default of ten million steps ends a linear search of a few megabytes;
// the caller bounds the text instead, so the step count is left unbounded.
constexpr uint32_t MatchStepLimit = UINT32_MAX;

std::atomic<bool> JitAllowedNow{true};

unsigned ModifierBit(char Letter) {
    const char* Found = std::strchr(ModifierLetters, Letter);
    if (Letter == '\0' || !Found)
        throw ERegExpr(std::string("TRegExpr: unknown modifier '") + Letter + "'");
    return 1u << (Found - ModifierLetters);
}

std::string EngineMessage(int ErrorCode) {
    PCRE2_UCHAR Buffer[256];
    if (pcre2_get_error_message(ErrorCode, Buffer, sizeof Buffer) < 0)
        return "error " + std::to_string(ErrorCode);
    return reinterpret_cast<const char*>(Buffer);
}

// One compiled expression, shared read-only by every object that uses it.
struct TCompiledCode {
    pcre2_code* Code = nullptr;
    bool Jit = false;

    TCompiledCode() = default;
    TCompiledCode(const TCompiledCode&) = delete;
    TCompiledCode& operator=(const TCompiledCode&) = delete;
    ~TCompiledCode() { pcre2_code_free(Code); }
};

std::shared_ptr<const TCompiledCode> CompileCode(const std::string& Expression, uint32_t Options,
                                                 bool JitAllowed) {
    auto Compiled = std::make_shared<TCompiledCode>();
    int ErrorCode = 0;
    PCRE2_SIZE ErrorOffset = 0;
    Compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Expression.data()),
                                   Expression.size(), Options, &ErrorCode, &ErrorOffset, nullptr);
    if (!Compiled->Code)
        throw ERegExpr("TRegExpr: " + EngineMessage(ErrorCode) + " at offset " +
                       std::to_string(ErrorOffset) + " of the expression");
    if (!JitAllowed)
        return Compiled;
    // Where the machine refuses machine code, the interpreter searches instead:
    // the same matches, so there is nothing to report.
    Compiled->Jit = pcre2_jit_compile(Compiled->Code, PCRE2_JIT_COMPLETE) == 0;
    return Compiled;
}

// The compiled code for Expression under Options, from the cache when an
// object compiled the same before; the least recently used entry makes room.
std::shared_ptr<const TCompiledCode> CachedCode(const std::string& Expression, uint32_t Options) {
    struct TEntry {
        std::string Expression;
        uint32_t Options;
        bool JitAllowed;
        std::shared_ptr<const TCompiledCode> Compiled;
    };
    const bool JitAllowed = JitAllowedNow;
    static std::mutex Lock;
    static std::deque<TEntry> Entries; // most recently used first
    std::lock_guard Guard(Lock);
    auto Found = std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& Entry) {
        return Entry.Options == Options && Entry.JitAllowed == JitAllowed &&
               Entry.Expression == Expression;
    });
    if (Found == Entries.end()) {
        Entries.push_front(
            {Expression, Options, JitAllowed, CompileCode(Expression, Options, JitAllowed)});
        if (Entries.size() > CompiledCacheEntries)
            Entries.pop_back();
    } else if (Found != Entries.begin()) {
        TEntry Entry = std::move(*Found);
        Entries.erase(Found);
        Entries.push_front(std::move(Entry));
    }
    return Entries.front().Compiled;
}

} // namespace

struct TRegExpr::TEngine {
    std::shared_ptr<const TCompiledCode> Compiled;
    pcre2_match_data* MatchData = nullptr;
    pcre2_match_context* MatchContext = nullptr;
    pcre2_jit_stack* JitStack = nullptr;
    // Where the match data keeps its offsets, and how many pairs: fixed for
    // the life of the match data, and read for every group of every match.
    const PCRE2_SIZE* Ovector = nullptr;
    uint32_t OvectorPairs = 0;

    // The offsets of Group in the latest match, or null when it has none.
    const PCRE2_SIZE* Pair(int Group) const {
        if (Group < 0 || static_cast<uint32_t>(Group) >= OvectorPairs)
            return nullptr;
        const PCRE2_SIZE* Found = Ovector + 2 * static_cast<std::size_t>(Group);
        return Found[0] == PCRE2_UNSET ? nullptr : Found;
    }

    ~TEngine() {
        pcre2_match_data_free(MatchData);
        pcre2_match_context_free(MatchContext);
        pcre2_jit_stack_free(JitStack);
    }
};

void TRegExpr::SetJitAllowed(bool Allowed) {
    JitAllowedNow = Allowed;
}

bool TRegExpr::JitAllowed() {
    return JitAllowedNow;
}

TRegExpr::TRegExpr() : FModifiers(DefaultModifiers) {}

TRegExpr::~TRegExpr() = default;

void TRegExpr::SetModifier(char Letter, bool On) {
    unsigned Bit = ModifierBit(Letter);
    unsigned Changed = On ? (FModifiers | Bit) : (FModifiers & ~Bit);
    if (Changed != FModifiers) {
        FEngine.reset();
        FHasMatch = false;
    }
    FModifiers = Changed;
}

bool TRegExpr::Modifier(char Letter) const {
    return (FModifiers & ModifierBit(Letter)) != 0;
}

void TRegExpr::SetExpression(std::string Expression) {
    FExpression = std::move(Expression);
    FEngine.reset();
    FHasMatch = false;
}

void TRegExpr::Compile() {
    if (FEngine)
        return;
    uint32_t Options = 0;
    if (Modifier('i'))
        Options |= PCRE2_CASELESS;
    if (Modifier('s'))
        Options |= PCRE2_DOTALL;
    if (!Modifier('g'))
        Options |= PCRE2_UNGREEDY;
    if (Modifier('m'))
        Options |= PCRE2_MULTILINE;
    if (Modifier('x'))
        Options |= PCRE2_EXTENDED;

    auto Engine = std::make_unique<TEngine>();
    Engine->Compiled = CachedCode(FExpression, Options);
    FJitActive = Engine->Compiled->Jit;

    Engine->MatchData = pcre2_match_data_create_from_pattern(Engine->Compiled->Code, nullptr);
    Engine->MatchContext = pcre2_match_context_create(nullptr);
    if (!Engine->MatchData || !Engine->MatchContext)
        throw std::bad_alloc();
    pcre2_set_match_limit(Engine->MatchContext, MatchStepLimit);
    Engine->Ovector = pcre2_get_ovector_pointer(Engine->MatchData);
    Engine->OvectorPairs = pcre2_get_ovector_count(Engine->MatchData);
    FEngine = std::move(Engine);
}

int TRegExpr::RunMatch(std::size_t Offset, bool Anchored) {
    return pcre2_match(FEngine->Compiled->Code, reinterpret_cast<PCRE2_SPTR>(FInput.data()),
                       FInput.size(), Offset, Anchored ? PCRE2_ANCHORED : 0, FEngine->MatchData,
                       FEngine->MatchContext);
}

// Most searches fit the small stack that machine code gets by default; one that
// does not is retried on a stack of its own that can grow.
void TRegExpr::GrowJitStack() {
    FEngine->JitStack = pcre2_jit_stack_create(JitStackStartBytes, JitStackMaxBytes, nullptr);
    if (!FEngine->JitStack)
        throw std::bad_alloc();
    pcre2_jit_stack_assign(FEngine->MatchContext, nullptr, FEngine->JitStack);
}

bool TRegExpr::SearchFrom(std::size_t Offset, bool Anchored) {
    FHasMatch = false;
    Compile();
    if (Offset > FInput.size())
        return false;
    int Result = RunMatch(Offset, Anchored);
    if (Result == PCRE2_ERROR_JIT_STACKLIMIT && !FEngine->JitStack) {
        GrowJitStack();
        Result = RunMatch(Offset, Anchored);
    }
    if (Result == PCRE2_ERROR_NOMATCH)
        return false;
    if (Result < 0)
        throw ERegExpr("TRegExpr: search failed: " + EngineMessage(Result));
    FHasMatch = true;
    return true;
}

bool TRegExpr::Exec(std::string InputString) {
    SetInputString(std::move(InputString));
    return SearchFrom(0, false);
}

void TRegExpr::SetInputString(std::string InputString) {
    FInput = std::move(InputString);
    FHasMatch = false;
}

bool TRegExpr::ExecPos(std::size_t Offset, bool TryOnce) {
    return SearchFrom(Offset, TryOnce);
}

bool TRegExpr::ExecNext() {
    if (!FHasMatch)
        throw ERegExpr("TRegExpr: ExecNext without a latest match");
    std::size_t End = static_cast<std::size_t>(MatchPos(0) + MatchLen(0));
    return SearchFrom(MatchLen(0) == 0 ? End + 1 : End, false);
}

std::ptrdiff_t TRegExpr::MatchPos(int Group) const {
    const PCRE2_SIZE* Pair = FHasMatch ? FEngine->Pair(Group) : nullptr;
    return Pair ? static_cast<std::ptrdiff_t>(Pair[0]) : -1;
}

std::ptrdiff_t TRegExpr::MatchLen(int Group) const {
    const PCRE2_SIZE* Pair = FHasMatch ? FEngine->Pair(Group) : nullptr;
    return Pair ? static_cast<std::ptrdiff_t>(Pair[1] - Pair[0]) : -1;
}

std::string TRegExpr::Match(int Group) const {
    const PCRE2_SIZE* Pair = FHasMatch ? FEngine->Pair(Group) : nullptr;
    return Pair ? FInput.substr(Pair[0], Pair[1] - Pair[0]) : std::string();
}

int TRegExpr::SubExprMatchCount() const {
    if (!FEngine)
        return 0;
    uint32_t Count = 0;
    pcre2_pattern_info(FEngine->Compiled->Code, PCRE2_INFO_CAPTURECOUNT, &Count);
    return static_cast<int>(Count);
}
