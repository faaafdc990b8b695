#include "net/TTcpClient.h"

#include "support/TCaseName.h"
#include "support/TRefusedPort.h"
#include "support/TScriptedServer.h"
#include "support/TTestLimits.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TAfter = TScriptedServer::TAfterScript;
using TRead = TScriptedServer::TRequestRead;

namespace {

constexpr const char* Loopback = "127.0.0.1";
constexpr const char* Delimiter = "</html>";

// A client aimed at Host:Port that records every error code it reports.
struct TRecordingClient {
    explicit TRecordingClient(const std::string& Host, const std::string& Port,
                              TNetLimits Limits = {})
        : Client(Limits) {
        Client.SetRemoteHost(Host);
        Client.SetRemotePort(Port);
        Client.OnError = [this](TTcpClient&, int Code) { Errors.push_back(Code); };
    }
    bool Reported(int Code) const {
        return std::find(Errors.begin(), Errors.end(), Code) != Errors.end();
    }

    TTcpClient Client;
    std::vector<int> Errors;
};

} // namespace

// ---- Connecting -------------------------------------------------------------

TEST(TTcpClientConnect, ConnectsToDottedAddressAndDecimalPort) {
    TScriptedServer Server("", TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    EXPECT_FALSE(Recording.Client.Connected());
    Recording.Client.Connect();
    EXPECT_TRUE(Recording.Client.Connected());
    EXPECT_TRUE(Recording.Errors.empty());
    EXPECT_EQ(Recording.Client.RemoteHost(), Loopback);
    EXPECT_EQ(Recording.Client.RemotePort(), Server.Port());
}

TEST(TTcpClientConnect, ResolvesHostNameToItsIpv4Address) {
    TScriptedServer Server("", TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording("localhost", Server.Port());
    Recording.Client.Connect();
    EXPECT_TRUE(Recording.Client.Connected());
    EXPECT_TRUE(Recording.Errors.empty());
}

TEST(TTcpClientConnect, RefusedPortLeavesClientUnconnectedAndReportsRefusal) {
    TRefusedPort Refused;
    TRecordingClient Recording(Loopback, Refused.Port());
    Recording.Client.Connect();
    EXPECT_FALSE(Recording.Client.Connected());
    EXPECT_TRUE(Recording.Reported(ECONNREFUSED));
}

TEST(TTcpClientConnect, ClosedClientCanConnectAgain) {
    TScriptedServer Server("", TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    Recording.Client.Close();
    EXPECT_FALSE(Recording.Client.Connected());
    Recording.Client.Connect();
    EXPECT_TRUE(Recording.Client.Connected());
}

TEST(TTcpClientConnect, ServiceNameMeansTheSamePortAsItsNumber) {
    // Loopback port 80 may or may not have a listener; either way the service
    // name must behave exactly like the port number it stands for.
    TRecordingClient ByName(Loopback, "http");
    TRecordingClient ByNumber(Loopback, "80");
    ByName.Client.Connect();
    ByNumber.Client.Connect();
    EXPECT_EQ(ByName.Client.Connected(), ByNumber.Client.Connected());
    EXPECT_EQ(ByName.Errors, ByNumber.Errors);
}

struct TUnreachableCase {
    const char* Label;
    std::string Host;
    bool UseServerPort; // otherwise Port is used
    std::string Port;
};

class TTcpClientUnreachable : public testing::TestWithParam<TUnreachableCase> {};

TEST_P(TTcpClientUnreachable, LeavesClientUnconnectedAndReportsAnError) {
    TScriptedServer Server("", TAfter::KeepOpen, TRead::Skip);
    const TUnreachableCase& Case = GetParam();
    TRecordingClient Recording(Case.Host, Case.UseServerPort ? Server.Port() : Case.Port);
    Recording.Client.Connect();
    EXPECT_FALSE(Recording.Client.Connected());
    ASSERT_FALSE(Recording.Errors.empty());
    EXPECT_NE(Recording.Errors.front(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BadHostOrPort, TTcpClientUnreachable,
    testing::Values(TUnreachableCase{"InvalidDottedAddress", "999.1.1.1", true, ""},
                    TUnreachableCase{"DottedAddressOctetTooLarge", "127.0.0.256", true, ""},
                    TUnreachableCase{"DigitFirstButNotDotted", "1abc", true, ""},
                    TUnreachableCase{"UnresolvableName", "no-such-host.invalid", true, ""},
                    TUnreachableCase{"EmptyHost", "", true, ""},
                    TUnreachableCase{"UnknownServiceName", Loopback, false, "no-such-service"},
                    TUnreachableCase{"EmptyPort", Loopback, false, ""},
                    TUnreachableCase{"PortZero", Loopback, false, "0"},
                    TUnreachableCase{"PortTooLarge", Loopback, false, "65536"},
                    TUnreachableCase{"NegativePort", Loopback, false, "-1"},
                    TUnreachableCase{"PortWithTrailingText", Loopback, false, "80x"}),
    TCaseName());

// ---- Sending ----------------------------------------------------------------

TEST(TTcpClientSend, WritesTextFollowedByLineEndAndReturnsTheCount) {
    TScriptedServer Server("</html>");
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.SendLn("GET / HTTP/1.1"), 16);
    EXPECT_EQ(Recording.Client.SendLn("X: 1", "\n"), 5);
    EXPECT_EQ(Recording.Client.SendLn(""), 2);
    EXPECT_EQ(Recording.Client.SendLn(""), 2);
    EXPECT_EQ(Server.Request(), "GET / HTTP/1.1\r\nX: 1\n\r\n\r\n");
    EXPECT_TRUE(Recording.Errors.empty());
}

TEST(TTcpClientSend, LongLineArrivesWhole) {
    const std::string Line(1024 * 1024, 'a');
    TScriptedServer Server("</html>");
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.SendLn(Line), static_cast<long>(Line.size() + 2));
    Recording.Client.SendLn("");
    EXPECT_EQ(Server.Request(), Line + "\r\n\r\n");
}

TEST(TTcpClientSend, UnconnectedClientFailsToSendAndReceive) {
    TRecordingClient Recording(Loopback, "80");
    EXPECT_EQ(Recording.Client.SendLn("x"), -1);
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "");
    EXPECT_EQ(Recording.Errors, (std::vector<int>{ENOTCONN, ENOTCONN}));
}

class TTcpClientSendToGonePeer : public testing::TestWithParam<TAfter> {};

TEST_P(TTcpClientSendToGonePeer, FailsWithMinusOneInsteadOfRaisingSigpipe) {
    constexpr int MaxAttempts = 100;
    // The server goes only once it has read a request, so the connect itself
    // cannot meet the close or reset.
    TScriptedServer Server(std::vector<TServerStep>{}, GetParam(), TRead::UntilHeaderEnd);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    ASSERT_TRUE(Recording.Client.Connected());
    Recording.Client.SendLn("GET / HTTP/1.1");
    Recording.Client.SendLn("");
    // The receive ends once the server's close or reset has arrived.
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "");

    long Result = 0;
    for (int Attempt = 0; Attempt < MaxAttempts && Result >= 0; ++Attempt) {
        Result = Recording.Client.SendLn("still there?");
        if (Result >= 0)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Result, -1);
    EXPECT_TRUE(Recording.Reported(EPIPE) || Recording.Reported(ECONNRESET));
}

INSTANTIATE_TEST_SUITE_P(CloseOrReset, TTcpClientSendToGonePeer,
                         testing::Values(TAfter::Close, TAfter::Reset), [](const auto& Info) {
                             return std::string(Info.param == TAfter::Close ? "Closed" : "Reset");
                         });

// ---- Receiving up to a delimiter --------------------------------------------

class TTcpClientSplitDelimiter : public testing::TestWithParam<std::size_t> {};

TEST_P(TTcpClientSplitDelimiter, IsFoundAndLeavesFollowingBytesOnTheConnection) {
    const std::string Whole = Delimiter;
    const std::size_t Split = GetParam();
    TScriptedServer Server(
        std::vector<TServerStep>{{"head" + Whole.substr(0, Split), 0ms},
                                 {Whole.substr(Split) + "tail" + Whole, TTestLimits::StepPause}},
        TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "head");
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "tail");
    EXPECT_TRUE(Recording.Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, TTcpClientSplitDelimiter,
                         testing::Range<std::size_t>(0, 8));

TEST(TTcpClientReceive, MatchesTheDelimiterCaseSensitively) {
    TScriptedServer Server("a</HTML>b</html>c</html>", TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "a</HTML>b");
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "c");
}

TEST(TTcpClientReceive, KeepsNulBytesAsData) {
    const std::string Reply("a\0b\0", 4);
    TScriptedServer Server(Reply + Delimiter, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), Reply);
}

TEST(TTcpClientReceive, ReadsReplyLongerThanOneReadChunk) {
    const std::string Reply(TNetLimits::ReadChunkBytes * 2 + 17, 'x');
    TScriptedServer Server(Reply + Delimiter + "after" + Delimiter, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), Reply);
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "after");
}

struct TEndCase {
    const char* Label;
    TAfter After;
    std::string Sent;
};

class TTcpClientEndBeforeDelimiter : public testing::TestWithParam<TEndCase> {};

TEST_P(TTcpClientEndBeforeDelimiter, ReturnsTheTextReceivedSoFar) {
    const TEndCase& Case = GetParam();
    TScriptedServer Server(Case.Sent, Case.After, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::ShortIdle());
    Recording.Client.Connect();
    const auto Start = Clock::now();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), Case.Sent);
    EXPECT_LT(Clock::now() - Start, TTestLimits::HangBound);
}

INSTANTIATE_TEST_SUITE_P(
    CloseOrSilence, TTcpClientEndBeforeDelimiter,
    testing::Values(TEndCase{"PeerClosesAfterText", TAfter::Close, "partial</htm"},
                    TEndCase{"PeerClosesAtOnce", TAfter::Close, ""},
                    TEndCase{"PeerFallsSilent", TAfter::KeepOpen, "partial</htm"}),
    TCaseName());

TEST(TTcpClientReceive, IdleTimeoutIsReportedAsTimedOut) {
    TScriptedServer Server("partial", TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::ShortIdle());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "partial");
    EXPECT_TRUE(Recording.Reported(ETIMEDOUT));
}

TEST(TTcpClientReceive, OverallTimeoutEndsAReplyThatDripsIn) {
    constexpr int Drips = 40;
    std::vector<TServerStep> Script{{"a", 0ms}};
    for (int Drip = 0; Drip < Drips; ++Drip)
        Script.push_back({"b", TTestLimits::StepPause});
    TScriptedServer Server(Script, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::ShortOverall());
    Recording.Client.Connect();

    const std::string Received = Recording.Client.ReceiveLn(Delimiter);
    ASSERT_FALSE(Received.empty());
    EXPECT_EQ(Received.front(), 'a');
    EXPECT_LT(Received.size(), static_cast<std::size_t>(Drips + 1));
    EXPECT_TRUE(Recording.Reported(ETIMEDOUT));
}

TEST(TTcpClientReceive, ReplyEndsAtTheSizeCap) {
    constexpr std::size_t Cap = TTestLimits::SmallReplyCap;
    TScriptedServer Server(std::string(3 * Cap, 'x') + Delimiter, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::SmallCap());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), std::string(Cap, 'x'));
}
