// Whether a lookup's reply stopped at a limit of the network layer, which the
// window tells apart from a server that answered without rows.
#include "core/RSData/RSData.h"
#include "support/HiscorePages.h"
#include "support/TRefusedPort.h"
#include "support/TScriptedServer.h"
#include "support/TTestLimits.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using TAfter = TScriptedServer::TAfterScript;

namespace {

constexpr const char* TestURL = "/hiscores/personal?player=";

// Script and After say what the server does, Limits what the client puts up with; the last three
// fields are the outcome expected of the lookup.
struct TReplyEndCase {
    const char* Name;
    std::vector<TServerStep> Script;
    TAfter After;
    TNetLimits Limits;
    bool Connected;
    int Rows;
    bool AtLimit;
};

// This text and the next stand above the table that copies them, because objects at this level are
// built in the order they are written.
const std::string Page = HiscorePages::Page(HiscorePages::NumberedRows(2));
// A page begun, its rows never coming.
const std::string PageStart = "HTTP/1.1 200 OK\r\n\r\n<html>";

// The first four replies end by their own content, by a close or by a reset, none of which counts
// as a limit. The last three each run into a different one: silence, total time and size.
// Connected is true throughout, since a broken reply still had a connection.
const std::vector<TReplyEndCase> ReplyEndCases = {
    {"WholePage", {{Page}}, TAfter::KeepOpen, TTestLimits::ShortIdle(), true, 2, false},
    {"ClosedWithoutAByte", {}, TAfter::Close, TTestLimits::ShortIdle(), true, 0, false},
    {"ClosedInsideThePage", {{PageStart}}, TAfter::Close, TTestLimits::ShortIdle(), true, 0, false},
    {"ResetInsideThePage", {{PageStart}}, TAfter::Reset, TTestLimits::ShortIdle(), true, 0, false},
    {"SilentPastTheIdleLimit",
     {{PageStart}},
     TAfter::KeepOpen,
     TTestLimits::ShortIdle(),
     true,
     0,
     true},
    {"DrippingPastTheOverallLimit",
     {TServerStep::Drip(PageStart + std::string(64, ' '), 5ms)},
     TAfter::KeepOpen,
     TTestLimits::ShortOverall(),
     true,
     0,
     true},
    {"EndlessPastTheSizeCap",
     {{PageStart}, TServerStep::Stream(" ", TServerStep::Endless)},
     TAfter::KeepOpen,
     TTestLimits::SmallCap(),
     true,
     0,
     true},
};

void PrintTo(const TReplyEndCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class THiscoresReplyEnd : public testing::TestWithParam<TReplyEndCase> {};

TEST_P(THiscoresReplyEnd, TellsWhetherTheReplyStoppedAtALimit) {
    const TReplyEndCase& Case = GetParam();
    TScriptedServer Server(Case.Script, Case.After);
    THiscores Hiscores(Server.Endpoint(Case.Limits));
    Hiscores.SetHiscoresURL(TestURL);
    EXPECT_EQ(Hiscores.FetchHiscores("Tally"), Case.Connected);
    EXPECT_EQ(Hiscores.Data.Count, Case.Rows);
    EXPECT_EQ(Hiscores.ReplyEndedAtLimit(), Case.AtLimit);
}

INSTANTIATE_TEST_SUITE_P(Ends, THiscoresReplyEnd, testing::ValuesIn(ReplyEndCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A lookup that makes no connection has no reply: a limit that the one
// before it reached is not carried over.
TEST(THiscoresReplyEndAfterwards, NoConnectionReportsNoLimit) {
    // Declared outside the block so that the component outlives the server, whose end frees the
    // port for the refusal below.
    std::unique_ptr<THiscores> Hiscores;
    std::string Port;
    {
        // The headers arrive but no page follows and the connection stays open, so only the idle
        // limit can end this lookup.
        TScriptedServer Silent(std::string("HTTP/1.1 200 OK\r\n\r\n"), TAfter::KeepOpen);
        Hiscores = std::make_unique<THiscores>(Silent.Endpoint(TTestLimits::ShortIdle()));
        Hiscores->SetHiscoresURL(TestURL);
        // Running into the limit is still a successful lookup; only ReplyEndedAtLimit tells the
        // difference.
        ASSERT_TRUE(Hiscores->FetchHiscores("Tally"));
        ASSERT_TRUE(Hiscores->ReplyEndedAtLimit());
        Port = Silent.Port();
    }
    const TRefusedPort Refused(Port); // holds the port, so it keeps refusing
    // The component still points at the same port, which now refuses, so the flag set by the first
    // lookup must be cleared although no reply is read.
    EXPECT_FALSE(Hiscores->FetchHiscores("Tally"));
    EXPECT_FALSE(Hiscores->ReplyEndedAtLimit());
}

} // namespace
