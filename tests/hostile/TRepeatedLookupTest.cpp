/*
 * Drives one hiscores client through a long run of lookups against a sample server in the same
 * process, and checks that open descriptors and resident memory stay bounded. The order of the
 * baselines matters: descriptors are counted before the server exists, again with the server
 * running but no client, and a TResourceProbe is made only after the warm-up lookups. The loop
 * records the highest descriptor count it meets. Afterwards the client and then the server are
 * destroyed, and the count must fall back to the matching baseline each time.
 */
#include "HostileLimits.h"
#include "SamplePlayers.h"
#include "THiscoreSite.h"
#include "TResourceProbe.h"
#include "TSampleServer.h"
#include "core/RSData/RSData.h"
#include "support/OpenDescriptors.h"
#include "support/ProcessMemory.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr double BytesPerMiB = 1024.0 * 1024.0;
constexpr milliseconds DescriptorPollInterval{10};

// The listed player with the most rows that a reader of the row shape finds.
const SamplePlayer& RichestPlayer(std::int32_t& FoundRows) {
    // The list must not be empty, since its front is read before the loop.
    const SamplePlayer* Richest = &SamplePlayers().front();
    // Starting below zero lets the first player win even without a found row. The strict
    // comparison keeps the earlier player on a tie: counts of 3, 5 and 5 pick the second.
    FoundRows = -1;
    for (const SamplePlayer& Player : SamplePlayers()) {
        const auto Found = static_cast<std::int32_t>(
            std::count_if(Player.Rows.begin(), Player.Rows.end(),
                          [](const SampleRow& Row) { return Row.Found; }));
        if (Found > FoundRows) {
            FoundRows = Found;
            Richest = &Player;
        }
    }
    return *Richest;
}

// Waits (briefly) until the process holds Expected descriptors; returns the count then.
int DescriptorsSettledAt(int Expected) {
    const auto Deadline = Clock::now() + THostileLimits::ServerNoticeWait;
    int Count = OpenDescriptorCount();
    // Stops at the first match; past the deadline the last, differing count goes back to the
    // caller, whose check then shows it.
    while (Count != Expected && Clock::now() < Deadline) {
        std::this_thread::sleep_for(DescriptorPollInterval);
        Count = OpenDescriptorCount();
    }
    return Count;
}

void PrintCheckpoint(const char* What, int Lookups, int Descriptors) {
    std::cout << "[hostile] repeated lookups, " << What << " " << Lookups << ": descriptors "
              << Descriptors << ", VmRSS " << static_cast<double>(ResidentBytes()) / BytesPerMiB
              << " MiB" << std::endl;
}

} // namespace

// Every lookup replaces the previous client, which closes its connection; the
// service sees the end and closes its side, so neither end accumulates anything.
TEST(TRepeatedLookups, TenThousandLookupsKeepDescriptorsAndMemoryFlat) {
    using L = THostileLimits;
    const int DescriptorsBeforeServer = OpenDescriptorCount();
    {
        TSampleServer Server(LoopbackAddress, 0);
        Server.Start();
        std::int32_t ExpectedRows = 0;
        const SamplePlayer& Player = RichestPlayer(ExpectedRows);
        ASSERT_GT(ExpectedRows, 0);
        const std::string Name(Player.Name);

        // Includes what the running server holds by itself, but no connection yet.
        const int DescriptorsBefore = OpenDescriptorCount();
        auto Hiscores = std::make_unique<THiscores>(THiscoresEndpoint{
            LoopbackAddress, std::to_string(Server.Port()), L::RepeatedLookupLimits()});
        Hiscores->SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
        // One-time allocations of the first lookups fall before the probe and so do not count as
        // growth.
        for (int Lookup = 0; Lookup < L::WarmUpLookups; ++Lookup)
            ASSERT_TRUE(Hiscores->FetchHiscores(Name));

        const TResourceProbe Probe;
        PrintCheckpoint("start, after warm-up of", L::WarmUpLookups, DescriptorsBefore);
        int MostDescriptors = Probe.DescriptorsBefore();
        const auto Start = Clock::now();
        // Counting from 1 makes Lookup the number of finished lookups in the report below.
        for (int Lookup = 1; Lookup <= L::RepeatedLookups; ++Lookup) {
            const bool Done = Hiscores->FetchHiscores(Name);
            // Sampled straight after the lookup, when the server may not yet have closed its side
            // of the replaced connection.
            MostDescriptors = std::max(MostDescriptors, OpenDescriptorCount());
            ASSERT_TRUE(Done && Hiscores->Data.Count == ExpectedRows)
                << "lookup " << Lookup << " gave " << Hiscores->Data.Count << " rows, "
                << OpenDescriptorCount() << " descriptors open";
            if (Lookup % L::ReportEvery == 0)
                PrintCheckpoint("after", Lookup, OpenDescriptorCount());
        }
        const auto Elapsed = Clock::now() - Start;
        std::cout << "[hostile] repeated lookups: " << L::RepeatedLookups << " in "
                  << std::chrono::duration_cast<milliseconds>(Elapsed).count()
                  << " ms, most descriptors open " << MostDescriptors << ", RSS growth "
                  << static_cast<double>(Probe.ResidentGrowth()) / BytesPerMiB
                  << " MiB, peak RSS growth "
                  << static_cast<double>(Probe.PeakGrowth()) / BytesPerMiB << " MiB" << std::endl;
        // The baseline has no client in it, so the slack must also cover the connection that is
        // currently open.
        EXPECT_LE(MostDescriptors, DescriptorsBefore + L::ServerSideSlack);
        if (ResidentSizeIsMeaningful) {
            EXPECT_LT(Probe.ResidentGrowth(),
                      static_cast<long long>(L::RepeatedResidentGrowthBound));
        }

        // The client goes while the server still runs, so that the server has to notice the end
        // and close its side by itself.
        Hiscores.reset();
        const int DescriptorsAfter = DescriptorsSettledAt(DescriptorsBefore);
        PrintCheckpoint("end, component destroyed, after", L::RepeatedLookups, DescriptorsAfter);
        EXPECT_EQ(DescriptorsAfter, DescriptorsBefore);
    }
    // There is no waiting here: the server's destructor, run at the end of the block, must already
    // have released everything.
    EXPECT_EQ(OpenDescriptorCount(), DescriptorsBeforeServer);
}
