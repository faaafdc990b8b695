// Row extraction throughput on realistic, large and adversarial pages, with
// the row pattern as machine code ("jit") and on PCRE2's interpreter
// ("interpreter", as on a system that forbids executable memory), beside memchr
// over the same buffers and a plain PCRE2 loop for scale.
//
//   bench_extraction [benchmark options]
//   bench_extraction --write-page FILE --write-large-page FILE
//   bench_extraction --print-pattern      (the row pattern, for other tools)
#include "BenchPages.h"
#include "TPlainPcre2Rows.h"
#include "core/RSData/TRowExtractor.h"
#include "core/regex/TRegExpr.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Sizes of the adversarial pages. A long run costs one pass; many '">' openers
// cost one pass per opener, so those pages are kept smaller.
constexpr std::int64_t LongRunMinBytes = 8 << 10;
constexpr std::int64_t LongRunMaxBytes = 128 << 20;
constexpr std::int64_t OpenersMinBytes = 1 << 10;
constexpr std::int64_t OpenersMaxBytes = 16 << 20;
constexpr std::int64_t SizeMultiplier = 8;
// A byte that no page holds, so memchr reads the whole buffer.
constexpr char AbsentByte = '\x01';

// Extracts the rows of Page, each time with a new expression object as a lookup
// does, or with one compiled beforehand when Compiled is given. Only the
// extraction is timed (manual time): not the copy of the page made for each
// run (a lookup hands its reply over without one), and not the release of the
// page afterwards (a lookup keeps it until the next lookup).
void Extract(benchmark::State& State, const std::string& Page, TRegExpr* Compiled = nullptr) {
    // Kept beyond the benchmark, which reports it at the end of the run.
    static std::string EngineError;
    std::size_t Rows = 0;
    for (auto _ : State) {
        std::string Reply = Page;
        std::optional<TRegExpr> Fresh;
        const auto Start = std::chrono::steady_clock::now();
        TRegExpr& Regex = Compiled ? *Compiled : Fresh.emplace();
        try {
            if (!Compiled)
                TRowExtractor::Prepare(Regex);
            auto Found = TBenchPages::ExtractRows(Regex, std::move(Reply));
            State.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
            Rows = Found.size();
            benchmark::DoNotOptimize(Found.data());
        } catch (const ERegExpr& Error) {
            EngineError = Error.what();
            State.SkipWithError(EngineError.c_str());
            break;
        }
        Regex.SetInputString({});
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Page.size()));
    State.counters["rows"] = static_cast<double>(Rows);
    State.counters["page_bytes"] = static_cast<double>(Page.size());
}

// The same pages through PCRE2 alone: the row pattern compiled once with the
// same options and JIT, matched in a loop that copies the four groups.
void PlainPcre2(benchmark::State& State, const std::string& Page) {
    TPlainPcre2Rows Plain;
    std::size_t Rows = 0;
    for (auto _ : State) {
        // Copied as Extract copies it, so both search a page fresh in the cache.
        const std::string Reply = Page;
        const auto Start = std::chrono::steady_clock::now();
        auto Found = Plain.Rows(Reply);
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        Rows = Found.size();
        benchmark::DoNotOptimize(Found.data());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Page.size()));
    State.counters["rows"] = static_cast<double>(Rows);
}

void Memchr(benchmark::State& State, const std::string& Page) {
    // A byte buffer, not a C string: no terminator is looked for.
    for (auto _ : State)
        benchmark::DoNotOptimize(std::memchr(
            Page.data(), AbsentByte, Page.size())); // NOLINT(bugprone-not-null-terminated-result)
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Page.size()));
}

// Each extraction benchmark runs with JIT allowed (Jit) and forbidden.
void BM_ExtractRealistic(benchmark::State& State, bool Jit) {
    const TRegExpr::TJitScope Scope(Jit);
    Extract(State, TBenchPages::Realistic());
}
void BM_MatchRealistic(benchmark::State& State, bool Jit) {
    const TRegExpr::TJitScope Scope(Jit);
    TRegExpr Compiled;
    TRowExtractor::Prepare(Compiled);
    Compiled.Compile();
    Extract(State, TBenchPages::Realistic(), &Compiled);
}
void BM_PlainPcre2Realistic(benchmark::State& State) {
    PlainPcre2(State, TBenchPages::Realistic());
}
void BM_MemchrRealistic(benchmark::State& State) {
    Memchr(State, TBenchPages::Realistic());
}
void BM_ExtractLarge(benchmark::State& State, bool Jit) {
    const TRegExpr::TJitScope Scope(Jit);
    Extract(State, TBenchPages::Large());
}
void BM_PlainPcre2Large(benchmark::State& State) {
    PlainPcre2(State, TBenchPages::Large());
}
void BM_MemchrLarge(benchmark::State& State) {
    Memchr(State, TBenchPages::Large());
}

void BM_ExtractLongRun(benchmark::State& State, bool Jit) {
    const TRegExpr::TJitScope Scope(Jit);
    const std::string Page = TBenchPages::LongRun(static_cast<std::size_t>(State.range(0)));
    Extract(State, Page);
    State.SetComplexityN(State.range(0));
}

void BM_ExtractManyOpeners(benchmark::State& State, bool Jit) {
    const TRegExpr::TJitScope Scope(Jit);
    const std::string Page = TBenchPages::ManyOpeners(static_cast<std::size_t>(State.range(0)));
    Extract(State, Page);
    State.SetComplexityN(State.range(0));
}

BENCHMARK(BM_PlainPcre2Realistic)->UseManualTime();
BENCHMARK(BM_MemchrRealistic);
BENCHMARK(BM_PlainPcre2Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MemchrLarge)->Unit(benchmark::kMillisecond);

// Every extraction benchmark twice: "NAME/jit" and "NAME/interpreter".
void RegisterExtractionBenchmarks() {
    using benchmark::RegisterBenchmark;
    const std::pair<const char*, bool> Engines[] = {{"jit", true}, {"interpreter", false}};
    for (const auto& [Engine, Jit] : Engines) {
        const std::string Suffix = std::string("/") + Engine;
        RegisterBenchmark(("BM_ExtractRealistic" + Suffix).c_str(), BM_ExtractRealistic, Jit)
            ->UseManualTime();
        RegisterBenchmark(("BM_MatchRealistic" + Suffix).c_str(), BM_MatchRealistic, Jit)
            ->UseManualTime();
        RegisterBenchmark(("BM_ExtractLarge" + Suffix).c_str(), BM_ExtractLarge, Jit)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        RegisterBenchmark(("BM_ExtractLongRun" + Suffix).c_str(), BM_ExtractLongRun, Jit)
            ->UseManualTime()
            ->RangeMultiplier(SizeMultiplier)
            ->Range(LongRunMinBytes, LongRunMaxBytes)
            ->Unit(benchmark::kMicrosecond)
            ->Complexity(benchmark::oN);
        RegisterBenchmark(("BM_ExtractManyOpeners" + Suffix).c_str(), BM_ExtractManyOpeners, Jit)
            ->UseManualTime()
            ->RangeMultiplier(SizeMultiplier / 2)
            ->Range(OpenersMinBytes, OpenersMaxBytes)
            ->Unit(benchmark::kMicrosecond)
            ->Complexity();
    }
}

bool WriteFile(const char* Path, const std::string& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out) {
        std::fprintf(stderr, "cannot write %s\n", Path);
        return false;
    }
    return true;
}

// Handles --write-page and --write-large-page. Returns -1 when neither was
// given, else the exit code.
int WritePages(int argc, char** argv) {
    bool Asked = false;
    for (int Index = 1; Index + 1 < argc; ++Index) {
        const std::string_view Option = argv[Index];
        if (Option != "--write-page" && Option != "--write-large-page")
            continue;
        Asked = true;
        const std::string& Page =
            Option == "--write-page" ? TBenchPages::Realistic() : TBenchPages::Large();
        if (!WriteFile(argv[++Index], Page))
            return 1;
    }
    return Asked ? 0 : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--print-pattern") {
        std::printf("%s\n", THiscores::RowPattern);
        return 0;
    }
    if (int Written = WritePages(argc, argv); Written >= 0)
        return Written;
    const bool Jit = TBenchPages::JitActive();
    std::printf("PCRE2 JIT: %s (the \"interpreter\" runs forbid it)\n",
                Jit ? "active" : "NOT active (interpreter)");
    std::fflush(stdout);
    benchmark::AddCustomContext("pcre2_jit", Jit ? "active" : "inactive");
    RegisterExtractionBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
