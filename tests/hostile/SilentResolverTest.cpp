// Name look-ups against name servers that never answer. The program runs only
// inside the private network and mount namespace that silent-resolver.sh
// makes: there /etc/resolv.conf, /etc/hosts and /etc/nsswitch.conf are files
// of the test's own, and the name servers it lists are the silent ones below.
//
// A look-up the lookup gave up on goes on asking its name servers for tens of
// seconds, so every case asks for a name and at addresses of its own: nothing
// left over from one case reaches the next. The cases about the cap on
// look-ups in flight run in a process of their own (silent-resolver.sh is
// called for them alone), so that no other case's look-ups count.
#include "HostileLimits.h"
#include "TSilentNameServer.h"
#include "core/RSData/RSData.h"
#include "core/net/NetLimits.h"
#include "core/net/THostResolver.h"
#include "core/net/TWaitHook.h"
#include "support/HiscorePages.h"
#include "support/TCaseName.h"
#include "support/TScriptedServer.h"
#include "support/TTestLimits.h"
#include "support/TWaitRecorder.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using namespace HiscorePages;

namespace {

constexpr const char* ResolverConfig = "/etc/resolv.conf";
// The first line of the files silent-resolver.sh puts in place.
constexpr const char* PreparedMark = "# silent-resolver test";
constexpr const char* TestURL = "/hiscores/personal?player=";
constexpr const char* TestName = "Fenlow";
// In the test's /etc/hosts.
constexpr const char* ListedHost = "hiscores.listed.test";
constexpr milliseconds QueryPollInterval{10};
// One query per look-up, and no resend for far longer than a case runs, so
// that every query a silent name server counts started a look-up.
constexpr std::string_view OneQueryPerLookup = "options timeout:30 attempts:1";

std::string FileText(const char* Path) {
    std::ifstream File(Path);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// The resolver notices the change at its next look-up.
void WriteResolverConfig(const std::vector<std::string>& NameServers,
                         std::string_view Options = {}) {
    std::ofstream File(ResolverConfig, std::ios::trunc);
    File << PreparedMark << "\n";
    for (const std::string& Address : NameServers)
        File << "nameserver " << Address << "\n";
    if (!Options.empty())
        File << Options << "\n";
    ASSERT_TRUE(File.good()) << "cannot write " << ResolverConfig;
}

// The queries the servers have read once they reach AtLeast, or at the end of Wait.
int QueriesWithin(const std::vector<std::unique_ptr<TSilentNameServer>>& Servers, milliseconds Wait,
                  int AtLeast = 1) {
    const auto Deadline = Clock::now() + Wait;
    for (;;) {
        int Queries = 0;
        for (const auto& Server : Servers)
            Queries += Server->Queries();
        if (Queries >= AtLeast || Clock::now() >= Deadline)
            return Queries;
        std::this_thread::sleep_for(QueryPollInterval);
    }
}

std::vector<std::unique_ptr<TSilentNameServer>>
StartSilentServers(const std::vector<std::string>& Addresses) {
    std::vector<std::unique_ptr<TSilentNameServer>> Servers;
    for (const std::string& Address : Addresses)
        Servers.push_back(std::make_unique<TSilentNameServer>(Address));
    return Servers;
}

const std::function<void()> NoHook;

void ExpectResolveFails(const std::string& Host, Clock::time_point Deadline, int Expected) {
    int Error = 0;
    TWaitHook Hook(NoHook);
    EXPECT_FALSE(
        THostResolver::Resolve(Host, Deadline, TNetLimits::DefaultAddressLifetime, Hook, Error))
        << Host;
    EXPECT_EQ(Error, Expected) << Host;
}

struct TResolverCase {
    const char* Label;
    std::vector<std::string> NameServers;
    const char* Host;
    bool Listed;
};

void ExpectPreparedNamespace() {
    ASSERT_EQ(FileText(ResolverConfig).rfind(PreparedMark, 0), 0u)
        << ResolverConfig << " is not the test's own: run this program through "
        << "silent-resolver.sh";
}

class TSilentResolver : public testing::TestWithParam<TResolverCase> {
protected:
    void SetUp() override { ExpectPreparedNamespace(); }
};

class TSharedLookup : public testing::Test {
protected:
    void SetUp() override { ExpectPreparedNamespace(); }
};

class TLookupCap : public testing::Test {
protected:
    void SetUp() override {
        ExpectPreparedNamespace();
        ASSERT_EQ(THostResolver::LookupsInFlight(), 0u)
            << "other look-ups are in flight: run these cases in a process of their own";
    }
};

} // namespace

TEST_P(TSilentResolver, LookupEndsWithinTheConnectLimit) {
    using L = THostileLimits;
    const TResolverCase& Case = GetParam();
    WriteResolverConfig(Case.NameServers);
    const auto NameServers = StartSilentServers(Case.NameServers);
    TScriptedServer Server(Page(RowHtml(Weaving)));

    TNetLimits Limits;
    Limits.ConnectTimeout = L::ShortConnect;
    THiscores Hiscores(THiscoresEndpoint{Case.Host, Server.Port(), Limits});
    Hiscores.SetHiscoresURL(TestURL);
    const auto Start = Clock::now();
    const bool Connected = Hiscores.FetchHiscores(TestName);
    const auto Elapsed = Clock::now() - Start;
    const int Queries =
        QueriesWithin(NameServers, Case.Listed ? milliseconds{0} : L::ServerNoticeWait);
    std::cout << "[hostile] " << Case.Label << ": "
              << std::chrono::duration_cast<milliseconds>(Elapsed).count() << " ms, " << Queries
              << " queries to the silent name servers" << std::endl;

    EXPECT_LT(Elapsed, L::ShortConnect + L::HangMargin);
    EXPECT_EQ(Hiscores.Data.Username, TestName);
    EXPECT_EQ(static_cast<std::size_t>(Hiscores.Data.Count), Hiscores.Data.Rows.size());
    if (Case.Listed) {
        // Found in the hosts file: no name server is asked, and the lookup succeeds.
        EXPECT_TRUE(Connected);
        EXPECT_EQ(Hiscores.Data.Rows, std::vector<RawHSDat>{Weaving});
        EXPECT_EQ(Queries, 0);
    } else {
        // The name servers were asked and kept silent: the limit ended the lookup.
        EXPECT_FALSE(Connected);
        EXPECT_TRUE(Hiscores.Data.Rows.empty());
        EXPECT_GT(Queries, 0);
        EXPECT_EQ(Server.Connections(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NameServers, TSilentResolver,
    testing::Values(TResolverCase{"OneSilentServer", {"127.0.0.1"}, "one.unlisted.test", false},
                    TResolverCase{"ThreeSilentServers",
                                  {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
                                  "three.unlisted.test",
                                  false},
                    TResolverCase{"NameInTheHostsFile",
                                  {"127.0.0.5", "127.0.0.6", "127.0.0.7"},
                                  ListedHost,
                                  true}),
    TCaseName());

// The window's hook runs while the look-up waits, and the connect limit
// counts its time.
TEST_F(TSharedLookup, SlowWaitHookRunsDuringTheLookUpAndKeepsTheConnectLimit) {
    using L = THostileLimits;
    WriteResolverConfig({"127.0.0.10"}, OneQueryPerLookup);
    const auto NameServers = StartSilentServers({"127.0.0.10"});
    TScriptedServer Server(Page(RowHtml(Weaving)));
    TNetLimits Limits;
    Limits.ConnectTimeout = L::ShortConnect;
    THiscores Hiscores(THiscoresEndpoint{"hooked.unlisted.test", Server.Port(), Limits});
    Hiscores.SetHiscoresURL(TestURL);
    TWaitRecorder Recorder(TTestLimits::SlowHookRun);
    Hiscores.OnWait = Recorder.Hook();

    const auto Start = Clock::now();
    EXPECT_FALSE(Hiscores.FetchHiscores(TestName));
    const auto Elapsed = Clock::now() - Start;
    std::cout << "[hostile] slow hook during a silent look-up: "
              << std::chrono::duration_cast<milliseconds>(Elapsed).count() << " ms, "
              << Recorder.Calls() << " hook calls" << std::endl;

    EXPECT_GE(Recorder.Calls(), 2u);
    EXPECT_TRUE(Recorder.OnOwnThreadOnly());
    EXPECT_GE(Elapsed, L::ShortConnect);
    EXPECT_LT(Elapsed, L::ShortConnect + TTestLimits::TimeoutOverrun);
    EXPECT_GT(QueriesWithin(NameServers, L::ServerNoticeWait), 0);
    EXPECT_EQ(Server.Connections(), 0);
}

TEST_F(TSharedLookup, SecondLookupOfAHostWaitsForTheOneInFlight) {
    using L = THostileLimits;
    const std::string Host = "shared.unlisted.test";
    WriteResolverConfig({"127.0.0.8"}, OneQueryPerLookup);
    const auto NameServers = StartSilentServers({"127.0.0.8"});
    const std::size_t Before = THostResolver::LookupsInFlight();

    ExpectResolveFails(Host, Clock::now() + L::ShortConnect, ETIMEDOUT);
    const int QueriesOfFirst = QueriesWithin(NameServers, L::ServerNoticeWait);
    ASSERT_GT(QueriesOfFirst, 0);
    ASSERT_EQ(THostResolver::LookupsInFlight(), Before + 1);

    // The first look-up is still waiting for its answer: the second caller
    // waits for it, until its own deadline, and asks nothing itself.
    ExpectResolveFails(Host, Clock::now() + L::ShortConnect, ETIMEDOUT);
    EXPECT_EQ(THostResolver::LookupsInFlight(), Before + 1);
    EXPECT_EQ(QueriesWithin(NameServers, L::ServerNoticeWait, QueriesOfFirst + 1), QueriesOfFirst);
}

TEST_F(TLookupCap, LookupOfAnotherHostBeyondTheCapFailsAtOnce) {
    using L = THostileLimits;
    constexpr std::size_t Cap = TNetLimits::MaxLookupsInFlight;
    WriteResolverConfig({"127.0.0.9"}, OneQueryPerLookup);
    const auto NameServers = StartSilentServers({"127.0.0.9"});
    const auto CappedHost = [](std::size_t Index) {
        return "capped" + std::to_string(Index) + ".unlisted.test";
    };
    int Error = 0;
    TWaitHook Hook(NoHook);
    ASSERT_TRUE(THostResolver::Resolve(ListedHost, Clock::now() + L::ShortConnect,
                                       TNetLimits::DefaultAddressLifetime, Hook, Error));

    // Deadlines already passed: each caller gives up at once, its look-up runs on.
    for (std::size_t Index = 0; Index < Cap; ++Index)
        ExpectResolveFails(CappedHost(Index), Clock::now(), ETIMEDOUT);
    ASSERT_EQ(THostResolver::LookupsInFlight(), Cap);
    // Each look-up held by the silent server has a resolver thread of its own.
    EXPECT_EQ(THostResolver::ResolverThreads(), Cap);
    const int QueriesAtCap = QueriesWithin(NameServers, L::ServerNoticeWait, static_cast<int>(Cap));
    EXPECT_EQ(QueriesAtCap, static_cast<int>(Cap));

    // Refused without waiting for the deadline, and without asking.
    ExpectResolveFails("beyond.unlisted.test", Clock::now() + L::ShortConnect, EAGAIN);
    // A name whose look-up is in flight is still waited for.
    ExpectResolveFails(CappedHost(0), Clock::now() + L::ShortConnect, ETIMEDOUT);
    // A name whose address was found before is answered at once, asking nothing.
    const std::size_t StartedAtCap = THostResolver::LookupsStarted();
    EXPECT_TRUE(THostResolver::Resolve(ListedHost, Clock::now() + L::ShortConnect,
                                       TNetLimits::DefaultAddressLifetime, Hook, Error))
        << "error " << Error;
    EXPECT_EQ(THostResolver::LookupsStarted(), StartedAtCap);
    EXPECT_EQ(THostResolver::LookupsInFlight(), Cap);
    EXPECT_EQ(THostResolver::ResolverThreads(), Cap);
    EXPECT_EQ(QueriesWithin(NameServers, L::ServerNoticeWait, QueriesAtCap + 1), QueriesAtCap);
}
