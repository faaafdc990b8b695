#include "RSData/RSData.h"
#include "support/HiscorePages.h"
#include "support/OpenDescriptors.h"
#include "support/TCaseName.h"
#include "support/TMessageRecorder.h"
#include "support/TRefusedPort.h"
#include "support/TScriptedServer.h"
#include "support/TTestLimits.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TAfter = TScriptedServer::TAfterScript;

using namespace HiscorePages;

namespace {

constexpr const char* TestURL = "/hiscores/personal?player=";
constexpr const char* Delimiter = "</html>";

std::unique_ptr<THiscores> MakeHiscores(const THiscoresEndpoint& Endpoint) {
    auto Hiscores = std::make_unique<THiscores>(Endpoint);
    Hiscores->SetHiscoresURL(TestURL);
    return Hiscores;
}

void ExpectCountMatchesRows(const HiscoreData& Data) {
    EXPECT_EQ(static_cast<std::size_t>(Data.Count), Data.Rows.size());
}

void ExpectRows(const HiscoreData& Data, const std::vector<RawHSDat>& Expected) {
    ExpectCountMatchesRows(Data);
    EXPECT_EQ(Data.Rows, Expected);
}

std::string ExpectedRequest(const std::string& EncodedName) {
    return std::string("GET ") + TestURL + EncodedName +
           " HTTP/1.1\r\nHost: " + THiscores::HiscoresHost + "\r\n\r\n";
}

} // namespace

// ---- Request ----------------------------------------------------------------

struct TEncodingCase {
    const char* Label;
    std::string Name;
    std::string Encoded;
};

class THiscoresRequest : public testing::TestWithParam<TEncodingCase> {};

TEST_P(THiscoresRequest, SendsThreeLinesWithThePercentEncodedName) {
    TScriptedServer Server(Page(""));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    EXPECT_TRUE(Hiscores->FetchHiscores(GetParam().Name));
    EXPECT_EQ(Server.Request(), ExpectedRequest(GetParam().Encoded));
    EXPECT_EQ(Hiscores->Data.Username, GetParam().Name);
    ExpectCountMatchesRows(Hiscores->Data);
}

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
        TEncodingCase{"Utf8Name", "J\xC3\xB6rg", "J%C3%B6rg"}),
    TCaseName());

// ---- Reply ------------------------------------------------------------------

class THiscoresSplitDelimiter : public testing::TestWithParam<std::size_t> {};

TEST_P(THiscoresSplitDelimiter, EndsTheReplySoLaterRowsAreNotExtracted) {
    const std::string Whole = Delimiter;
    const std::size_t Split = GetParam();
    TScriptedServer Server(std::vector<TServerStep>{
        {PageStart + RowHtml(Attack) + "</table></body>" + Whole.substr(0, Split), 0ms},
        {Whole.substr(Split) + RowHtml(Defence), TTestLimits::StepPause}});
    auto Hiscores = MakeHiscores(Server.Endpoint());
    EXPECT_TRUE(Hiscores->FetchHiscores("Fenlow"));
    ExpectRows(Hiscores->Data, {Attack});
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, THiscoresSplitDelimiter, testing::Range<std::size_t>(0, 8));

struct TReplyCase {
    const char* Label;
    std::vector<TServerStep> Script;
    TAfter After;
    TNetLimits Limits;
    std::vector<RawHSDat> Expected;
};

std::vector<TServerStep> DripAfter(const std::string& First, int Drips, const std::string& Last) {
    std::vector<TServerStep> Script{{First, 0ms}};
    for (int Drip = 0; Drip < Drips; ++Drip)
        Script.push_back({" ", TTestLimits::StepPause});
    Script.push_back({Last, TTestLimits::StepPause});
    return Script;
}

class THiscoresReply : public testing::TestWithParam<TReplyCase> {};

TEST_P(THiscoresReply, SucceedsWithTheRowsOfTheTextRead) {
    const TReplyCase& Case = GetParam();
    TScriptedServer Server(Case.Script, Case.After);
    auto Hiscores = MakeHiscores(Server.Endpoint(Case.Limits));
    const auto Start = Clock::now();
    EXPECT_TRUE(Hiscores->FetchHiscores("Fenlow"));
    EXPECT_LT(Clock::now() - Start, TTestLimits::HangBound);
    EXPECT_EQ(Hiscores->Data.Username, "Fenlow");
    ExpectRows(Hiscores->Data, Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, THiscoresReply,
    testing::Values(
        TReplyCase{"UpperCaseDelimiterDoesNotEnd",
                   {{PageStart + RowHtml(Attack) + "</HTML>" + RowHtml(Defence) + Delimiter +
                         RowHtml(Strength),
                     0ms}},
                   TAfter::KeepOpen,
                   TNetLimits{},
                   {Attack, Defence}},
        TReplyCase{"ServerClosesBeforeDelimiter",
                   {{PageStart + RowHtml(Attack) + RowHtml(Defence), 0ms}},
                   TAfter::Close,
                   TNetLimits{},
                   {Attack, Defence}},
        TReplyCase{"ServerSendsNothingAndCloses", {}, TAfter::Close, TNetLimits{}, {}},
        TReplyCase{
            "ErrorPageWithoutRows",
            {{"HTTP/1.1 404 Not Found\r\n\r\n<html><body>No such player</body></html>", 0ms}},
            TAfter::KeepOpen,
            TTestLimits::ShortIdle(),
            {}},
        TReplyCase{"IdleTimeoutKeepsRowsSoFar",
                   {{PageStart + RowHtml(Attack), 0ms}},
                   TAfter::KeepOpen,
                   TTestLimits::ShortIdle(),
                   {Attack}},
        TReplyCase{"OverallTimeoutKeepsRowsSoFar",
                   DripAfter(PageStart + RowHtml(Attack), 30, RowHtml(Defence) + PageEnd),
                   TAfter::KeepOpen,
                   TTestLimits::ShortOverall(),
                   {Attack}},
        TReplyCase{
            "ReplyEndsAtTheSizeCap",
            {{PageStart + RowHtml(Attack) + std::string(2 * TTestLimits::SmallReplyCap, 'x') +
                  RowHtml(Defence) + PageEnd,
              0ms}},
            TAfter::KeepOpen,
            TTestLimits::SmallCap(),
            {Attack}}),
    TCaseName());

// ---- Failure to connect -----------------------------------------------------

struct TFailureCase {
    const char* Label;
    std::string Host; // empty: 127.0.0.1 at a refused port
};

class THiscoresNoConnection : public testing::TestWithParam<TFailureCase> {};

TEST_P(THiscoresNoConnection, FailsSilentlyWithNoRowsAndTheNameKept) {
    TRefusedPort Refused;
    THiscoresEndpoint Endpoint{GetParam().Host.empty() ? "127.0.0.1" : GetParam().Host,
                               Refused.Port(), TNetLimits{}};
    auto Hiscores = MakeHiscores(Endpoint);
    TMessageRecorder Recorder;
    EXPECT_FALSE(Hiscores->FetchHiscores("Some Player"));
    EXPECT_EQ(Hiscores->Data.Username, "Some Player");
    EXPECT_EQ(Hiscores->Data.Count, 0);
    ExpectRows(Hiscores->Data, {});
    EXPECT_TRUE(Recorder.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Causes, THiscoresNoConnection,
                         testing::Values(TFailureCase{"RefusedPort", ""},
                                         TFailureCase{"UnresolvableName", "no-such-host.invalid"},
                                         TFailureCase{"InvalidDottedAddress", "999.1.1.1"}),
                         TCaseName());

TEST(THiscoresLookups, FailedLookupLeavesNoRowsOfTheEarlierOne) {
    auto Server = std::make_unique<TScriptedServer>(Page(RowHtml(Attack) + RowHtml(Defence)));
    auto Hiscores = MakeHiscores(Server->Endpoint());
    ASSERT_TRUE(Hiscores->FetchHiscores("First"));
    ExpectRows(Hiscores->Data, {Attack, Defence});

    Server.reset(); // its port now refuses connections
    EXPECT_FALSE(Hiscores->FetchHiscores("Second"));
    EXPECT_EQ(Hiscores->Data.Username, "Second");
    ExpectRows(Hiscores->Data, {});
}

TEST(THiscoresLookups, EachLookupMakesANewConnectionAndReplacesTheRows) {
    TScriptedServer Server(Page(RowHtml(Attack)));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    ASSERT_TRUE(Hiscores->FetchHiscores("First"));
    ASSERT_TRUE(Hiscores->FetchHiscores("Second"));
    EXPECT_EQ(Server.Connections(), 2);
    EXPECT_EQ(Server.Request(), ExpectedRequest("Second"));
    ExpectRows(Hiscores->Data, {Attack});
}

// ---- Row extraction ---------------------------------------------------------

// The tail of a row that the pattern matches, with nothing around it.
std::string RowTail(const RawHSDat& Row) {
    return "\">" + Row.Skill + "</a></td> <td align=\"right\">" + Row.Rank +
           "</td> <td align=\"right\">" + Row.Level + "</td> <td align=\"right\">" + Row.Exp +
           "</td>";
}

struct TExtractionCase {
    const char* Label;
    std::string Rows;
    std::vector<RawHSDat> Expected;
};

class THiscoresExtraction : public testing::TestWithParam<TExtractionCase> {};

TEST_P(THiscoresExtraction, FindsExactlyTheRowsThatFitThePattern) {
    TScriptedServer Server(Page(GetParam().Rows));
    auto Hiscores = MakeHiscores(Server.Endpoint());
    EXPECT_TRUE(Hiscores->FetchHiscores("Fenlow"));
    ExpectRows(Hiscores->Data, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, THiscoresExtraction,
    testing::Values(
        TExtractionCase{"RowsInPageOrder",
                        RowHtml(Attack) + RowHtml(Defence) + RowHtml(Strength),
                        {Attack, Defence, Strength}},
        TExtractionCase{"PageWithoutRows", "<tr><td>Player not found</td></tr>", {}},
        TExtractionCase{"UpperCaseTagsKeepCapturedCase",
                        "<TR><TD><A HREF=\"x\">MiXeD</A></TD> <TD ALIGN=\"RIGHT\">Rk</TD> "
                        "<TD ALIGN=\"RIGHT\">Lv</TD> <TD Align=\"Right\">Xp</Td></TR>",
                        {{"MiXeD", "Rk", "Lv", "Xp"}}},
        TExtractionCase{"TwoBlanksBetweenCellsSkipped",
                        RowHtml(Attack) + RowHtml(Defence, "  ") + RowHtml(Strength),
                        {Attack, Strength}},
        TExtractionCase{"TabBetweenCellsSkipped",
                        RowHtml(Attack) + RowHtml(Defence, "\t") + RowHtml(Strength),
                        {Attack, Strength}},
        TExtractionCase{"LineBreakBetweenCellsSkipped",
                        RowHtml(Attack) + RowHtml(Defence, "\n") + RowHtml(Strength, "\r\n"),
                        {Attack}},
        TExtractionCase{
            "NoBlankBetweenCellsSkipped", RowHtml(Attack, "") + RowHtml(Defence), {Defence}},
        TExtractionCase{"EmptyCellSkipped",
                        RowHtml(Attack) + RowHtml({"Defence", "2,048", "", "1"}) +
                            RowHtml({"", "1", "2", "3"}) + RowHtml(Strength),
                        {Attack, Strength}},
        TExtractionCase{"MarkupInCellSkipped",
                        RowHtml(Attack) + RowHtml({"Defence", "<b>2,048</b>", "98", "1"}) +
                            RowHtml({"<span>Magic</span>", "1", "2", "3"}) + RowHtml(Strength),
                        {Attack, Strength}},
        TExtractionCase{"OtherAttributeTextSkipped",
                        RowHtml(Attack) +
                            "<tr><td><a href=\"x\">Defence</a></td> <td align=\"left\">1</td> "
                            "<td align=\"right\">2</td> <td align=\"right\">3</td></tr>" +
                            "<tr><td><a href=\"x\">Magic</a></td> <td align='right'>1</td> "
                            "<td align='right'>2</td> <td align='right'>3</td></tr>" +
                            RowHtml(Strength),
                        {Attack, Strength}},
        TExtractionCase{"BlanksLineBreaksAndSeparatorsKept",
                        RowHtml({" Hit points ", "  12,345", "9\n9", "1\r\n234,567 "}),
                        {{" Hit points ", "  12,345", "9\n9", "1\r\n234,567 "}}},
        TExtractionCase{
            "SameRowTwiceGivesTwoRows", RowHtml(Attack) + RowHtml(Attack), {Attack, Attack}},
        TExtractionCase{"NextMatchStartsRightAfterThePrevious",
                        "<tr><td>" + RowTail(Attack) + RowTail(Defence) + RowTail(Strength),
                        {Attack, Defence, Strength}},
        TExtractionCase{"MatchNeverStartsInsideAnEarlierMatch",
                        RowHtml({"x\">y", "1", "2", "3"}),
                        {{"x\">y", "1", "2", "3"}}},
        TExtractionCase{"NulBytesAreData",
                        std::string("<!--\0-->", 8) +
                            RowHtml({std::string("Att\0ack", 7), "1", std::string("9\0", 2), "3"}),
                        {{std::string("Att\0ack", 7), "1", std::string("9\0", 2), "3"}}}),
    TCaseName());

// ---- HiscoresURL ------------------------------------------------------------

TEST(THiscoresURL, NewComponentHoldsNothing) {
    THiscores Hiscores;
    EXPECT_EQ(Hiscores.HiscoresURL(), "");
    EXPECT_EQ(Hiscores.Data.Username, "");
    ExpectRows(Hiscores.Data, {});
}

TEST(THiscoresURL, EmptyValueKeepsTheOldOneAndShowsTheMessageOnce) {
    THiscores Hiscores;
    Hiscores.SetHiscoresURL("/old?user=");
    TMessageRecorder Recorder;
    Hiscores.SetHiscoresURL("");
    EXPECT_EQ(Hiscores.HiscoresURL(), "/old?user=");
    EXPECT_EQ(Recorder.Messages(),
              std::vector<std::string>{"Hiscores URL must be a valid string!"});
}

TEST(THiscoresURL, OneCharacterValueIsStoredSilently) {
    THiscores Hiscores;
    Hiscores.SetHiscoresURL("/old?user=");
    TMessageRecorder Recorder;
    Hiscores.SetHiscoresURL("/");
    EXPECT_EQ(Hiscores.HiscoresURL(), "/");
    EXPECT_TRUE(Recorder.Messages().empty());
}

// ---- Resources --------------------------------------------------------------

TEST(THiscoresResources, ManyLookupsLeaveTheDescriptorCountUnchanged) {
    constexpr int Lookups = 200;
    TScriptedServer Server(Page(RowHtml(Attack) + RowHtml(Defence)));
    const int Before = OpenDescriptorCount();
    {
        auto Hiscores = MakeHiscores(Server.Endpoint());
        ASSERT_TRUE(Hiscores->FetchHiscores("Fenlow"));
        // One connection stays open on each side while the component holds it.
        const int WhileHeld = OpenDescriptorCount();
        for (int Lookup = 1; Lookup < Lookups; ++Lookup)
            ASSERT_TRUE(Hiscores->FetchHiscores("Fenlow")) << "lookup " << Lookup;
        ExpectRows(Hiscores->Data, {Attack, Defence});
        EXPECT_EQ(OpenDescriptorCount(), WhileHeld);
    }
    ASSERT_TRUE(Server.WaitUntilIdle(TTestLimits::HangBound));
    EXPECT_EQ(OpenDescriptorCount(), Before);
    EXPECT_EQ(Server.Connections(), Lookups);
}
