// Whole lookups over loopback: FetchHiscores against the sample service beside
// a minimal reference client, the worst of many lookups, and a reply at the
// size cap beside merely receiving it.
#include "BenchPages.h"
#include "TBlobServer.h"
#include "THiscoreSite.h"
#include "TReferenceClient.h"
#include "TSampleServer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Each benchmark asks a server that lives as long as the process, builds its client or request
// before the timed loop, and checks every outcome inside it, so a failed lookup ends as an error
// and not as a fast figure. FetchHiscores and the reference client request the same player from
// the same server, which makes their times comparable. The cap pair does the same with one large
// page, and the thousand-lookup run keeps its own clock because an average would hide a single
// slow lookup.
constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr int Repetitions = 15;
constexpr int LookupsPerRun = 1000;
// Rows on the realistic page: every craft of the sample player.
constexpr std::int32_t RealisticRows = 24;
// Both the size of the page CapServer sends and the receive limit given to the reference client.
constexpr std::size_t CapBytes = TNetLimits::DefaultMaxReplyBytes;

TSampleServer& SampleServer(bool DelayAcks) {
    static TSampleServer Plain(LoopbackAddress, 0);
    static TSampleServer Delaying(LoopbackAddress, 0, true);
    // The comma expression starts both servers once, on the first call, whichever one was asked
    // for; later calls only choose between them.
    static const bool Started = (Plain.Start(), Delaying.Start(), true);
    (void)Started;
    return DelayAcks ? Delaying : Plain;
}

std::unique_ptr<THiscores> NewLookup(unsigned short Port, const char* Host = LoopbackAddress) {
    auto Hiscores =
        std::make_unique<THiscores>(THiscoresEndpoint{Host, std::to_string(Port), TNetLimits{}});
    Hiscores->SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    return Hiscores;
}

// Argument 0: the loopback address as digits; 1: the host as shipped, a name
// looked up on every lookup.
void BM_FetchHiscores(benchmark::State& State) {
    const char* Host = State.range(0) != 0 ? THiscores::HiscoresHost : LoopbackAddress;
    auto Hiscores = NewLookup(SampleServer(false).Port(), Host);
    State.SetLabel(Host);
    for (auto _ : State) {
        // The row count is checked too, so a reply that parses to the wrong table is not timed as
        // a success.
        if (!Hiscores->FetchHiscores(TBenchPages::RealisticPlayer) ||
            Hiscores->Data.Count != RealisticRows) {
            // SkipWithError does not leave the loop by itself, hence the break.
            State.SkipWithError("lookup failed or found the wrong rows");
            break;
        }
    }
}

void BM_ReferenceClient(benchmark::State& State) {
    const unsigned short Port = SampleServer(false).Port();
    const std::string Request = TReferenceClient::LookupRequest(TBenchPages::RealisticPlayer);
    for (auto _ : State) {
        std::string Reply =
            TReferenceClient::Fetch(Port, Request, THiscores::ReplyDelimiter, CapBytes);
        if (Reply.empty()) {
            State.SkipWithError("no reply");
            break;
        }
        // Keeps the compiler from treating the received reply as unused.
        benchmark::DoNotOptimize(Reply.data());
    }
}

// One run of LookupsPerRun lookups; reports the slowest, the median and the 99th percentile.
void BM_ThousandLookups(benchmark::State& State) {
    const bool DelayAcks = State.range(0) != 0;
    auto Hiscores = NewLookup(SampleServer(DelayAcks).Port());
    std::vector<double> Millis;
    for (auto _ : State) {
        Millis.clear();
        for (int Lookup = 0; Lookup < LookupsPerRun; ++Lookup) {
            const auto Start = std::chrono::steady_clock::now();
            const bool Done = Hiscores->FetchHiscores(TBenchPages::RealisticPlayer);
            Millis.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
                    .count());
            if (!Done || Hiscores->Data.Count != RealisticRows) {
                State.SkipWithError("lookup failed or found the wrong rows");
                // A break would leave only the inner loop; returning also skips the statistics,
                // which need a full set of samples.
                return;
            }
        }
    }
    std::ranges::sort(Millis);
    State.counters["max_ms"] = Millis.back();
    // With 1000 sorted samples this is index 500, and the 99th percentile below is index 990.
    // Multiplying by 99 before dividing matters: 99 / 100 first would be 0 in integers.
    State.counters["median_ms"] = Millis[Millis.size() / 2];
    State.counters["p99_ms"] = Millis[Millis.size() * 99 / 100];
    State.SetLabel(DelayAcks ? "server delays ACKs" : "plain server");
}

// A reply of rows exactly at the cap, without the closing tag.
TBlobServer& CapServer() {
    static TBlobServer Server(TBenchPages::RowsOfSize(CapBytes));
    return Server;
}

void BM_CapReplyFetchHiscores(benchmark::State& State) {
    auto Hiscores = NewLookup(CapServer().Port());
    for (auto _ : State) {
        if (!Hiscores->FetchHiscores(TBenchPages::RealisticPlayer) || Hiscores->Data.Count == 0) {
            State.SkipWithError("lookup failed or found no rows");
            break;
        }
    }
    State.counters["rows"] = Hiscores->Data.Count;
    // Counts a full cap of bytes for each iteration, as the raw receive does, so the two
    // throughputs compare directly.
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * CapBytes));
}

void BM_CapReplyRawReceive(benchmark::State& State) {
    const unsigned short Port = CapServer().Port();
    const std::string Request = TReferenceClient::LookupRequest(TBenchPages::RealisticPlayer);
    for (auto _ : State) {
        std::string Reply =
            TReferenceClient::Fetch(Port, Request, THiscores::ReplyDelimiter, CapBytes);
        // Any other length fails, since the byte count below assumes full replies.
        if (Reply.size() != CapBytes) {
            State.SkipWithError("short receive");
            break;
        }
        benchmark::DoNotOptimize(Reply.data());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * CapBytes));
}

// Real time is used because a lookup also waits on the socket, which CPU time would leave out.
BENCHMARK(BM_FetchHiscores)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceClient)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// One iteration is enough, as the body itself makes LookupsPerRun lookups; argument 1 selects the
// server that delays ACKs.
BENCHMARK(BM_ThousandLookups)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapReplyFetchHiscores)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapReplyRawReceive)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
