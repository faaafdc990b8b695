// Name look-ups against name servers that never answer. The program runs only
// inside the private network and mount namespace that silent-resolver.sh
// makes: there /etc/resolv.conf, /etc/hosts and /etc/nsswitch.conf are files
// of the test's own, and the name servers it lists are the silent ones below.
//
// A look-up the lookup gave up on goes on asking its name servers for tens of
// seconds, and while it does, a look-up of another name is refused: so
// silent-resolver.sh runs every case in a process of its own, and each case
// asks for a name and at addresses of its own besides.
#include "HostileLimits.h"
#include "TSilentNameServer.h"
#include "core/RSData/RSData.h"
#include "core/net/NetLimits.h"
#include "core/net/THostResolver.h"
#include "core/net/TWaitHook.h"
#include "support/HiscorePages.h"
#include "support/ProcessThreads.h"
#include "support/TCaseName.h"
#include "support/TScriptedServer.h"
#include "support/TTestLimits.h"
#include "support/TWaitRecorder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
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
constexpr const char* HostsFile = "/etc/hosts";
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
// An outage that outlasts the lookups made during it and then ends: the one
// query of a look-up is given up after this long.
constexpr std::string_view OutageOfTwoSeconds = "options timeout:2 attempts:1";
constexpr milliseconds OutageLookUp{2'000};
constexpr int OutageLookups = 20;
// Each lookup during the outage gives up this soon, so that all of them fall
// within one look-up.
constexpr milliseconds OutageConnect{50};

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
    EXPECT_FALSE(THostResolver::Resolve(Host, Deadline, Hook, Error)) << Host;
    EXPECT_EQ(Error, Expected) << Host;
}

// Looks players up on Host, connecting to Server's port within ConnectTimeout.
std::unique_ptr<THiscores> LookupOf(const std::string& Host, const TScriptedServer& Server,
                                    milliseconds ConnectTimeout) {
    TNetLimits Limits;
    Limits.ConnectTimeout = ConnectTimeout;
    auto Hiscores = std::make_unique<THiscores>(THiscoresEndpoint{Host, Server.Port(), Limits});
    Hiscores->SetHiscoresURL(TestURL);
    return Hiscores;
}

struct TResolverCase {
    const char* Label;
    std::vector<std::string> NameServers;
    const char* Host;
    bool Listed;
};

// Every case runs inside the namespace silent-resolver.sh prepares.
template <typename TBase> class TInPreparedNamespace : public TBase {
protected:
    void SetUp() override {
        ASSERT_EQ(FileText(ResolverConfig).rfind(PreparedMark, 0), 0u)
            << ResolverConfig << " is not the test's own: run this program through "
            << "silent-resolver.sh";
    }
};

class TSilentResolver : public TInPreparedNamespace<testing::TestWithParam<TResolverCase>> {};
class TSharedLookup : public TInPreparedNamespace<testing::Test> {};
class TOutage : public TInPreparedNamespace<testing::Test> {};

class TOneLookUp : public TInPreparedNamespace<testing::Test> {};

} // namespace

TEST_P(TSilentResolver, LookupEndsWithinTheConnectLimit) {
    using L = THostileLimits;
    const TResolverCase& Case = GetParam();
    WriteResolverConfig(Case.NameServers);
    const auto NameServers = StartSilentServers(Case.NameServers);
    TScriptedServer Server(Page(RowHtml(Weaving)));

    const auto Hiscores = LookupOf(Case.Host, Server, L::ShortConnect);
    const auto Start = Clock::now();
    const bool Connected = Hiscores->FetchHiscores(TestName);
    const auto Elapsed = Clock::now() - Start;
    const int Queries =
        QueriesWithin(NameServers, Case.Listed ? milliseconds{0} : L::ServerNoticeWait);
    std::cout << "[hostile] " << Case.Label << ": "
              << std::chrono::duration_cast<milliseconds>(Elapsed).count() << " ms, " << Queries
              << " queries to the silent name servers" << std::endl;

    EXPECT_LT(Elapsed, L::ShortConnect + L::HangMargin);
    EXPECT_EQ(Hiscores->Data.Username, TestName);
    EXPECT_EQ(static_cast<std::size_t>(Hiscores->Data.Count), Hiscores->Data.Rows.size());
    if (Case.Listed) {
        // Found in the hosts file: no name server is asked, and the lookup succeeds.
        EXPECT_TRUE(Connected);
        EXPECT_EQ(Hiscores->Data.Rows, std::vector<RawHSDat>{Weaving});
        EXPECT_EQ(Queries, 0);
    } else {
        // The name servers were asked and kept silent: the limit ended the lookup.
        EXPECT_FALSE(Connected);
        EXPECT_TRUE(Hiscores->Data.Rows.empty());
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
    const auto Hiscores = LookupOf("hooked.unlisted.test", Server, L::ShortConnect);
    TWaitRecorder Recorder(TTestLimits::SlowHookRun);
    Hiscores->OnWait = Recorder.Hook();

    bool Connected = true;
    Recorder.Span([&] { Connected = Hiscores->FetchHiscores(TestName); });
    const auto Elapsed = Recorder.Spanned();
    EXPECT_FALSE(Connected);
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

    ExpectResolveFails(Host, Clock::now() + L::ShortConnect, ETIMEDOUT);
    const int QueriesOfFirst = QueriesWithin(NameServers, L::ServerNoticeWait);
    ASSERT_EQ(QueriesOfFirst, 1);

    // The first look-up is still waiting for its answer: the second caller
    // waits for it, until its own deadline, and asks nothing itself.
    ExpectResolveFails(Host, Clock::now() + L::ShortConnect, ETIMEDOUT);
    EXPECT_EQ(QueriesWithin(NameServers, L::ServerNoticeWait, QueriesOfFirst + 1), QueriesOfFirst);
}

TEST_F(TOneLookUp, LookUpOfAnotherHostMeanwhileFailsAtOnceAndAsksNothing) {
    using L = THostileLimits;
    WriteResolverConfig({"127.0.0.9"}, OneQueryPerLookup);
    const auto NameServers = StartSilentServers({"127.0.0.9"});
    // A deadline already passed: the caller gives up at once, its look-up runs on.
    ExpectResolveFails("held.unlisted.test", Clock::now(), ETIMEDOUT);
    ASSERT_EQ(QueriesWithin(NameServers, L::ServerNoticeWait), 1);

    // Refused without waiting for the deadline, and without asking; a name of
    // the hosts file too, which needs no name server.
    for (const char* Other : {"other.unlisted.test", ListedHost}) {
        const auto Start = Clock::now();
        ExpectResolveFails(Other, Start + L::ShortConnect, EAGAIN);
        EXPECT_LT(Clock::now() - Start, L::ShortConnect) << Other;
    }
    // The name whose look-up is in flight is still waited for.
    ExpectResolveFails("held.unlisted.test", Clock::now() + L::ShortConnect, ETIMEDOUT);
    EXPECT_EQ(QueriesWithin(NameServers, L::ServerNoticeWait, 2), 1);
}

// Nothing is kept between lookups: a name that the hosts file maps elsewhere
// by the next lookup is found there.
TEST_F(TOneLookUp, EveryLookUpAsksTheSystemAnew) {
    constexpr const char* MovingHost = "moving.listed.test";
    for (const char* Address : {"127.0.0.21", "127.0.0.22"}) {
        std::ofstream Hosts(HostsFile, std::ios::trunc);
        Hosts << PreparedMark << "\n" << Address << " " << MovingHost << "\n";
        Hosts.close();
        ASSERT_TRUE(Hosts.good()) << "cannot write " << HostsFile;
        int Error = 0;
        TWaitHook Hook(NoHook);
        const auto Found = THostResolver::Resolve(
            MovingHost, Clock::now() + THostileLimits::ShortConnect, Hook, Error);
        ASSERT_TRUE(Found) << "error " << Error;
        char Text[INET_ADDRSTRLEN] = {};
        EXPECT_STREQ(::inet_ntop(AF_INET, &*Found, Text, sizeof Text), Address);
    }
}

TEST_F(TOutage, SilentNameServerEndsTheLookupAtTheConnectLimit) {
    using L = THostileLimits;
    WriteResolverConfig({"127.0.0.11"}, OneQueryPerLookup);
    const auto NameServers = StartSilentServers({"127.0.0.11"});
    TScriptedServer Server(Page(RowHtml(Weaving)));
    const auto Hiscores =
        LookupOf("limit.unlisted.test", Server, TNetLimits::DefaultConnectTimeout);

    const auto Start = Clock::now();
    EXPECT_FALSE(Hiscores->FetchHiscores(TestName));
    const auto Elapsed = Clock::now() - Start;
    std::cout << "[hostile] silent name server, connect limit "
              << TNetLimits::DefaultConnectTimeout.count() << " ms: lookup took "
              << std::chrono::duration_cast<milliseconds>(Elapsed).count() << " ms" << std::endl;

    EXPECT_GE(Elapsed, TNetLimits::DefaultConnectTimeout);
    EXPECT_LT(Elapsed, TNetLimits::DefaultConnectTimeout + L::HangMargin);
    EXPECT_EQ(QueriesWithin(NameServers, milliseconds{0}), 1);
    EXPECT_TRUE(Hiscores->Data.Rows.empty());
}

// Lookups one after another while the name server is silent share the one
// look-up in flight: one query, one thread at most, and none left once the
// look-up has given up.
TEST_F(TOutage, LookupsDuringAnOutageShareOneLookUpAndLeaveNoThreadBehind) {
    using L = THostileLimits;
    WriteResolverConfig({"127.0.0.12"}, OutageOfTwoSeconds);
    const auto NameServers = StartSilentServers({"127.0.0.12"});
    TScriptedServer Server(Page(RowHtml(Weaving)));
    const auto Hiscores = LookupOf("outage.unlisted.test", Server, OutageConnect);

    const std::size_t Before = ProcessThreadCount();
    std::size_t Most = Before;
    int Failed = 0;
    for (int Lookup = 0; Lookup < OutageLookups; ++Lookup) {
        Failed += Hiscores->FetchHiscores(TestName) ? 0 : 1;
        Most = std::max(Most, ProcessThreadCount());
    }
    const std::size_t After = ProcessThreadCount();
    const int Queries = QueriesWithin(NameServers, milliseconds{0});
    const std::size_t Settled =
        ProcessThreadCountOnceDownTo(Before, OutageLookUp + L::ServerNoticeWait);
    std::cout << "[hostile] " << OutageLookups << " lookups during an outage: threads " << Before
              << " before, at most " << Most << ", " << After << " after the lookups, " << Settled
              << " once the look-up gave up; " << Queries << " queries" << std::endl;

    EXPECT_EQ(Failed, OutageLookups);
    EXPECT_EQ(Queries, 1);
    EXPECT_LE(Most, Before + 1);
    EXPECT_EQ(Settled, Before);
    EXPECT_EQ(Server.Connections(), 0);
}
