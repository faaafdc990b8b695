/*
 * Runs THiscores against scripted local servers and checks what it sends, which rows it takes from
 * the reply and how it reports failures. The usual path is a script handed to TScriptedServer, its
 * endpoint handed to MakeHiscores, one FetchHiscores call, and then a look at Data and at the
 * request the server read. FetchHiscores returning true means that a connection was made, not that
 * rows were found, so the tests check the two apart. Where a lookup has to fail after a good one,
 * the server is destroyed first and its port is held by a TRefusedPort.
 */
#include "core/RSData/RSData.h"
#include "core/regex/TRegExpr.h"
#include "support/HiscorePages.h"
#include "support/HttpFraming.h"
#include "support/OpenDescriptors.h"
#include "support/TCaseName.h"
#include "support/TMessageRecorder.h"
#include "support/TRefusedPort.h"
#include "support/TScriptedServer.h"
#include "support/TTestLimits.h"
#include "support/TWaitRecorder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TAfter = TScriptedServer::TAfterScript;

using namespace HiscorePages;

namespace {

// The encoded player name is appended directly to this path, so it has to end with the equals
// sign.
constexpr const char* TestURL = "/hiscores/personal?player=";
// Added by hand where a test builds its page from PageStart and rows, to choose exactly where the
// end of the page stands, or to leave it out.
constexpr const char* Delimiter = "</html>";

// Sets the URL at once because a new component holds an empty one. The unique_ptr lets a test keep
// the component longer than the server it was made for.
std::unique_ptr<THiscores> MakeHiscores(const THiscoresEndpoint& Endpoint) {
    auto Hiscores = std::make_unique<THiscores>(Endpoint);
    Hiscores->SetHiscoresURL(TestURL);
    return Hiscores;
}

// Count is kept next to the vector and could drift from its size. A negative Count would turn into
// a huge number in the cast and fail as well.
void ExpectCountMatchesRows(const HiscoreData& Data) {
    EXPECT_EQ(static_cast<std::size_t>(Data.Count), Data.Rows.size());
}

void ExpectRows(const HiscoreData& Data, const std::vector<RawHSDat>& Expected) {
    ExpectCountMatchesRows(Data);
    EXPECT_EQ(Data.Rows, Expected);
}

// The complete request: request line, Host line and blank line, with nothing else allowed. For
// "Fenlow" it starts with "GET /hiscores/personal?player=Fenlow HTTP/1.1". The Host line carries
// HiscoresHost although the tests connect to a server of their own.
std::string ExpectedRequest(const std::string& EncodedName) {
    return std::string("GET ") + TestURL + EncodedName +
           " HTTP/1.1\r\nHost: " + THiscores::HiscoresHost + "\r\n\r\n";
}

} // namespace

// ---- Request ----------------------------------------------------------------

struct TEncodingCase {
    const char* Label;
    // A std::string, not a C string, so that a name can contain a NUL byte.
    std::string Name;
    std::string Encoded;
};

class THiscoresRequest : public testing::TestWithParam<TEncodingCase> {};

TEST_P(THiscoresRequest, SendsThreeLinesWithThePercentEncodedName) {
    // A page without rows is enough, as only the request matters here; the lookup still has to
    // succeed.
    TScriptedServer Server(Page(""));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    EXPECT_TRUE(Hiscores->FetchHiscores(GetParam().Name));
    EXPECT_EQ(Server.Request(), ExpectedRequest(GetParam().Encoded));
    // Data keeps the name as it was given; the encoding is for the request alone.
    EXPECT_EQ(Hiscores->Data.Username, GetParam().Name);
    ExpectCountMatchesRows(Hiscores->Data);
}

// Letters, digits and "-._~" pass unchanged, and any other byte becomes a percent sign with two
// upper-case hex digits. Encoding goes byte by byte, so the two UTF-8 bytes C3 B6 give "%C3%B6".
// An escape already in the name is not recognised: "%41" is sent as "%2541". Names with a NUL
// inside state their length, such as 17 for the last one, because the literal would otherwise end
// at the NUL.
INSTANTIATE_TEST_SUITE_P(
    PercentEncoding, THiscoresRequest,
    testing::Values(
        TEncodingCase{"PlainName", "Fenlow", "Fenlow"},
        TEncodingCase{"UnreservedKept",
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~",
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"},
        TEncodingCase{"EmptyNameIsEmptyValue", "", ""},
        TEncodingCase{"Space", "Iron Man", "Iron%20Man"},
        TEncodingCase{"Percent", "100%", "100%25"}, TEncodingCase{"Plus", "a+b", "a%2Bb"},
        TEncodingCase{"Ampersand", "a&user2=b", "a%26user2%3Db"},
        TEncodingCase{"Slash", "../x", "..%2Fx"},
        TEncodingCase{"QueryAndFragment", "a?b#c", "a%3Fb%23c"},
        TEncodingCase{"LineBreakCannotSplitTheRequest", "a\r\nHost: x", "a%0D%0AHost%3A%20x"},
        TEncodingCase{"NulByte", std::string("a\0b", 3), "a%00b"},
        TEncodingCase{"ControlAndDelete", "\t\x7F", "%09%7F"},
        TEncodingCase{"HighBytesUpperCaseHex", "\x80\xAB\xFF", "%80%AB%FF"},
        TEncodingCase{"Utf8Name", "J\xC3\xB6rg", "J%C3%B6rg"},
        TEncodingCase{"HeaderInjection", "x\r\nHost: elsewhere\r\n\r\nGET /admin HTTP/1.1",
                      "x%0D%0AHost%3A%20elsewhere%0D%0A%0D%0AGET%20%2Fadmin%20HTTP%2F1.1"},
        TEncodingCase{"BareCrAndBareLf", "a\rb\nc\r", "a%0Db%0Ac%0D"},
        TEncodingCase{"BlanksAtBothEnds", " lead mid  trail ", "%20lead%20mid%20%20trail%20"},
        TEncodingCase{"EscapesAreEscapedAgain", "%41%/../?user2=x&y=1#frag",
                      "%2541%25%2F..%2F%3Fuser2%3Dx%26y%3D1%23frag"},
        TEncodingCase{"EveryKindAtOnce", std::string("\r\n \t%/?#\x80\xFF\0+&=:;@", 17),
                      "%0D%0A%20%09%25%2F%3F%23%80%FF%00%2B%26%3D%3A%3B%40"}),
    TCaseName());

// ---- Reply ------------------------------------------------------------------

// The component reads the reply as HTTP frames it, and the extraction sees the
// decoded page: chunk-size lines cut through the rows, and the server keeps the
// connection open and sends a row after the message, which is not read.
TEST(THiscoresReplyFraming, ChunkedPageGivesTheRowsOfTheMessageAlone) {
    // The framed page is given no Delimiter, so the final chunk has to end the read. Chunks of 7
    // bytes put size lines inside tags and cells; if these were left in the text, neither row
    // would match. Joinery and a Delimiter follow the message, so reading too far would show up as
    // a third row.
    const std::string Rows = PageStart + RowHtml(Weaving) + RowHtml(Pottery);
    TScriptedServer Server(HttpFraming::Chunked(Rows, 7) + RowHtml(Joinery) + Delimiter);
    auto Hiscores = MakeHiscores(Server.Endpoint());
    EXPECT_TRUE(Hiscores->FetchHiscores("Fenlow"));
    ExpectRows(Hiscores->Data, {Weaving, Pottery});
}

// Expected lists the rows in page order. There is no field for the result, since each of these
// replies must count as a success.
struct TReplyCase {
    const char* Label;
    std::vector<TServerStep> Script;
    TAfter After;
    std::vector<RawHSDat> Expected;
};

// The production limits: a read that went on past the end of the reply would
// wait for the idle limit, beyond the hang bound.
class THiscoresReply : public testing::TestWithParam<TReplyCase> {};

TEST_P(THiscoresReply, SucceedsWithTheRowsOfTheTextRead) {
    const TReplyCase& Case = GetParam();
    TScriptedServer Server(Case.Script, Case.After);
    auto Hiscores = MakeHiscores(Server.Endpoint());
    // Taken from the steady clock, so that a change of the system time cannot disturb the
    // measurement.
    const auto Start = Clock::now();
    EXPECT_TRUE(Hiscores->FetchHiscores("Fenlow"));
    // The rows alone would not reveal a read that lingers after the end of the page, because they
    // would be the same; the elapsed time does.
    EXPECT_LT(Clock::now() - Start, TTestLimits::HangBound);
    EXPECT_EQ(Hiscores->Data.Username, "Fenlow");
    ExpectRows(Hiscores->Data, Case.Expected);
}

// In the first case Pottery, after the upper-case tag, is found, while Joinery, after the exact
// delimiter, is not. A close before the delimiter keeps the rows received so far, and a close
// without a single byte is a lookup with no rows. The status code is not judged either: a 404 page
// succeeds with an empty list.
INSTANTIATE_TEST_SUITE_P(
    Endings, THiscoresReply,
    testing::Values(
        // Only the exact lower-case delimiter ends the read, and nothing after it is read.
        TReplyCase{"UpperCaseDelimiterDoesNotEnd",
                   {{PageStart + RowHtml(Weaving) + "</HTML>" + RowHtml(Pottery) + Delimiter +
                         RowHtml(Joinery),
                     0ms}},
                   TAfter::KeepOpen,
                   {Weaving, Pottery}},
        TReplyCase{"ServerClosesBeforeDelimiter",
                   {{PageStart + RowHtml(Weaving) + RowHtml(Pottery), 0ms}},
                   TAfter::Close,
                   {Weaving, Pottery}},
        TReplyCase{"ServerSendsNothingAndCloses", {}, TAfter::Close, {}},
        TReplyCase{
            "ErrorPageWithoutRows",
            {{"HTTP/1.1 404 Not Found\r\n\r\n<html><body>No such player</body></html>", 0ms}},
            TAfter::KeepOpen,
            {}}),
    TCaseName());

// ---- Failure to connect -----------------------------------------------------

struct TFailureCase {
    const char* Label;
    std::string Host; // empty: 127.0.0.1 at a refused port
};

class THiscoresNoConnection : public testing::TestWithParam<TFailureCase> {};

TEST_P(THiscoresNoConnection, FailsSilentlyWithNoRowsAndTheNameKept) {
    // Holds a refused port for the whole test. The cases with an unusable host get it too, though
    // they fail before a port matters.
    TRefusedPort Refused;
    THiscoresEndpoint Endpoint{GetParam().Host.empty() ? "127.0.0.1" : GetParam().Host,
                               Refused.Port(), TNetLimits{}};
    auto Hiscores = MakeHiscores(Endpoint);
    // Created before the lookup so that it records any message the failure might show; none is
    // expected.
    TMessageRecorder Recorder;
    EXPECT_FALSE(Hiscores->FetchHiscores("Some Player"));
    // The name is stored even though nothing was fetched, so Data always tells which lookup it
    // belongs to.
    EXPECT_EQ(Hiscores->Data.Username, "Some Player");
    EXPECT_EQ(Hiscores->Data.Count, 0);
    ExpectRows(Hiscores->Data, {});
    EXPECT_TRUE(Recorder.Messages().empty());
}

// The three causes fail at different points. The top-level domain "invalid" is reserved and never
// resolves, and 999 is too large for a part of a dotted address.
INSTANTIATE_TEST_SUITE_P(Causes, THiscoresNoConnection,
                         testing::Values(TFailureCase{"RefusedPort", ""},
                                         TFailureCase{"UnresolvableName", "no-such-host.invalid"},
                                         TFailureCase{"InvalidDottedAddress", "999.1.1.1"}),
                         TCaseName());

TEST(THiscoresLookups, FailedLookupLeavesNoRowsOfTheEarlierOne) {
    auto Server = std::make_unique<TScriptedServer>(Page(RowHtml(Weaving) + RowHtml(Pottery)));
    auto Hiscores = MakeHiscores(Server->Endpoint());
    ASSERT_TRUE(Hiscores->FetchHiscores("First"));
    ExpectRows(Hiscores->Data, {Weaving, Pottery});

    // The port has to be read before the server is destroyed; the component keeps using it for the
    // second lookup.
    const std::string Port = Server->Port();
    // Frees the port, so that the TRefusedPort below can take it over.
    Server.reset();
    const TRefusedPort Refused(Port); // holds the port, so it keeps refusing
    EXPECT_FALSE(Hiscores->FetchHiscores("Second"));
    EXPECT_EQ(Hiscores->Data.Username, "Second");
    // The two rows of "First" must be gone, or the window would show them under the name "Second".
    ExpectRows(Hiscores->Data, {});
}

TEST(THiscoresLookups, EachLookupMakesANewConnectionAndReplacesTheRows) {
    TScriptedServer Server(Page(RowHtml(Weaving)));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    ASSERT_TRUE(Hiscores->FetchHiscores("First"));
    ASSERT_TRUE(Hiscores->FetchHiscores("Second"));
    // Two lookups need two connections: the first one is not reused, although it goes to the same
    // server.
    EXPECT_EQ(Server.Connections(), 2);
    EXPECT_EQ(Server.Request(), ExpectedRequest("Second"));
    // The server sends the same page twice, so a lookup that appended instead of replacing would
    // leave two rows here.
    ExpectRows(Hiscores->Data, {Weaving});
}

TEST(THiscoresLookups, NextLookupGivesTheRoomOfTheEarlierRowsBack) {
    // Large enough that the storage for these rows cannot be mistaken for what a single row needs.
    constexpr int EarlierRows = 5'000;
    TScriptedServer Server(Page(NumberedRows(EarlierRows)));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    ASSERT_TRUE(Hiscores->FetchHiscores("First"));
    ASSERT_EQ(Hiscores->Data.Count, EarlierRows);
    // Same server and same component, so only the reply differs between the two lookups.
    Server.SetReply(Page(RowHtml(Weaving)));
    ASSERT_TRUE(Hiscores->FetchHiscores("Second"));
    ExpectRows(Hiscores->Data, {Weaving});
    // Clearing a vector keeps its capacity, so clearing alone would still leave room for 5000 rows
    // and fail this check. The storage itself has to be released or replaced between lookups.
    EXPECT_LT(Hiscores->Data.Rows.capacity(), static_cast<std::size_t>(EarlierRows));
}

// ---- While a lookup waits ---------------------------------------------------

namespace {

// What a lookup came to: its result, rows and the request the server read.
struct TLookupOutcome {
    bool Connected = false;
    std::vector<RawHSDat> Rows;
    std::string Request;
    // Compares all three fields, so a field added later takes part in the comparison without
    // further work.
    bool operator==(const TLookupOutcome&) const = default;
};

void PrintTo(const TLookupOutcome& Outcome, std::ostream* Out) {
    *Out << "connected " << Outcome.Connected << ", rows " << testing::PrintToString(Outcome.Rows)
         << ", request " << testing::PrintToString(Outcome.Request);
}

// Each call builds its own server and component, so two runs with the same script share nothing
// and their outcomes can be compared directly. An empty OnWait gives the run without a hook.
TLookupOutcome LookUpWhileServerPauses(const std::vector<TServerStep>& Script, TAfter After,
                                       const std::function<void()>& OnWait) {
    TScriptedServer Server(Script, After);
    auto Hiscores = MakeHiscores(Server.Endpoint());
    // Has to be set before FetchHiscores, which only returns when the lookup is over.
    Hiscores->OnWait = OnWait;
    TLookupOutcome Outcome;
    Outcome.Connected = Hiscores->FetchHiscores("Ash Reed");
    ExpectCountMatchesRows(Hiscores->Data);
    // Copied out, because the component and the server both end with this function.
    Outcome.Rows = Hiscores->Data.Rows;
    Outcome.Request = Server.Request();
    return Outcome;
}

struct TPausedReplyCase {
    const char* Label;
    std::vector<TServerStep> Script;
    TAfter After;
};

void PrintTo(const TPausedReplyCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class THiscoresWaitHook : public testing::TestWithParam<TPausedReplyCase> {};

// This constant and the three after it build on one another, so their order matters: each is
// initialised from those above it.
const std::string TwoRowPage = Page(RowHtml(Weaving) + RowHtml(Pottery));
// An offset in the middle of the first row, counted from the start of the whole reply, which is
// why the length of PageStart is added.
const std::size_t MidRow = PageStart.size() + RowHtml(Weaving).size() / 2;
// Half of the body's length is given as a chunk size, so a size line falls inside the page. The
// length is taken from the body without its headers, as only the body is chunked.
const std::string ChunkedPage = HttpFraming::Chunked(
    TwoRowPage, std::vector<std::size_t>{HttpFraming::BodyOf(TwoRowPage).size() / 2});
// Rounded down, so the third part takes whatever remains: a reply of 100 bytes would be sent as
// 33, 33 and 34.
const std::size_t Third = ChunkedPage.size() / 3;

} // namespace

TEST_P(THiscoresWaitHook, IsCalledWhileTheLookupWaitsAndChangesNothingItSendsOrFinds) {
    const TPausedReplyCase& Case = GetParam();
    // The reference run without a hook; the hooked run must come to the same result, rows and
    // request.
    const TLookupOutcome Unhooked = LookUpWhileServerPauses(Case.Script, Case.After, nullptr);
    TWaitRecorder Recorder;
    const TLookupOutcome Hooked = LookUpWhileServerPauses(Case.Script, Case.After, Recorder.Hook());
    EXPECT_EQ(Hooked, Unhooked);
    EXPECT_TRUE(Hooked.Connected);
    // Guards the comparison above: two runs that both found nothing would be equal too.
    EXPECT_FALSE(Hooked.Rows.empty());
    // Only a minimum is asked for, since the number of calls depends on timing.
    EXPECT_GE(Recorder.Calls(), 1u);
    EXPECT_TRUE(Recorder.OnOwnThreadOnly());
}

// The pauses make the client wait in different places: inside a row, between parts of a chunked
// reply, and before a close that ends a page without a delimiter.
INSTANTIATE_TEST_SUITE_P(
    PausedReplies, THiscoresWaitHook,
    testing::Values(TPausedReplyCase{"PageCutInARow",
                                     {{TwoRowPage.substr(0, MidRow), TTestLimits::StepPause},
                                      {TwoRowPage.substr(MidRow), TTestLimits::StepPause}},
                                     TAfter::KeepOpen},
                    TPausedReplyCase{"ChunkedPageInThreePausedParts",
                                     {{ChunkedPage.substr(0, Third), 0ms},
                                      {ChunkedPage.substr(Third, Third), TTestLimits::StepPause},
                                      {ChunkedPage.substr(2 * Third), TTestLimits::StepPause}},
                                     TAfter::KeepOpen},
                    TPausedReplyCase{"PageWithoutEndThenClose",
                                     {{PageStart + RowHtml(Joinery), 2 * TTestLimits::StepPause}},
                                     TAfter::Close}),
    TCaseName());

// ---- Row extraction ---------------------------------------------------------

// The tail of a row that the pattern matches, with nothing around it.
std::string RowTail(const RawHSDat& Row) {
    // Starts with the two characters that close the link's opening tag, where a match begins. With
    // no row tags around it, tails can be joined so that one match ends exactly where the next
    // begins.
    return "\">" + Row.Skill + "</a></td> <td align=\"right\">" + Row.Rank +
           "</td> <td align=\"right\">" + Row.Level + "</td> <td align=\"right\">" + Row.Exp +
           "</td>";
}

struct TExtractionCase {
    const char* Label;
    // Only the part between the start and the end of the page; the test wraps it with Page.
    std::string Rows;
    std::vector<RawHSDat> Expected;
};

// Each case runs with the pattern as machine code and on the interpreter (as on
// a system that forbids executable memory): both must find the same rows.
class THiscoresExtraction : public testing::TestWithParam<std::tuple<TExtractionCase, bool>> {};

TEST_P(THiscoresExtraction, FindsExactlyTheRowsThatFitThePattern) {
    const auto& [Case, Jit] = GetParam();
    // Declared before the component and kept to the end of the test, so the chosen engine is in
    // force both while the component is built and while it searches.
    const TRegExpr::TJitScope Engine(Jit);
    TScriptedServer Server(Page(Case.Rows));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    EXPECT_TRUE(Hiscores->FetchHiscores("Fenlow"));
    ExpectRows(Hiscores->Data, Case.Expected);
}

// A row needs exactly one blank between its cells, no empty cell and no "<" inside a cell; tags
// and attributes match in either case. A bad row is skipped without losing its neighbours. In
// RowStartsInsideAFailedOne the attempt at "a" fails because the next cell ends with a link tag.
// The search goes on inside that text and starts at the end of align="right">, so the skill found
// begins with the two characters that opened the tail. Bool runs each case twice, once per engine.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, THiscoresExtraction,
    testing::Combine(
        testing::Values(
            TExtractionCase{"RowsInPageOrder",
                            RowHtml(Weaving) + RowHtml(Pottery) + RowHtml(Joinery),
                            {Weaving, Pottery, Joinery}},
            TExtractionCase{"PageWithoutRows", "<tr><td>Player not found</td></tr>", {}},
            TExtractionCase{"UpperCaseTagsKeepCapturedCase",
                            "<TR><TD><A HREF=\"x\">MiXeD</A></TD> <TD ALIGN=\"RIGHT\">Rk</TD> "
                            "<TD ALIGN=\"RIGHT\">Lv</TD> <TD Align=\"Right\">Xp</Td></TR>",
                            {{"MiXeD", "Rk", "Lv", "Xp"}}},
            TExtractionCase{"TwoBlanksBetweenCellsSkipped",
                            RowHtml(Weaving) + RowHtml(Pottery, "  ") + RowHtml(Joinery),
                            {Weaving, Joinery}},
            TExtractionCase{"TabBetweenCellsSkipped",
                            RowHtml(Weaving) + RowHtml(Pottery, "\t") + RowHtml(Joinery),
                            {Weaving, Joinery}},
            TExtractionCase{"LineBreakBetweenCellsSkipped",
                            RowHtml(Weaving) + RowHtml(Pottery, "\n") + RowHtml(Joinery, "\r\n"),
                            {Weaving}},
            TExtractionCase{
                "NoBlankBetweenCellsSkipped", RowHtml(Weaving, "") + RowHtml(Pottery), {Pottery}},
            TExtractionCase{"EmptyCellSkipped",
                            RowHtml(Weaving) + RowHtml({"Pottery", "2,048", "", "1"}) +
                                RowHtml({"", "1", "2", "3"}) + RowHtml(Joinery),
                            {Weaving, Joinery}},
            TExtractionCase{"MarkupInCellSkipped",
                            RowHtml(Weaving) + RowHtml({"Pottery", "<b>2,048</b>", "98", "1"}) +
                                RowHtml({"<span>Tanning</span>", "1", "2", "3"}) + RowHtml(Joinery),
                            {Weaving, Joinery}},
            TExtractionCase{"OtherAttributeTextSkipped",
                            RowHtml(Weaving) +
                                "<tr><td><a href=\"x\">Pottery</a></td> <td align=\"left\">1</td> "
                                "<td align=\"right\">2</td> <td align=\"right\">3</td></tr>" +
                                "<tr><td><a href=\"x\">Tanning</a></td> <td align='right'>1</td> "
                                "<td align='right'>2</td> <td align='right'>3</td></tr>" +
                                RowHtml(Joinery),
                            {Weaving, Joinery}},
            TExtractionCase{"BlanksLineBreaksAndSeparatorsKept",
                            RowHtml({" Hit points ", "  12,345", "9\n9", "1\r\n234,567 "}),
                            {{" Hit points ", "  12,345", "9\n9", "1\r\n234,567 "}}},
            TExtractionCase{"SameRowTwiceGivesTwoRows",
                            RowHtml(Weaving) + RowHtml(Weaving),
                            {Weaving, Weaving}},
            TExtractionCase{"NextMatchStartsRightAfterThePrevious",
                            "<tr><td>" + RowTail(Weaving) + RowTail(Pottery) + RowTail(Joinery),
                            {Weaving, Pottery, Joinery}},
            TExtractionCase{"MatchNeverStartsInsideAnEarlierMatch",
                            RowHtml({"x\">y", "1", "2", "3"}),
                            {{"x\">y", "1", "2", "3"}}},
            TExtractionCase{"NulBytesAreData",
                            std::string("<!--\0-->", 8) + RowHtml({std::string("Att\0ack", 7), "1",
                                                                   std::string("9\0", 2), "3"}),
                            {{std::string("Att\0ack", 7), "1", std::string("9\0", 2), "3"}}},
            TExtractionCase{"OpenersBeforeTheLinkTextBelongToIt",
                            "<td>\">\">\">" + RowTail(Weaving).substr(2),
                            {{"\">\">" + Weaving.Skill, Weaving.Rank, Weaving.Level, Weaving.Exp}}},
            TExtractionCase{"RowStartsInsideAFailedOne",
                            "\">a</a></td> <td align=\"right\">" + RowTail(Weaving),
                            {{"\">" + Weaving.Skill, Weaving.Rank, Weaving.Level, Weaving.Exp}}},
            TExtractionCase{
                "OpenerRightBeforeALessThanIsNoRow", "\"><b>" + RowTail(Pottery), {Pottery}}),
        testing::Bool()),
    TCaseAndEngineName());

// ---- HiscoresURL ------------------------------------------------------------

TEST(THiscoresURL, NewComponentHoldsNothing) {
    // Built without an endpoint, which is enough here because nothing is fetched.
    THiscores Hiscores;
    EXPECT_EQ(Hiscores.HiscoresURL(), "");
    EXPECT_EQ(Hiscores.Data.Username, "");
    ExpectRows(Hiscores.Data, {});
}

struct TURLCase {
    const char* Label;
    std::string Value;
    // What the getter must return afterwards: the new value, or the old one where the new value is
    // refused.
    std::string Stored;
    std::vector<std::string> Messages;
};

class THiscoresURLSetter : public testing::TestWithParam<TURLCase> {};

TEST_P(THiscoresURLSetter, StoresANonEmptyValueAndRefusesAnEmptyOneWithAMessage) {
    THiscores Hiscores;
    // Gives the setter something to keep. It comes before the recorder, so only the call under
    // test can add messages.
    Hiscores.SetHiscoresURL("/old?user=");
    TMessageRecorder Recorder;
    Hiscores.SetHiscoresURL(GetParam().Value);
    EXPECT_EQ(Hiscores.HiscoresURL(), GetParam().Stored);
    // Compares the whole list, so a message shown twice fails as well as a missing one.
    EXPECT_EQ(Recorder.Messages(), GetParam().Messages);
}

INSTANTIATE_TEST_SUITE_P(Values, THiscoresURLSetter,
                         testing::Values(TURLCase{"EmptyValueKeepsTheOldOneAndShowsTheMessageOnce",
                                                  "",
                                                  "/old?user=",
                                                  {"Hiscores URL must be a valid string!"}},
                                         TURLCase{
                                             "OneCharacterValueIsStoredSilently", "/", "/", {}},
                                         TURLCase{"NewPathIsStoredSilently",
                                                  "/hiscores/personal?player=",
                                                  "/hiscores/personal?player=",
                                                  {}}),
                         TCaseName());

// ---- Resources --------------------------------------------------------------

TEST(THiscoresResources, ManyLookupsLeaveTheDescriptorCountUnchanged) {
    constexpr int Lookups = 200;
    TScriptedServer Server(Page(RowHtml(Weaving) + RowHtml(Pottery)));
    // Counted once the server exists, so that what it holds for itself is part of the baseline.
    // Client and server run in one process, so the count covers both ends of a connection.
    const int Before = OpenDescriptorCount();
    {
        auto Hiscores = MakeHiscores(Server.Endpoint());
        ASSERT_TRUE(Hiscores->FetchHiscores("Fenlow"));
        // One connection stays open on each side while the component holds it.
        const int WhileHeld = OpenDescriptorCount();
        // Starts at 1 because the first lookup has been made already; 199 more bring the total to
        // 200.
        for (int Lookup = 1; Lookup < Lookups; ++Lookup)
            ASSERT_TRUE(Hiscores->FetchHiscores("Fenlow")) << "lookup " << Lookup;
        ExpectRows(Hiscores->Data, {Weaving, Pottery});
        // One descriptor left behind per lookup would raise the count by 199. The connection of
        // the latest lookup is expected to be open still, in place of the first one.
        EXPECT_EQ(OpenDescriptorCount(), WhileHeld);
    }
    // The component has gone, but the server closes its end in its own time; counting without this
    // wait could still find that descriptor open.
    ASSERT_TRUE(Server.WaitUntilIdle(TTestLimits::HangBound));
    EXPECT_EQ(OpenDescriptorCount(), Before);
    EXPECT_EQ(Server.Connections(), Lookups);
}

// ---- Where the reply ended --------------------------------------------------
// Whether a lookup's reply stopped at a limit of the network layer, which the
// window tells apart from a server that answered without rows.

namespace {

struct TReplyEndCase {
    const char* Label;
    std::vector<TServerStep> Script;
    TAfter After;
    // Handed to the component through the endpoint. Short limits let a case reach one within a
    // brief test.
    TNetLimits Limits;
    int Rows;
    // True only where a limit of the client ended the reply, not where the server closed or reset
    // the connection.
    bool AtLimit;
};

void PrintTo(const TReplyEndCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

class THiscoresReplyEnd : public testing::TestWithParam<TReplyEndCase> {};

} // namespace

TEST_P(THiscoresReplyEnd, TellsWhetherTheReplyStoppedAtALimit) {
    const TReplyEndCase& Case = GetParam();
    TScriptedServer Server(Case.Script, Case.After);
    auto Hiscores = MakeHiscores(Server.Endpoint(Case.Limits));
    // Holds for each case, even the reset one: a reply that breaks off does not turn the lookup
    // into a failed connection.
    EXPECT_TRUE(Hiscores->FetchHiscores("Tally"));
    EXPECT_EQ(Hiscores->Data.Count, Case.Rows);
    // Several cases give no rows at all, so this flag is the one thing that separates a reply cut
    // off by a limit from one the server ended.
    EXPECT_EQ(Hiscores->ReplyEndedAtLimit(), Case.AtLimit);
}

// ShortIdle is used both where the reply ends by itself and where it falls silent, so the limit
// being short does not set the flag, only reaching it does. The dripping reply keeps sending and
// so needs the overall limit to stop it, and the endless one needs the size cap.
INSTANTIATE_TEST_SUITE_P(
    Ends, THiscoresReplyEnd,
    testing::Values(
        TReplyEndCase{
            "WholePage", {{TwoRowPage}}, TAfter::KeepOpen, TTestLimits::ShortIdle(), 2, false},
        TReplyEndCase{"ClosedWithoutAByte", {}, TAfter::Close, TTestLimits::ShortIdle(), 0, false},
        TReplyEndCase{"ClosedInsideThePage",
                      {{PageStart}},
                      TAfter::Close,
                      TTestLimits::ShortIdle(),
                      0,
                      false},
        TReplyEndCase{
            "ResetInsideThePage", {{PageStart}}, TAfter::Reset, TTestLimits::ShortIdle(), 0, false},
        TReplyEndCase{"SilentPastTheIdleLimit",
                      {{PageStart}},
                      TAfter::KeepOpen,
                      TTestLimits::ShortIdle(),
                      0,
                      true},
        TReplyEndCase{"DrippingPastTheOverallLimit",
                      {TServerStep::Drip(PageStart + std::string(64, ' '), 5ms)},
                      TAfter::KeepOpen,
                      TTestLimits::ShortOverall(),
                      0,
                      true},
        TReplyEndCase{"EndlessPastTheSizeCap",
                      {{PageStart}, TServerStep::Stream(" ", TServerStep::Endless)},
                      TAfter::KeepOpen,
                      TTestLimits::SmallCap(),
                      0,
                      true}),
    TCaseName());

// A lookup that makes no connection has no reply: a limit that the one
// before it reached is not carried over.
TEST(THiscoresReplyEndAfterwards, NoConnectionReportsNoLimit) {
    // The component and the port text outlive the block, while the server ends with it and stops
    // listening.
    std::unique_ptr<THiscores> Hiscores;
    std::string Port;
    {
        // Headers without a page on a connection that stays open: the lookup connects, then waits
        // until the idle limit stops it.
        TScriptedServer Silent(std::string("HTTP/1.1 200 OK\r\n\r\n"), TAfter::KeepOpen);
        Hiscores = MakeHiscores(Silent.Endpoint(TTestLimits::ShortIdle()));
        ASSERT_TRUE(Hiscores->FetchHiscores("Tally"));
        // Makes sure that the flag was really set; without this the final check would pass even if
        // it were never raised.
        ASSERT_TRUE(Hiscores->ReplyEndedAtLimit());
        Port = Silent.Port();
    }
    const TRefusedPort Refused(Port); // holds the port, so it keeps refusing
    EXPECT_FALSE(Hiscores->FetchHiscores("Tally"));
    EXPECT_FALSE(Hiscores->ReplyEndedAtLimit());
}
