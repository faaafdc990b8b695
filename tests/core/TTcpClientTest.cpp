#include "core/net/TTcpClient.h"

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
using namespace std::string_literals;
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

// One server reply and the receives that read it, in turn, with what each returns.
struct TReceiveStep {
    std::string Expected;
    TReplyFraming Framing = TReplyFraming::Http;
};

struct TReceiveCase {
    const char* Label;
    std::string Sent;
    std::vector<TReceiveStep> Reads;
};

// The production limits: a receive that waited for more than the reply would
// hold the test for the idle limit and report ETIMEDOUT.
class TTcpClientReceiveSequence : public testing::TestWithParam<TReceiveCase> {};

TEST_P(TTcpClientReceiveSequence, EachReceiveEndsWhereItsReplyEnds) {
    const TReceiveCase& Case = GetParam();
    TScriptedServer Server(Case.Sent, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    ASSERT_TRUE(Recording.Client.Connected());
    for (std::size_t Read = 0; Read < Case.Reads.size(); ++Read)
        EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter, Case.Reads[Read].Framing),
                  Case.Reads[Read].Expected)
            << "receive " << Read;
    EXPECT_TRUE(Recording.Errors.empty()) << testing::PrintToString(Recording.Errors);
}

const std::string LongRun(TNetLimits::ReadChunkBytes * 2 + 17, 'x');
const std::string NotFound = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n";
const std::string OkChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
constexpr TReplyFraming Raw = TReplyFraming::Raw;

INSTANTIATE_TEST_SUITE_P(
    RawReplies, TTcpClientReceiveSequence,
    testing::Values(TReceiveCase{"DelimiterIsCaseSensitive",
                                 "a</HTML>b</html>c</html>",
                                 {{"a</HTML>b"}, {"c"}}},
                    TReceiveCase{"NulBytesAreData", "a\0b\0</html>"s, {{"a\0b\0"s}}},
                    TReceiveCase{"ReplyLongerThanOneReadChunk",
                                 LongRun + "</html>after</html>",
                                 {{LongRun}, {"after"}}},
                    TReceiveCase{"NotAStatusLine",
                                 "HTTP 200 OK\r\nContent-Length: 2\r\n\r\nabc</html>d</html>",
                                 {{"HTTP 200 OK\r\nContent-Length: 2\r\n\r\nabc"}, {"d"}}},
                    TReceiveCase{"LowerCaseProtocolName",
                                 "http/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab</html>",
                                 {{"http/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab"}}},
                    TReceiveCase{"RawReadOfAnHttpReply",
                                 OkChunked + "3\r\nab<\r\n0\r\n\r\n</html>",
                                 {{OkChunked + "3\r\nab<\r\n0\r\n\r\n", Raw}}}),
    TCaseName());

INSTANTIATE_TEST_SUITE_P(
    FramedReplies, TTcpClientReceiveSequence,
    testing::Values(
        TReceiveCase{"ContentLengthWithoutDelimiter",
                     NotFound + "Content-Length: 13\r\n\r\n<p>No player.later</html>",
                     {{NotFound + "Content-Length: 13\r\n\r\n<p>No player."}, {"later", Raw}}},
        TReceiveCase{"ContentLengthEndingInUpperCaseDelimiter",
                     NotFound + "Content-Length: 10\r\n\r\n<p></HTML>later</html>",
                     {{NotFound + "Content-Length: 10\r\n\r\n<p></HTML>"}, {"later", Raw}}},
        TReceiveCase{"ContentLengthWithDelimiterInBody",
                     NotFound + "Content-Length: 12\r\n\r\nab</html>cdelater</html>",
                     {{NotFound + "Content-Length: 12\r\n\r\nab"}, {"cdelater", Raw}}},
        TReceiveCase{"EmptyBodyOfLengthZero",
                     "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nlater</html>",
                     {{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, {"later", Raw}}},
        TReceiveCase{
            "RepeatedEqualContentLengths",
            "HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\ncontent-length:3\r\n\r\nabclater</html>",
            {{"HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\ncontent-length:3\r\n\r\nabc"},
             {"later", Raw}}},
        TReceiveCase{"ConflictingContentLengthsRunToTheDelimiter",
                     "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: "
                     "4\r\n\r\nabcdef</html>later</html>",
                     {{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcdef"},
                      {"later", Raw}}},
        TReceiveCase{"NoContentEndsWithTheHeaders",
                     "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nlater</html>",
                     {{"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"}, {"later", Raw}}},
        TReceiveCase{
            "InterimReplyThenTheFinalOne",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
            "2\r\n\r\nablater</html>",
            {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab"},
             {"later", Raw}}},
        TReceiveCase{"BareLineFeeds",
                     "HTTP/1.1 200 OK\nContent-Length: 3\n\nabclater</html>",
                     {{"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc"}, {"later", Raw}}},
        TReceiveCase{"ChunkedWithExtensionsAndTrailers",
                     OkChunked + "5;name=value\r\nhello\r\n6 ; q=\"a;b\" ;x\r\n world\r\n"
                                 "0;last\r\nExpires: never\r\nX-Sum: 1\r\n\r\nlater</html>",
                     {{OkChunked + "hello world"}, {"later", Raw}}},
        TReceiveCase{"ChunkedUpperCaseHexAndLeadingZeros",
                     OkChunked + "00A\r\n0123456789\r\n000\r\n\r\nlater</html>",
                     {{OkChunked + "0123456789"}, {"later", Raw}}},
        TReceiveCase{"ChunkedWithBareLineFeeds",
                     OkChunked + "3\nabc\n0\n\nlater</html>",
                     {{OkChunked + "abc"}, {"later", Raw}}},
        TReceiveCase{"ChunkedDelimiterAcrossChunks",
                     OkChunked + "5\r\nab</h\r\n6\r\ntml>cd\r\n0\r\n\r\n</html>",
                     {{OkChunked + "ab"}, {"cd\r\n0\r\n\r\n", Raw}}},
        TReceiveCase{"ChunkedLastOfSeveralCodings",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nTransfer-Encoding:\r\n "
                     "Chunked\r\nContent-Length: 1\r\n\r\n2\r\nab\r\n0\r\n\r\nlater</html>",
                     {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nTransfer-Encoding:\r\n "
                       "Chunked\r\nContent-Length: 1\r\n\r\nab"},
                      {"later", Raw}}},
        TReceiveCase{"OtherCodingLastRunsToTheDelimiter",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, "
                     "identity\r\n\r\n2\r\nab</html>later</html>",
                     {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, identity\r\n\r\n2\r\nab"},
                      {"later", Raw}}},
        TReceiveCase{
            "DelimiterInTheHeadersDoesNotEnd",
            "HTTP/1.1 200 OK\r\nX-Note: </html>\r\nContent-Length: 2\r\n\r\nablater</html>",
            {{"HTTP/1.1 200 OK\r\nX-Note: </html>\r\nContent-Length: 2\r\n\r\nab"},
             {"later", Raw}}}),
    TCaseName());

// A chunk-size line that breaks the framing ends the reply with what was
// decoded before it; the bytes from the one that broke it on stay unread.
INSTANTIATE_TEST_SUITE_P(
    MalformedChunks, TTcpClientReceiveSequence,
    testing::Values(TReceiveCase{"NotHexadecimal",
                                 OkChunked + "3\r\nabc\r\nzz\r\nlater</html>",
                                 {{OkChunked + "abc"}, {"zz\r\nlater", Raw}}},
                    TReceiveCase{"EmptySizeLine",
                                 OkChunked + "3\r\nabc\r\n\r\nlater</html>",
                                 {{OkChunked + "abc"}, {"\r\nlater", Raw}}},
                    TReceiveCase{"NegativeSize",
                                 OkChunked + "3\r\nabc\r\n-3\r\nlater</html>",
                                 {{OkChunked + "abc"}, {"-3\r\nlater", Raw}}},
                    TReceiveCase{"HexadecimalPrefix",
                                 OkChunked + "0x3\r\nabc\r\nlater</html>",
                                 {{OkChunked}, {"x3\r\nabc\r\nlater", Raw}}},
                    TReceiveCase{"DigitAfterBlank",
                                 OkChunked + "1 2\r\nlater</html>",
                                 {{OkChunked}, {"2\r\nlater", Raw}}},
                    TReceiveCase{"CarriageReturnWithoutLineFeed",
                                 OkChunked + "3\rabc\r\nlater</html>",
                                 {{OkChunked}, {"abc\r\nlater", Raw}}},
                    TReceiveCase{"SizeBeyondSixtyFourBits",
                                 OkChunked + "2\r\nab\r\n10000000000000000\r\nlater</html>",
                                 {{OkChunked + "ab"}, {"0\r\nlater", Raw}}},
                    TReceiveCase{"DataLongerThanItsSize",
                                 OkChunked + "3\r\nabcd\r\n0\r\n\r\nlater</html>",
                                 {{OkChunked + "abc"}, {"d\r\n0\r\n\r\nlater", Raw}}}),
    TCaseName());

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

// Framing that would go on reading: the cap still bounds the bytes taken off
// the connection, and the reply is what was decoded from them.
struct TCappedCase {
    const char* Label;
    std::string Head;
    char Filler;
    // The text of the capped reply, given the bytes sent.
    std::string (*Expected)(const std::string& Sent);
};

class TTcpClientFramedCap : public testing::TestWithParam<TCappedCase> {};

TEST_P(TTcpClientFramedCap, TakesExactlyTheCapAndReturnsWhatItDecoded) {
    constexpr std::size_t Cap = TTestLimits::SmallReplyCap;
    const TCappedCase& Case = GetParam();
    const std::string Sent = Case.Head + std::string(3 * Cap, Case.Filler);
    TScriptedServer Server(Sent, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::SmallCap());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), Case.Expected(Sent));
    // The next Cap bytes follow right after those the capped reply took.
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter, TReplyFraming::Raw), Sent.substr(Cap, Cap));
    EXPECT_TRUE(Recording.Errors.empty()) << testing::PrintToString(Recording.Errors);
}

std::string FirstCapBytes(const std::string& Sent) {
    return Sent.substr(0, TTestLimits::SmallReplyCap);
}

INSTANTIATE_TEST_SUITE_P(
    EndlessFraming, TTcpClientFramedCap,
    testing::Values(
        TCappedCase{"ChunkLargerThanTheCap", OkChunked + "ffffff\r\n", 'x',
                    [](const std::string& Sent) {
                        return OkChunked + FirstCapBytes(Sent).substr(OkChunked.size() + 8);
                    }},
        TCappedCase{"EndlessChunkExtension", OkChunked + "1;", 'e',
                    [](const std::string&) { return OkChunked; }},
        TCappedCase{"EndlessTrailerField", OkChunked + "2\r\nab\r\n0\r\nX-Pad: ", 't',
                    [](const std::string&) { return OkChunked + "ab"; }},
        TCappedCase{"EndlessHeaderLine", "HTTP/1.1 200 OK\r\nX-Pad: ", 'h', FirstCapBytes},
        TCappedCase{"ContentLengthBeyondTheCap",
                    "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n", 'b', FirstCapBytes}),
    TCaseName());
