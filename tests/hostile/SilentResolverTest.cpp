// Name look-ups against name servers that never answer. The program runs only
// inside the private network and mount namespace that silent-resolver.sh
// makes: there /etc/resolv.conf, /etc/hosts and /etc/nsswitch.conf are files
// of the test's own, and the name servers it lists are the silent ones below.
#include "HostileLimits.h"
#include "RSData/RSData.h"
#include "TSilentNameServer.h"
#include "support/HiscorePages.h"
#include "support/TCaseName.h"
#include "support/TScriptedServer.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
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
// In the test's /etc/hosts, and not.
constexpr const char* ListedHost = "hiscores.listed.test";
constexpr const char* UnlistedHost = "hiscores.unlisted.test";
constexpr milliseconds QueryPollInterval{10};

std::string FileText(const char* Path) {
    std::ifstream File(Path);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// The resolver notices the change at its next look-up.
void WriteResolverConfig(const std::vector<std::string>& NameServers) {
    std::ofstream File(ResolverConfig, std::ios::trunc);
    File << PreparedMark << "\n";
    for (const std::string& Address : NameServers)
        File << "nameserver " << Address << "\n";
    ASSERT_TRUE(File.good()) << "cannot write " << ResolverConfig;
}

int QueriesWithin(const std::vector<std::unique_ptr<TSilentNameServer>>& Servers,
                  milliseconds Wait) {
    const auto Deadline = Clock::now() + Wait;
    for (;;) {
        int Queries = 0;
        for (const auto& Server : Servers)
            Queries += Server->Queries();
        if (Queries > 0 || Clock::now() >= Deadline)
            return Queries;
        std::this_thread::sleep_for(QueryPollInterval);
    }
}

struct TResolverCase {
    const char* Label;
    std::vector<std::string> NameServers;
    const char* Host;
    bool Listed;
};

class TSilentResolver : public testing::TestWithParam<TResolverCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(FileText(ResolverConfig).rfind(PreparedMark, 0), 0u)
            << ResolverConfig << " is not the test's own: run this program through "
            << "silent-resolver.sh";
    }
};

} // namespace

TEST_P(TSilentResolver, LookupEndsWithinTheConnectLimit) {
    using L = THostileLimits;
    const TResolverCase& Case = GetParam();
    WriteResolverConfig(Case.NameServers);
    std::vector<std::unique_ptr<TSilentNameServer>> NameServers;
    for (const std::string& Address : Case.NameServers)
        NameServers.push_back(std::make_unique<TSilentNameServer>(Address));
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
    testing::Values(
        TResolverCase{"OneSilentServer", {"127.0.0.1"}, UnlistedHost, false},
        TResolverCase{
            "ThreeSilentServers", {"127.0.0.1", "127.0.0.2", "127.0.0.3"}, UnlistedHost, false},
        TResolverCase{
            "NameInTheHostsFile", {"127.0.0.1", "127.0.0.2", "127.0.0.3"}, ListedHost, true}),
    TCaseName());
