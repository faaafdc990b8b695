/*
 * Tests the sample server over real loopback connections at two levels. TRawConnection sends exact
 * bytes and splits the answers into replies, which lets the request, keep-alive and half-close
 * tests check status, headers, body and connection state. The lookup tests instead go through
 * THiscores and compare the parsed rows with the sample players table. SampleServerTest is the
 * shared base and starts a server of its own for each test case, so no connection state passes
 * from one case to another. The case tables are built by functions and handed to GoogleTest as
 * parameters.
 */
#include "TSampleServer.h"

#include "SamplePlayers.h"
#include "SampleServerLimits.h"
#include "THiscorePage.h"
#include "THiscoreSite.h"
#include "core/RSData/RSData.h"
#include "support/TCaseName.h"
#include "support/TTestLimits.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

// The cases of the tables below; outside the anonymous namespace so that
// failure messages find their PrintTo, which names a case by its label.

// A request, the reply's status and the page it carries, and whether the
// server closes the connection after it.
struct TRequestCase {
    const char* Label;
    // Sent byte for byte, so a case can hold a malformed or unfinished request.
    std::string Request;
    int Status;
    // Compared with the reply's body as a whole, not searched for a fragment.
    std::string Page;
    bool Closes;
};

// Several requests on one kept-alive connection, one at a time and all in one
// write, each get their own reply in order.
struct TKeepAliveCase {
    const char* Label;
    bool Pipelined;
};

// What THiscores reads from each player's page: exactly the rows the page is
// meant to list, whatever the case of the name; none for a name not listed.
struct TLookupCase {
    std::string Label;
    std::string Name;
    std::vector<RawHSDat> Rows;
};

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
const std::string PersonalPath(THiscoreSite::PersonalPath);

enum class TCase { Lower, Upper };

// Text with every letter in Case.
std::string InCase(std::string_view Text, TCase Case) {
    std::string Result;
    // The letters are taken as unsigned char because toupper and tolower are undefined for
    // negative values other than EOF.
    for (const unsigned char Letter : Text)
        Result +=
            static_cast<char>(Case == TCase::Upper ? std::toupper(Letter) : std::tolower(Letter));
    return Result;
}

// One reply as it came off the connection.
struct THttpReply {
    int Status = 0;
    std::string Headers; // the header lines, lower-cased
    std::string Body;

    // Works for the first and the last header line too, because Headers starts with the line break
    // that ends the status line and keeps the one after its last line. The value is matched in
    // lower case, as ReadReply lowers the whole text.
    bool Closes() const { return Headers.find("\nconnection: close\r") != std::string::npos; }
};

// A plain blocking TCP connection to the server that sends raw bytes and reads
// replies framed by their Content-Length. Every read gives up after the hang
// bound, so a server that never answers fails the test instead of hanging it.
class TRawConnection {
public:
    explicit TRawConnection(unsigned short Port) : FSocket(::socket(AF_INET, SOCK_STREAM, 0)) {
        timeval HangBound{};
        // Whole seconds only: a count of 2500 gives 2. A count below 1000 would give zero, which
        // SO_RCVTIMEO takes as no timeout at all.
        HangBound.tv_sec = TTestLimits::HangBound.count() / 1000;
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &HangBound, sizeof HangBound);
        sockaddr_in Server{};
        Server.sin_family = AF_INET;
        Server.sin_port = htons(Port);
        ::inet_pton(AF_INET, LoopbackAddress, &Server.sin_addr);
        // A failed connect is only recorded here; tests assert Connected() before they send.
        FConnected =
            ::connect(FSocket, reinterpret_cast<const sockaddr*>(&Server), sizeof Server) == 0;
    }
    ~TRawConnection() { ::close(FSocket); }
    TRawConnection(const TRawConnection&) = delete;
    TRawConnection& operator=(const TRawConnection&) = delete;

    bool Connected() const { return FConnected; }

    bool Send(std::string_view Bytes) {
        // A send may take only part of the bytes, so the rest is sent again from where it stopped.
        // MSG_NOSIGNAL turns a connection closed by the peer into a failed send instead of a
        // SIGPIPE that would end the test program.
        while (!Bytes.empty()) {
            const ssize_t Sent = ::send(FSocket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
            if (Sent <= 0)
                return false;
            Bytes.remove_prefix(static_cast<std::size_t>(Sent));
        }
        return true;
    }

    // The next reply, or nothing when the connection ends (or stalls) first.
    std::optional<THttpReply> ReadReply() {
        // Position of the blank line that ends the head. For "HTTP/1.1 200 OK", one line
        // "Content-Length: 5" and the body "hello", it is 34: Head takes 36 characters, which
        // keeps the last header's line break, and 38 are erased to reach the body.
        std::size_t HeadEnd;
        while ((HeadEnd = FInput.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore())
                return std::nullopt;
        THttpReply Reply;
        const std::string Head = FInput.substr(0, HeadEnd + 2);
        if (Head.rfind("HTTP/1.1 ", 0) != 0)
            return std::nullopt;
        // The code follows the nine characters of "HTTP/1.1 " that were just checked, so
        // characters 9 to 11 hold it.
        Reply.Status = std::stoi(Head.substr(9, 3));
        // Starts at the line break after the status line, so that a search for a line break plus a
        // header name also finds the first header.
        Reply.Headers = Head.substr(Head.find("\r\n"));
        Reply.Headers = InCase(Reply.Headers, TCase::Lower);
        const std::size_t LengthAt = Reply.Headers.find("\ncontent-length: ");
        // Without a length the end of the body cannot be told from the start of the next reply, so
        // such a reply counts as none.
        if (LengthAt == std::string::npos)
            return std::nullopt;
        // Skips the 17 characters of the search text, line break included; stoul then stops at the
        // carriage return after the digits.
        const std::size_t Length = std::stoul(Reply.Headers.substr(LengthAt + 17));
        FInput.erase(0, HeadEnd + 4);
        while (FInput.size() < Length)
            if (!ReadMore())
                return std::nullopt;
        Reply.Body = FInput.substr(0, Length);
        // Removes just this reply. Bytes behind it stay in FInput and are the start of the next
        // one, which is what makes pipelined replies readable.
        FInput.erase(0, Length);
        return Reply;
    }

    // Closes the sending half only; replies can still be read.
    bool StopSending() { return ::shutdown(FSocket, SHUT_WR) == 0; }

    // Whether the server has closed its side with nothing more to read.
    bool ClosedByServer() { return FInput.empty() && !ReadMore() && FInput.empty(); }

private:
    bool ReadMore() {
        char Buffer[16 * 1024];
        const ssize_t Received = ::recv(FSocket, Buffer, sizeof Buffer, 0);
        // Zero is the peer's end of the stream and a negative result is an error or an expired
        // timeout. Callers get the same false for both.
        if (Received <= 0)
            return false;
        FInput.append(Buffer, static_cast<std::size_t>(Received));
        return true;
    }

    int FSocket;
    bool FConnected = false;
    // Bytes received but not yet handed out. One receive may bring part of a reply or several
    // replies, so this carries over between calls of ReadReply.
    std::string FInput;
};

// The blank line that ends the head is added here, so lines in MoreHeaders must each bring their
// own line break, as in "Connection: Close\r\n".
std::string Get(std::string_view Target, std::string_view Version = "HTTP/1.1",
                std::string_view MoreHeaders = "") {
    return "GET " + std::string(Target) + " " + std::string(Version) + "\r\nHost: localhost\r\n" +
           std::string(MoreHeaders) + "\r\n";
}

// The query is used as it stands; a caller that wants a blank encoded writes %20 or + itself.
std::string PersonalPage(std::string_view Query) {
    return PersonalPath + "?" + std::string(Query);
}

class SampleServerTest : public ::testing::Test {
protected:
    SampleServerTest() { FServer.Start(); }

    // Port 0 lets the system choose a free port, so tests ask Port() for the real one.
    TSampleServer FServer{LoopbackAddress, 0};
};

// Expected pages come from THiscorePage rather than from typed HTML, so a change of layout needs
// no change here. An unknown player is a normal page with status 200. The 404 and 405 cases keep
// the connection open, while a malformed request line, an unknown version, HTTP/1.0, a request to
// close and an oversized head end it.
std::vector<TRequestCase> RequestCases() {
    const std::string NotFoundPage = THiscorePage::Error(404, "Not Found");
    const std::string BadRequestPage = THiscorePage::Error(400, "Bad Request");
    return {
        {"KnownPlayer", Get(PersonalPage("user1=Brookfell")), 200,
         THiscorePage::ForName("Brookfell"), false},
        {"KnownPlayerUpperCase", Get(PersonalPage("user1=BROOKFELL")), 200,
         THiscorePage::ForName("BROOKFELL"), false},
        {"KnownPlayerLowerCase", Get(PersonalPage("user1=tally")), 200,
         THiscorePage::ForName("tally"), false},
        {"BlankAsPercent20", Get(PersonalPage("user1=Odd%20Cells")), 200,
         THiscorePage::ForName("Odd Cells"), false},
        {"BlankAsPlus", Get(PersonalPage("user1=Odd+Cells")), 200,
         THiscorePage::ForName("Odd Cells"), false},
        {"PlayerAmongOtherParameters", Get(PersonalPage("lang=en&user1=Tally&x=1")), 200,
         THiscorePage::ForName("Tally"), false},
        {"ShortPath", Get(std::string(THiscoreSite::ShortPersonalPath) + "?user1=Tally"), 200,
         THiscorePage::ForName("Tally"), false},
        {"UnknownPlayer", Get(PersonalPage("user1=Nobody+Here")), 200,
         THiscorePage::NotFound("Nobody Here"), false},
        {"NameLongerThanAnyListed", Get(PersonalPage("user1=BrookfellBrookfell")), 200,
         THiscorePage::NotFound("BrookfellBrookfell"), false},
        {"NoPlayerGiven", Get(PersonalPath), 200, THiscorePage::NotFound(""), false},
        {"WrongPath", Get("/index.html?user1=Brookfell"), 404, NotFoundPage, false},
        {"PathPrefixOnly", Get("/lang/en/aff/game/?user1=Brookfell"), 404, NotFoundPage, false},
        {"OtherMethod", "POST " + PersonalPage("user1=Tally") + " HTTP/1.1\r\n\r\n", 405,
         THiscorePage::Error(405, "Method Not Allowed"), false},
        {"RequestLineWithoutTarget", "GARBAGE\r\n\r\n", 400, BadRequestPage, true},
        {"UnknownVersion", Get(PersonalPage("user1=Tally"), "HTTP/2.0"), 400, BadRequestPage, true},
        {"Http10ClosesAfterReply", Get(PersonalPage("user1=Tally"), "HTTP/1.0"), 200,
         THiscorePage::ForName("Tally"), true},
        {"ClientAsksToClose", Get(PersonalPage("user1=Tally"), "HTTP/1.1", "Connection: Close\r\n"),
         200, THiscorePage::ForName("Tally"), true},
        // Past the limit with no end of the head in sight.
        {"HeadTooLarge",
         "GET " + PersonalPage("user1=Tally") +
             " HTTP/1.1\r\nX-Filler: " + std::string(TSampleServerLimits::MaxRequestBytes, 'a'),
         431, THiscorePage::Error(431, "Request Header Fields Too Large"), true},
    };
}

class SampleServerRequestTest : public SampleServerTest,
                                public ::testing::WithParamInterface<TRequestCase> {};

// Checks one reply and then the promise it makes about the connection: either it ends, or it
// serves another request.
TEST_P(SampleServerRequestTest, AnswersWithStatusPageAndConnectionState) {
    const TRequestCase& Case = GetParam();
    TRawConnection Connection(FServer.Port());
    ASSERT_TRUE(Connection.Connected());
    ASSERT_TRUE(Connection.Send(Case.Request));
    const std::optional<THttpReply> Reply = Connection.ReadReply();
    ASSERT_TRUE(Reply.has_value()) << "no complete reply";
    EXPECT_EQ(Reply->Status, Case.Status);
    EXPECT_EQ(Reply->Body, Case.Page);
    // Matches only the start of the value, so a charset after it is allowed.
    EXPECT_NE(Reply->Headers.find("\ncontent-type: text/html"), std::string::npos);
    EXPECT_EQ(Reply->Closes(), Case.Closes) << Reply->Headers;
    if (Case.Closes) {
        // Also fails when further bytes follow the reply.
        EXPECT_TRUE(Connection.ClosedByServer());
        return;
    }
    // A kept connection answers the next request as well.
    ASSERT_TRUE(Connection.Send(Get(PersonalPage("user1=Tally"))));
    // Shows that the first request was consumed exactly, even after a 404 or 405: leftover bytes
    // would spoil this one.
    const std::optional<THttpReply> Next = Connection.ReadReply();
    ASSERT_TRUE(Next.has_value()) << "no reply to a second request on the kept connection";
    EXPECT_EQ(Next->Body, THiscorePage::ForName("Tally"));
}

INSTANTIATE_TEST_SUITE_P(Requests, SampleServerRequestTest, ::testing::ValuesIn(RequestCases()),
                         TCaseName{});

class SampleServerKeepAliveTest : public SampleServerTest,
                                  public ::testing::WithParamInterface<TKeepAliveCase> {};

TEST_P(SampleServerKeepAliveTest, AnswersEveryRequestOnOneConnectionInOrder) {
    // Mixes listed and unlisted names and different cases, so that neighbouring replies differ and
    // a swapped order shows. The last name goes into the request line with its blank unencoded,
    // and the page for the whole name is still expected.
    const std::vector<std::string> Names{"Brookfell", "Nobody", "Tally", "odd cells"};
    TRawConnection Connection(FServer.Port());
    ASSERT_TRUE(Connection.Connected());
    if (GetParam().Pipelined) {
        std::string All;
        for (const std::string& Name : Names)
            All += Get(PersonalPage("user1=" + Name));
        // The four requests are sent before any reply is read, so the server must keep the later
        // ones while it answers the first.
        ASSERT_TRUE(Connection.Send(All));
    }
    for (const std::string& Name : Names) {
        if (!GetParam().Pipelined) {
            ASSERT_TRUE(Connection.Send(Get(PersonalPage("user1=" + Name))));
        }
        const std::optional<THttpReply> Reply = Connection.ReadReply();
        // Ends the test at the first missing reply, since later names would no longer line up with
        // what is read.
        ASSERT_TRUE(Reply.has_value()) << "no reply for " << Name;
        EXPECT_EQ(Reply->Status, 200) << Name;
        EXPECT_EQ(Reply->Body, THiscorePage::ForName(Name)) << Name;
        EXPECT_FALSE(Reply->Closes()) << Name;
        EXPECT_NE(Reply->Headers.find("\nkeep-alive: timeout="), std::string::npos) << Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, SampleServerKeepAliveTest,
                         ::testing::Values(TKeepAliveCase{"OneAtATime", false},
                                           TKeepAliveCase{"Pipelined", true}),
                         TCaseName{});

// A client that shuts its sending side down still gets the reply to what it
// sent, and then the connection ends.
TEST_F(SampleServerTest, AnswersAClientThatHasStoppedSendingThenCloses) {
    TRawConnection Connection(FServer.Port());
    ASSERT_TRUE(Connection.Connected());
    ASSERT_TRUE(Connection.Send(Get(PersonalPage("user1=Tally"))));
    // The server meets the end of the input around the time it reads the request, and must not
    // drop the reply because of it.
    ASSERT_TRUE(Connection.StopSending());
    const std::optional<THttpReply> Reply = Connection.ReadReply();
    ASSERT_TRUE(Reply.has_value()) << "no reply after the client stopped sending";
    EXPECT_EQ(Reply->Body, THiscorePage::ForName("Tally"));
    EXPECT_TRUE(Connection.ClosedByServer());
}

std::vector<RawHSDat> FoundRows(const SamplePlayer& Player) {
    std::vector<RawHSDat> Rows;
    // Keeps the table's order, which the lookup test relies on when it compares rows by index. The
    // four texts fill RawHSDat by position.
    for (const SampleRow& Row : Player.Rows)
        if (Row.Found)
            Rows.push_back({std::string(Row.Skill), std::string(Row.Rank), std::string(Row.Level),
                            std::string(Row.Exp)});
    return Rows;
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterised tests, so
// "Odd Cells" becomes "OddCells". Two players whose names differ only in the dropped characters
// would get the same label, and duplicate names are refused.
std::string LabelOf(std::string_view Name) {
    std::string Label;
    for (const char Letter : Name)
        if (std::isalnum(static_cast<unsigned char>(Letter)))
            Label += Letter;
    return Label;
}

std::vector<TLookupCase> LookupCases() {
    std::vector<TLookupCase> Cases;
    // A player added to the table gets its two cases here without further work.
    for (const SamplePlayer& Player : SamplePlayers()) {
        const std::string Name(Player.Name);
        Cases.push_back({LabelOf(Name), Name, FoundRows(Player)});
        Cases.push_back(
            {LabelOf(Name) + "UpperCase", InCase(Name, TCase::Upper), FoundRows(Player)});
    }
    // No rows are expected, yet the lookup itself must succeed: a page without rows is not a
    // failed fetch.
    Cases.push_back({"Unlisted", "Nobody Here", {}});
    return Cases;
}

class SampleServerLookupTest : public SampleServerTest,
                               public ::testing::WithParamInterface<TLookupCase> {};

TEST_P(SampleServerLookupTest, HiscoresReadsTheRowsThePageListsAndNoOthers) {
    const TLookupCase& Case = GetParam();
    THiscores Hiscores(THiscoresEndpoint{LoopbackAddress, std::to_string(FServer.Port()),
                                         TTestLimits::ShortIdle()});
    Hiscores.SetHiscoresURL(PersonalPath + "?user1=");
    ASSERT_TRUE(Hiscores.FetchHiscores(Case.Name));
    // Asserted rather than expected, because the loop below reads the fetched rows at the indices
    // of the wanted ones.
    ASSERT_EQ(Hiscores.Data.Count, static_cast<std::int32_t>(Case.Rows.size()));
    for (std::size_t Index = 0; Index < Case.Rows.size(); ++Index) {
        const RawHSDat& Got = Hiscores.Data.Rows[Index];
        const RawHSDat& Want = Case.Rows[Index];
        EXPECT_EQ(Got.Skill, Want.Skill) << "row " << Index;
        EXPECT_EQ(Got.Rank, Want.Rank) << "row " << Index;
        EXPECT_EQ(Got.Level, Want.Level) << "row " << Index;
        EXPECT_EQ(Got.Exp, Want.Exp) << "row " << Index;
    }
}

INSTANTIATE_TEST_SUITE_P(Players, SampleServerLookupTest, ::testing::ValuesIn(LookupCases()),
                         TCaseName{});

} // namespace
