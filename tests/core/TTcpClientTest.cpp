#include "core/net/TTcpClient.h"

#include "support/TCaseName.h"
#include "support/TRefusedPort.h"
#include "support/TScriptedServer.h"
#include "support/TStalledListener.h"
#include "support/TTestLimits.h"
#include "support/TWaitRecorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using TAfter = TScriptedServer::TAfterScript;
using TRead = TScriptedServer::TRequestRead;

namespace {

constexpr const char* Loopback = "127.0.0.1";
// Ends a raw reply and is left out of the returned text. It is matched by exact case: "</HTML>" is
// ordinary text.
constexpr const char* Delimiter = "</html>";

// A client aimed at Host:Port that records every error code it reports.
struct TRecordingClient {
    // With the default argument the client works under its standard limits; tests that wait for a
    // timeout or reach the cap pass smaller ones.
    explicit TRecordingClient(const std::string& Host, const std::string& Port,
                              TNetLimits Limits = {})
        : Client(Limits) {
        Client.SetRemoteHost(Host);
        Client.SetRemotePort(Port);
        // The handler holds the address of this object, so a copied or moved recorder would go on
        // writing to the list of the old one. The tests construct it in place and leave it there.
        Client.OnError = [this](TTcpClient&, int Code) { Errors.push_back(Code); };
    }
    // Looks through the whole list, because a failing call may report further codes before or
    // after the expected one.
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
    // Checked straight after the call: Connect returns only when the outcome is known, so no
    // waiting is needed.
    EXPECT_TRUE(Recording.Client.Connected());
    EXPECT_TRUE(Recording.Errors.empty());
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
    // Close must leave the object ready for use, with host and port kept, as the second Connect
    // sets neither.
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
    // Comparing the complete lists covers both situations: without a listener the two clients must
    // report the same codes, and with one neither may differ from the other.
    EXPECT_EQ(ByName.Errors, ByNumber.Errors);
}

struct TUnreachableCase {
    const char* Label;
    std::string Host;
    // The server's port is known only while the test runs, so a table row cannot hold it and asks
    // for it with this flag.
    bool UseServerPort; // otherwise Port is used
    std::string Port;
};

class TTcpClientUnreachable : public testing::TestWithParam<TUnreachableCase> {};

TEST_P(TTcpClientUnreachable, LeavesClientUnconnectedAndReportsAnError) {
    TScriptedServer Server("", TAfter::KeepOpen, TRead::Skip);
    const TUnreachableCase& Case = GetParam();
    // A bad host is paired with a port that really listens, so the failure can only come from the
    // host.
    TRecordingClient Recording(Case.Host, Case.UseServerPort ? Server.Port() : Case.Port);
    Recording.Client.Connect();
    EXPECT_FALSE(Recording.Client.Connected());
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(Recording.Errors.empty());
    EXPECT_NE(Recording.Errors.front(), 0);
}

// The first five rows have a bad host, the other six a bad port. The numbers are chosen to catch
// careless conversion: cut to 16 bits, 65536 would become 0 and -1 would become 65535, and a
// parser that stops at the first non-digit would read "80x" as 80. The domain "invalid" is
// reserved, so a name in it has no address.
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

// Lines held back for the next one count as written and arrive with it, in order.
TEST(TTcpClientSend, WritesTextFollowedByLineEndAndReturnsTheCount) {
    using TPush = TTcpClient::TPush;
    TScriptedServer Server("</html>");
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    // The count includes the line end: 14 characters and "\r\n" make 16. It is returned although
    // the line may still be held back.
    EXPECT_EQ(Recording.Client.SendLn("GET / HTTP/1.1", "\r\n", TPush::WithNextLine), 16);
    // Ends in a bare "\n", which shows that the given line end is sent unchanged: 4 characters and
    // 1 make 5.
    EXPECT_EQ(Recording.Client.SendLn("X: 1", "\n", TPush::WithNextLine), 5);
    EXPECT_EQ(Recording.Client.SendLn(""), 2);
    // After the bare "\n" one empty line does not yet complete "\r\n\r\n"; this second one does,
    // and with it the header is at its end.
    EXPECT_EQ(Recording.Client.SendLn(""), 2);
    EXPECT_EQ(Server.Request(), "GET / HTTP/1.1\r\nX: 1\n\r\n\r\n");
    EXPECT_TRUE(Recording.Errors.empty());
}

TEST(TTcpClientSend, LongLineArrivesWhole) {
    // One mebibyte is more than a socket need accept in a single write, so the client has to carry
    // on after a partial one. The count must still cover everything: 1,048,576 characters and 2
    // for the line end.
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
    // One report for each failed call, and no connection attempt in between, so it does not matter
    // whether anything listens on port 80.
    EXPECT_EQ(Recording.Errors, (std::vector<int>{ENOTCONN, ENOTCONN}));
}

class TTcpClientSendToGonePeer : public testing::TestWithParam<TAfter> {};

// Writing to a connection whose peer has gone raises SIGPIPE by default, and that would end the
// whole test program, not just fail this test.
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
    // The first write after the peer has gone can still succeed, because the system accepts the
    // bytes before it learns that nobody takes them. The loop therefore sends until a write fails,
    // and the attempt limit keeps it from running on if none does.
    for (int Attempt = 0; Attempt < MaxAttempts && Result >= 0; ++Attempt) {
        Result = Recording.Client.SendLn("still there?");
        if (Result >= 0)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Result, -1);
    // Which of the two codes arrives depends on how the connection ended and on when the system
    // noticed.
    EXPECT_TRUE(Recording.Reported(EPIPE) || Recording.Reported(ECONNRESET));
}

INSTANTIATE_TEST_SUITE_P(CloseOrReset, TTcpClientSendToGonePeer,
                         testing::Values(TAfter::Close, TAfter::Reset), [](const auto& Info) {
                             // Names the two tests after the way the server leaves, instead of by
                             // index.
                             return std::string(Info.param == TAfter::Close ? "Closed" : "Reset");
                         });

// ---- Receiving: peek and discard ----------------------------------------------
//
// What a reply decodes to, and where it ends, is the decoder's; these cases are
// about the connection: a receive takes off it exactly the bytes of its reply,
// however they arrive, so the next receive starts right after them.

class TTcpClientSplitDelimiter : public testing::TestWithParam<std::size_t> {};

TEST_P(TTcpClientSplitDelimiter, IsFoundAcrossTwoWritesAndLeavesFollowingBytesOnTheConnection) {
    const std::string Whole = Delimiter;
    const std::size_t Split = GetParam();
    // With a split of 1 the first write is "head<" and the second, after a pause,
    // "/html>tail</html>". The client must not hand out the "<" as text, since it may be the start
    // of the delimiter.
    TScriptedServer Server(
        std::vector<TServerStep>{{"head" + Whole.substr(0, Split), 0ms},
                                 {Whole.substr(Split) + "tail" + Whole, TTestLimits::StepPause}},
        TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "head");
    // The tail arrived together with the end of the first delimiter, so it is found here only if
    // the first receive left it on the connection.
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), "tail");
    EXPECT_TRUE(Recording.Errors.empty());
}

// Before, just inside and at the last byte of the delimiter.
INSTANTIATE_TEST_SUITE_P(Positions, TTcpClientSplitDelimiter, testing::Values(0, 1, 6));

// One server reply and the receives that read it, in turn, with what each returns.
struct TReceiveStep {
    std::string Expected;
    // Text that does not begin like an HTTP reply is still read up to the delimiter under this
    // setting, as the plain rows of the table show.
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
    // All receives use the same connection, so a reply that takes one byte too many or too few
    // also spoils the next expectation.
    for (std::size_t Read = 0; Read < Case.Reads.size(); ++Read)
        EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter, Case.Reads[Read].Framing),
                  Case.Reads[Read].Expected)
            << "receive " << Read;
    EXPECT_TRUE(Recording.Errors.empty()) << testing::PrintToString(Recording.Errors);
}

// Longer than two read chunks, with 17 bytes over, so the delimiter lies inside the third chunk
// and not on a boundary.
const std::string LongRun(TNetLimits::ReadChunkBytes * 2 + 17, 'x');
// Ends after a header line without the closing empty line, so that a row can add its own
// Content-Length.
const std::string NotFound = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n";
const std::string OkChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// Reads up to the delimiter without decoding anything, which makes visible what the receive before
// it left behind.
constexpr TReplyFraming Raw = TReplyFraming::Raw;

// In the Content-Length row "<p>No player." is exactly 13 bytes, so "later" belongs to the next
// receive. The last-chunk row drops the extension ";x" and the trailer field and returns the
// header with "hello". In the row with a delimiter in a chunk, the chunks "ab</h" and "tml>cd"
// join to "ab</html>cd": the delimiter is found only after decoding, and the reading stops behind
// its last character, within the second chunk. "zz" is no hexadecimal size, so that reply ends
// before it.
INSTANTIATE_TEST_SUITE_P(
    Replies, TTcpClientReceiveSequence,
    testing::Values(
        TReceiveCase{"RawRepliesBackToBack", "a</HTML>b</html>c</html>", {{"a</HTML>b"}, {"c"}}},
        TReceiveCase{
            "ReplyLongerThanOneReadChunk", LongRun + "</html>after</html>", {{LongRun}, {"after"}}},
        TReceiveCase{"RawFramingReadsAnHttpReplyRaw",
                     OkChunked + "3\r\nab<\r\n0\r\n\r\n</html>",
                     {{OkChunked + "3\r\nab<\r\n0\r\n\r\n", Raw}}},
        TReceiveCase{"ContentLengthEndsTheReply",
                     NotFound + "Content-Length: 13\r\n\r\n<p>No player.later</html>",
                     {{NotFound + "Content-Length: 13\r\n\r\n<p>No player."}, {"later", Raw}}},
        TReceiveCase{"LastChunkEndsTheReply",
                     OkChunked + "5;x\r\nhello\r\n0\r\nX-Sum: 1\r\n\r\nlater</html>",
                     {{OkChunked + "hello"}, {"later", Raw}}},
        TReceiveCase{"DelimiterInAChunkEndsTheReply",
                     OkChunked + "5\r\nab</h\r\n6\r\ntml>cd\r\n0\r\n\r\n</html>",
                     {{OkChunked + "ab"}, {"cd\r\n0\r\n\r\n", Raw}}},
        // The bytes from the one that broke the framing on stay unread.
        TReceiveCase{"MalformedChunkEndsTheReply",
                     OkChunked + "3\r\nabc\r\nzz\r\nlater</html>",
                     {{OkChunked + "abc"}, {"zz\r\nlater", Raw}}}),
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
    // The short idle limit lets the row with the silent peer finish quickly.
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::ShortIdle());
    Recording.Client.Connect();
    const auto Start = Clock::now();
    // The "</htm" at the end could have become the delimiter; when nothing more comes, it has to
    // be returned as text.
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), Case.Sent);
    // A generous bound that fails a receive which ends far too late.
    EXPECT_LT(Clock::now() - Start, TTestLimits::HangBound);
    // Only a peer that falls silent makes the receive time out.
    EXPECT_EQ(Recording.Reported(ETIMEDOUT), Case.After == TAfter::KeepOpen)
        << testing::PrintToString(Recording.Errors);
}

INSTANTIATE_TEST_SUITE_P(
    CloseOrSilence, TTcpClientEndBeforeDelimiter,
    testing::Values(TEndCase{"PeerClosesAfterText", TAfter::Close, "partial</htm"},
                    TEndCase{"PeerClosesAtOnce", TAfter::Close, ""},
                    TEndCase{"PeerFallsSilentAtTheIdleLimit", TAfter::KeepOpen, "partial</htm"}),
    TCaseName());

TEST(TTcpClientReceive, OverallTimeoutEndsAReplyThatDripsIn) {
    constexpr int Drips = 40;
    std::vector<TServerStep> Script{{"a", 0ms}};
    // The bytes keep trickling in, so the peer never falls silent for long and the limit on the
    // whole receive has to end it.
    for (int Drip = 0; Drip < Drips; ++Drip)
        Script.push_back({"b", TTestLimits::StepPause});
    TScriptedServer Server(Script, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::ShortOverall());
    Recording.Client.Connect();

    const std::string Received = Recording.Client.ReceiveLn(Delimiter);
    ASSERT_FALSE(Received.empty());
    EXPECT_EQ(Received.front(), 'a');
    // The script would send 41 bytes in all; fewer than that shows that the receive gave up before
    // the script was through.
    EXPECT_LT(Received.size(), static_cast<std::size_t>(Drips + 1));
    EXPECT_TRUE(Recording.Reported(ETIMEDOUT));
}

// A reply that would go on, raw or by its framing: the cap bounds the bytes
// taken off the connection, and the reply is what was decoded from them.
struct TCappedCase {
    const char* Label;
    std::string Head;
    char Filler;
    // The text of the capped reply, given the bytes sent.
    std::string (*Expected)(const std::string& Sent);
};

class TTcpClientCap : public testing::TestWithParam<TCappedCase> {};

TEST_P(TTcpClientCap, TakesExactlyTheCapAndReturnsWhatItDecoded) {
    constexpr std::size_t Cap = TTestLimits::SmallReplyCap;
    const TCappedCase& Case = GetParam();
    // Three caps of filler supply both receives below in full, so neither has to wait for bytes
    // that do not come.
    const std::string Sent = Case.Head + std::string(3 * Cap, Case.Filler);
    TScriptedServer Server(Sent, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::SmallCap());
    Recording.Client.Connect();
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter), Case.Expected(Sent));
    // The next Cap bytes follow right after those the capped reply took.
    EXPECT_EQ(Recording.Client.ReceiveLn(Delimiter, TReplyFraming::Raw), Sent.substr(Cap, Cap));
    // Reaching the cap counts as a normal end of the reply, not as an error.
    EXPECT_TRUE(Recording.Errors.empty()) << testing::PrintToString(Recording.Errors);
}

// For replies in which nothing is decoded away, so the text returned equals the bytes taken.
std::string FirstCapBytes(const std::string& Sent) {
    return Sent.substr(0, TTestLimits::SmallReplyCap);
}

// The cap counts bytes from the connection, not decoded text. An endless chunk extension or
// trailer field uses it up without adding to the reply, which stays at the header, or at the
// header and "ab". A Content-Length of 1,000,000,000 does not raise the cap either.
INSTANTIATE_TEST_SUITE_P(
    EndlessReplies, TTcpClientCap,
    testing::Values(
        TCappedCase{"RawReplyWithoutDelimiter", "", 'x', FirstCapBytes},
        TCappedCase{"ChunkLargerThanTheCap", OkChunked + "ffffff\r\n", 'x',
                    [](const std::string& Sent) {
                        // Steps over the 47 bytes of the header and the 8 of "ffffff\r\n", leaving
                        // the chunk data that fitted under the cap. The cap must be at least 55,
                        // or substr throws.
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

// ---- The wait hook ------------------------------------------------------------

namespace {

// A peer that accepts one connection, takes nothing from it for Pause, then
// reads it to its end: a client's send fills the socket buffers and waits.
class TLateReader {
public:
    explicit TLateReader(std::chrono::milliseconds Pause)
        : FThread([this, Pause] { ReadAfter(Pause); }) {}
    ~TLateReader() { Join(); }
    TLateReader(const TLateReader&) = delete;
    TLateReader& operator=(const TLateReader&) = delete;

    std::string Port() const { return FListen.PortText(); }
    // The bytes read once the client has closed.
    const std::string& Received() {
        Join();
        return FReceived;
    }

private:
    void ReadAfter(std::chrono::milliseconds Pause) {
        const int Connection = FListen.Accept(TTestLimits::HangBound);
        if (Connection < 0)
            return;
        std::this_thread::sleep_for(Pause);
        char Buffer[64 * 1024];
        ssize_t Read;
        while ((Read = ::recv(Connection, Buffer, sizeof Buffer, 0)) > 0)
            FReceived.append(Buffer, static_cast<std::size_t>(Read));
        ::close(Connection);
    }
    void Join() {
        if (FThread.joinable())
            FThread.join();
    }

    TLoopbackSocket FListen{1};
    std::string FReceived;
    std::thread FThread;
};

// Far more than the socket buffers of both ends of a loopback connection hold
// while its reader has read nothing (their sizes grow as the reader reads).
constexpr std::size_t BufferFillingBytes = std::size_t{16} * 1024 * 1024;
constexpr std::chrono::milliseconds ReaderPause = 4 * TTestLimits::StepPause;

// What a client's calls came to, for comparing runs with and without a hook.
std::string Outcome(const TRecordingClient& Recording, const std::string& Result) {
    return "connected " + std::to_string(Recording.Client.Connected()) + ", errors " +
           testing::PrintToString(Recording.Errors) + ", " + Result;
}

TNetLimits ConnectLimits(std::chrono::milliseconds Timeout) {
    TNetLimits Limits;
    Limits.ConnectTimeout = Timeout;
    return Limits;
}

// Runs Blocking, the call under test, with Recorder's hook handed to Client
// and the call's span marked on Recorder; without a recorder, with no hook.
void RunHooked(TWaitRecorder* Recorder, TTcpClient& Client, const std::function<void()>& Blocking) {
    if (!Recorder) {
        Blocking();
        return;
    }
    Client.OnWait = Recorder->Hook();
    Recorder->Span(Blocking);
}

std::string StalledConnect(TWaitRecorder* Recorder) {
    TStalledListener Stalled;
    TRecordingClient Recording(Loopback, Stalled.Port(),
                               ConnectLimits(2 * TTestLimits::ShortTimeout));
    RunHooked(Recorder, Recording.Client, [&] { Recording.Client.Connect(); });
    return Outcome(Recording, "");
}

// Connects to a server playing Script and receives one reply.
std::string Receive(const std::vector<TServerStep>& Script, TNetLimits Limits,
                    TWaitRecorder* Recorder) {
    TScriptedServer Server(Script, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), Limits);
    Recording.Client.Connect();
    std::string Reply;
    RunHooked(Recorder, Recording.Client, [&] { Reply = Recording.Client.ReceiveLn(Delimiter); });
    return Outcome(Recording, Reply);
}

std::string ReplyInPausedSteps(TWaitRecorder* Recorder) {
    return Receive({{"<p>one", 0ms},
                    {" two", TTestLimits::StepPause},
                    {" three</html>tail", TTestLimits::StepPause}},
                   {}, Recorder);
}

// Each pause far shorter than the hook's interval: only a schedule kept over
// the whole receive, not over each wait for bytes, calls the hook.
std::string ReplyDrippingFast(TWaitRecorder* Recorder) {
    return Receive({TServerStep::Drip("0123456789abcdefghijklmnopqrstuv</html>", 2ms)}, {},
                   Recorder);
}

std::string ReplyFallingSilent(TWaitRecorder* Recorder) {
    return Receive({{"partial</htm", 0ms}}, TTestLimits::ShortIdle(), Recorder);
}

// A drip that never ends: how much of it arrives depends on the timing, so
// the outcome tells only whether some did.
std::string ReplyDrippingPastTheOverallLimit(TWaitRecorder* Recorder) {
    TScriptedServer Server({TServerStep::Drip("x", 5ms)}, TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Recording(Loopback, Server.Port(), TTestLimits::ShortOverall());
    Recording.Client.Connect();
    std::string Reply;
    RunHooked(Recorder, Recording.Client, [&] { Reply = Recording.Client.ReceiveLn(Delimiter); });
    return Outcome(Recording, Reply.empty() ? "nothing received" : "some received");
}

std::string SendIntoFullBuffer(TWaitRecorder* Recorder) {
    TLateReader Reader(ReaderPause);
    TRecordingClient Recording(Loopback, Reader.Port());
    Recording.Client.Connect();
    const std::string Line(BufferFillingBytes, 'q');
    long Sent = 0;
    RunHooked(Recorder, Recording.Client, [&] { Sent = Recording.Client.SendLn(Line); });
    Recording.Client.Close();
    return Outcome(Recording, "sent " + std::to_string(Sent) + ", arrived whole " +
                                  std::to_string(Reader.Received() == Line + "\r\n"));
}

struct TWaitCase {
    const char* Label;
    // Runs one kind of blocking call against a server of its own, with the
    // recorder's hook if there is one, and tells what came of it.
    std::string (*Run)(TWaitRecorder* Recorder);
};

class TTcpClientWaitHook : public testing::TestWithParam<TWaitCase> {};

} // namespace

TEST_P(TTcpClientWaitHook, IsCalledThroughoutTheWaitAndChangesNoResult) {
    const std::string Unhooked = GetParam().Run(nullptr);
    TWaitRecorder Recorder;
    const std::string Hooked = GetParam().Run(&Recorder);
    const auto Gap = Recorder.LongestGap();
    std::cout << "[hook] " << Recorder.Calls() << " calls, longest gap " << Gap.count() << " ms"
              << std::endl;

    EXPECT_EQ(Hooked, Unhooked);
    EXPECT_GE(Recorder.Calls(), 2u);
    EXPECT_LE(Gap, TTestLimits::HookGapBound);
    EXPECT_TRUE(Recorder.OnOwnThreadOnly());
    EXPECT_EQ(Recorder.DeepestNesting(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, TTcpClientWaitHook,
    testing::Values(TWaitCase{"ConnectThatStalls", StalledConnect},
                    TWaitCase{"ReplyInPausedSteps", ReplyInPausedSteps},
                    TWaitCase{"ReplyDrippingFasterThanTheInterval", ReplyDrippingFast},
                    TWaitCase{"SendIntoAFullSocketBuffer", SendIntoFullBuffer}),
    TCaseName());

namespace {

struct TTimeoutCase {
    const char* Label;
    std::chrono::milliseconds Limit;
    // Runs the call that the limit ends, as TWaitCase::Run does.
    std::string (*Run)(TWaitRecorder* Recorder);
};

class TTcpClientSlowWaitHook : public testing::TestWithParam<TTimeoutCase> {};

} // namespace

// The limits count the hook's time: a slow hook neither shortens nor stretches them.
TEST_P(TTcpClientSlowWaitHook, LeavesTheTimeOutWhereItWas) {
    const TTimeoutCase& Case = GetParam();
    const std::string Unhooked = Case.Run(nullptr);
    TWaitRecorder Recorder(TTestLimits::SlowHookRun);
    const std::string Hooked = Case.Run(&Recorder);

    EXPECT_EQ(Hooked, Unhooked);
    EXPECT_NE(Hooked.find(std::to_string(ETIMEDOUT)), std::string::npos) << Hooked;
    EXPECT_GE(Recorder.Calls(), 2u);
    EXPECT_GE(Recorder.Spanned(), Case.Limit);
    EXPECT_LT(Recorder.Spanned(), Case.Limit + TTestLimits::TimeoutOverrun);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TTcpClientSlowWaitHook,
    testing::Values(TTimeoutCase{"Connect", 2 * TTestLimits::ShortTimeout, StalledConnect},
                    TTimeoutCase{"Idle", TTestLimits::ShortTimeout, ReplyFallingSilent},
                    TTimeoutCase{"Overall", TTestLimits::ShortOverall().OverallTimeout,
                                 ReplyDrippingPastTheOverallLimit}),
    TCaseName());

TEST(TTcpClientWaitHookNesting, WaitBroughtAboutByTheHookCallsNoHook) {
    TWaitRecorder Recorder;
    // A receive whose idle limit is half the outer connect's limit, on a
    // client of its own with the same hook.
    TScriptedServer Server("partial</htm", TAfter::KeepOpen, TRead::Skip);
    TRecordingClient Nested(Loopback, Server.Port(), TTestLimits::ShortIdle());
    Nested.Client.OnWait = Recorder.Hook();
    std::string NestedReply;
    Recorder.Nested = [&] {
        Nested.Client.Connect();
        NestedReply = Nested.Client.ReceiveLn(Delimiter);
    };
    const std::string Outer = StalledConnect(&Recorder);

    EXPECT_EQ(Recorder.DeepestNesting(), 1);
    // The nested receive waited out its limit, and the outer connect went on calling.
    EXPECT_EQ(NestedReply, "partial</htm");
    EXPECT_TRUE(Nested.Reported(ETIMEDOUT));
    EXPECT_NE(Outer.find(std::to_string(ETIMEDOUT)), std::string::npos) << Outer;
    EXPECT_GE(Recorder.Calls(), 2u);
}

TEST(TTcpClientWaitHookThrows, ConnectPassesTheExceptionOnAndIsNotLeftConnected) {
    struct THookFailure {};
    TStalledListener Stalled;
    TRecordingClient Recording(Loopback, Stalled.Port(),
                               ConnectLimits(2 * TTestLimits::ShortTimeout));
    Recording.Client.OnWait = [] { throw THookFailure{}; };
    EXPECT_THROW(Recording.Client.Connect(), THookFailure);
    EXPECT_FALSE(Recording.Client.Connected());
    EXPECT_TRUE(Recording.Errors.empty()) << testing::PrintToString(Recording.Errors);
}
