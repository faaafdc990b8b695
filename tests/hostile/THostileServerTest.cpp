#include "HostileLimits.h"
#include "TResourceProbe.h"
#include "core/RSData/RSData.h"
#include "core/regex/TRegExpr.h"
#include "support/HiscorePages.h"
#include "support/HttpFraming.h"
#include "support/OpenDescriptors.h"
#include "support/ProcessMemory.h"
#include "support/TCaseName.h"
#include "support/TScriptedServer.h"
#include "support/TStalledListener.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using TAfter = TScriptedServer::TAfterScript;
using TRead = TScriptedServer::TRequestRead;

using namespace HiscorePages;

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr const char* TestURL = "/hiscores/personal?player=";
constexpr const char* TestName = "Fenlow";
constexpr double BytesPerMiB = 1024.0 * 1024.0;

// Text that never ends a reply: the delimiter in upper case, and near misses.
const std::string Filler = "<div class=\"pad\">no end in sight</div></HTML></htm></html \n";

// Cells of raw bytes that are data, not ends or markup.
const RawHSDat NulCells{"\0Att\0ack"s, "\0"s, "9\0"s, "\0\0\0"s};
const RawHSDat HighCells{"\x80\xFF", "\xC3\xA9", "\xFE", "\x81\x82\x83"};
const RawHSDat MixedCells{"a\0\xC3\xA9 b"s, "\t\x7F", "\xF0\x9F\x98\x80", " \0 "s};
// Cells holding "<": such a row does not have the row shape and is skipped.
const RawHSDat LoneLessCells{"<", "<", "<", "<"};
const RawHSDat LessInLastCell{"Weaving", "1", "57", "1<2"};

std::string RowsHtml(const RawHSDat& Row, int Count) {
    std::string Rows;
    for (int Index = 0; Index < Count; ++Index)
        Rows += RowHtml(Row);
    return Rows;
}

// A row cut off in its second number cell.
std::string CutRowHtml(const RawHSDat& Row) {
    const std::string Whole = RowHtml(Row);
    return Whole.substr(0, Whole.find(Row.Level));
}

// A misbehaving server, the limits of the lookup against it, and what the lookup
// must come back with.
struct THostileCase {
    const char* Label;
    std::vector<TServerStep> Script;
    TAfter After = TAfter::KeepOpen;
    TRead Read = TRead::UntilHeaderEnd;
    TNetLimits Limits = {};
    // Only a hang takes longer.
    milliseconds TimeBound = THostileLimits::PromptBound;
    // The rows found go round this cycle: row i equals RowCycle[i % size].
    std::vector<RawHSDat> RowCycle = {};
    int MinRows = 0;
    int MaxRows = 0;
    // When set, the server must not have pushed more than this into the client.
    std::optional<std::uint64_t> MaxBytesSent = std::nullopt;
};

void PrintTo(const THostileCase& Case, std::ostream* Out) {
    *Out << Case.Label;
}

const std::string ChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// The body of a page up to and with its first rows, as the first chunk.
const std::string FirstChunk =
    HttpFraming::Chunk(HttpFraming::BodyOf(PageStart) + RowHtml(Weaving) + RowHtml(Pottery));

milliseconds OverallPlusMargin(const TNetLimits& Limits) {
    return Limits.OverallTimeout + THostileLimits::HangMargin;
}

std::vector<THostileCase> HostileCases() {
    using L = THostileLimits;
    const TNetLimits Short = L::ShortLimits();
    const std::string RowsThenCut = PageStart + RowHtml(Weaving) + RowHtml(Pottery);
    return {
        {.Label = "AcceptsAndNeverSends",
         .Script = {},
         .Limits = Short,
         .TimeBound = OverallPlusMargin(Short)},
        {.Label = "DripsOneByteAtATimeForever",
         .Script = {{PageStart + RowHtml(Weaving)}, TServerStep::Drip(" ", L::DripInterval)},
         .Limits = Short,
         .TimeBound = OverallPlusMargin(Short),
         .RowCycle = {Weaving},
         .MinRows = 1,
         .MaxRows = 1},
        {.Label = "StopsInTheMiddleOfARow",
         .Script = {{RowsThenCut + CutRowHtml(Joinery)}},
         .Limits = Short,
         .TimeBound = OverallPlusMargin(Short),
         .RowCycle = {Weaving, Pottery},
         .MinRows = 2,
         .MaxRows = 2},
        {.Label = "SendsOneGibibyteWithoutTheDelimiter",
         .Script = {{PageStart + RowHtml(Weaving)}, TServerStep::Stream(Filler, L::HugeReplyBytes)},
         .RowCycle = {Weaving},
         .MinRows = 1,
         .MaxRows = 1,
         .MaxBytesSent = L::StreamedBytesBound},
        {.Label = "SendsManyRowsThenClosesWithoutTheDelimiter",
         .Script = {{PageStart},
                    TServerStep::Stream(RowHtml(Weaving),
                                        static_cast<std::uint64_t>(L::RowsBeforeClose) *
                                            RowHtml(Weaving).size())},
         .After = TAfter::Close,
         .RowCycle = {Weaving},
         .MinRows = L::RowsBeforeClose,
         .MaxRows = L::RowsBeforeClose},
        // Bytes in flight when the reset arrives may be dropped on the client's
        // side, so the rows are at most those sent.
        {.Label = "ResetsTheConnectionMidReply",
         .Script = {{PageStart + RowsHtml(Weaving, L::RowsPerPartBeforeReset)},
                    {RowsHtml(Weaving, L::RowsPerPartBeforeReset) + CutRowHtml(Pottery),
                     L::StepPause}},
         .After = TAfter::Reset,
         .RowCycle = {Weaving},
         .MinRows = 0,
         .MaxRows = 2 * L::RowsPerPartBeforeReset},
        // The request goes into a connection that is gone: no SIGPIPE, no failure.
        {.Label = "ClosesBeforeReadingTheRequest",
         .Script = {},
         .After = TAfter::Close,
         .Read = TRead::Skip},
        {.Label = "SendsNulHighAndLessThanBytesInCells",
         .Script = {{PageStart + RowHtml(NulCells) + RowHtml(LoneLessCells) + RowHtml(HighCells) +
                     RowHtml(LessInLastCell) + RowHtml(MixedCells) + PageEnd}},
         .RowCycle = {NulCells, HighCells, MixedCells},
         .MinRows = 3,
         .MaxRows = 3},
        {.Label = "SendsGarbageForeverAfterAValidPage",
         .Script = {{PageStart + RowHtml(Weaving) + RowHtml(Pottery) + PageEnd},
                    TServerStep::Stream(RowHtml(Joinery) + "\0\xFF<<"s + Filler,
                                        TServerStep::Endless)},
         .RowCycle = {Weaving, Pottery},
         .MinRows = 2,
         .MaxRows = 2,
         .MaxBytesSent = L::StreamedBytesBound},
        // Framing that never ends: the reply cap ends the read.
        {.Label = "ChunkLargerThanTheCapStreamedForever",
         .Script = {{ChunkedHead + FirstChunk + "ffffffffffff\r\n"},
                    TServerStep::Stream(Filler, TServerStep::Endless)},
         .RowCycle = {Weaving, Pottery},
         .MinRows = 2,
         .MaxRows = 2,
         .MaxBytesSent = L::StreamedBytesBound},
        {.Label = "EndlessOneByteChunks",
         .Script = {{ChunkedHead + FirstChunk},
                    TServerStep::Stream(HttpFraming::Chunk(" "), TServerStep::Endless)},
         .RowCycle = {Weaving, Pottery},
         .MinRows = 2,
         .MaxRows = 2,
         .MaxBytesSent = L::StreamedBytesBound},
        {.Label = "EndlessChunkExtension",
         .Script = {{ChunkedHead + FirstChunk + "5"},
                    TServerStep::Stream(";name=value", TServerStep::Endless)},
         .RowCycle = {Weaving, Pottery},
         .MinRows = 2,
         .MaxRows = 2,
         .MaxBytesSent = L::StreamedBytesBound},
        {.Label = "EndlessTrailer",
         .Script = {{ChunkedHead + FirstChunk + "0\r\n"},
                    TServerStep::Stream("X-Pad: 1\r\n", TServerStep::Endless)},
         .RowCycle = {Weaving, Pottery},
         .MinRows = 2,
         .MaxRows = 2,
         .MaxBytesSent = L::StreamedBytesBound},
        {.Label = "EndlessHeaderSection",
         .Script = {{"HTTP/1.1 200 OK\r\n"},
                    TServerStep::Stream("X-Pad: 1\r\n", TServerStep::Endless)},
         .MaxBytesSent = L::StreamedBytesBound},
        {.Label = "EndlessInterimReplies",
         .Script = {TServerStep::Stream("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n",
                                        TServerStep::Endless)},
         .MaxBytesSent = L::StreamedBytesBound},
    };
}

// Index of the first row that leaves the cycle, or the number of rows.
std::size_t FirstRowOffCycle(const std::vector<RawHSDat>& Rows,
                             const std::vector<RawHSDat>& Cycle) {
    for (std::size_t Index = 0; Index < Rows.size(); ++Index)
        if (Cycle.empty() || !(Rows[Index] == Cycle[Index % Cycle.size()]))
            return Index;
    return Rows.size();
}

void ExpectRows(const HiscoreData& Data, const THostileCase& Case) {
    EXPECT_EQ(static_cast<std::size_t>(Data.Count), Data.Rows.size());
    EXPECT_GE(Data.Count, Case.MinRows);
    EXPECT_LE(Data.Count, Case.MaxRows);
    const std::size_t OffCycle = FirstRowOffCycle(Data.Rows, Case.RowCycle);
    EXPECT_EQ(OffCycle, Data.Rows.size())
        << "row " << OffCycle << " is " << testing::PrintToString(Data.Rows[OffCycle]);
}

struct TRowFigures {
    long long ElapsedMs = 0;
    std::int32_t Rows = 0;
    std::uint64_t BytesSent = 0;
};

void PrintFigures(const char* Label, const TRowFigures& Figures, const TResourceProbe& Probe,
                  int DescriptorsAfter) {
    std::cout << "[hostile] " << Label << ": " << Figures.ElapsedMs << " ms, " << Figures.Rows
              << " rows, server sent " << static_cast<double>(Figures.BytesSent) / BytesPerMiB
              << " MiB, RSS delta " << static_cast<double>(Probe.ResidentGrowth()) / BytesPerMiB
              << " MiB, peak RSS delta " << static_cast<double>(Probe.PeakGrowth()) / BytesPerMiB
              << " MiB, descriptors " << Probe.DescriptorsBefore() << " -> " << DescriptorsAfter
              << std::endl;
}

} // namespace

// ---- Replies ----------------------------------------------------------------

class THostileServer : public testing::TestWithParam<THostileCase> {};

TEST_P(THostileServer, LookupReturnsInTimeWithTheRowsReadAndReleasesEverything) {
    const THostileCase& Case = GetParam();
    const TResourceProbe Probe;
    TRowFigures Figures;
    {
        TScriptedServer Server(Case.Script, Case.After, Case.Read);
        {
            THiscores Hiscores(Server.Endpoint(Case.Limits));
            Hiscores.SetHiscoresURL(TestURL);
            const auto Start = Clock::now();
            // Connected, so the lookup succeeds with whatever was read.
            EXPECT_TRUE(Hiscores.FetchHiscores(TestName));
            const auto Elapsed = Clock::now() - Start;
            Figures.ElapsedMs = std::chrono::duration_cast<milliseconds>(Elapsed).count();
            Figures.Rows = Hiscores.Data.Count;
            EXPECT_LT(Elapsed, Case.TimeBound);
            EXPECT_EQ(Hiscores.Data.Username, TestName);
            ExpectRows(Hiscores.Data, Case);
        }
        // Destroying the component closed its connection, and the server saw it go.
        EXPECT_TRUE(Server.WaitUntilIdle(THostileLimits::ServerNoticeWait));
        Figures.BytesSent = Server.BytesSent();
    }
    const int DescriptorsAfter = OpenDescriptorCount();
    PrintFigures(Case.Label, Figures, Probe, DescriptorsAfter);
    EXPECT_EQ(DescriptorsAfter, Probe.DescriptorsBefore());
    if (ResidentSizeIsMeaningful) {
        EXPECT_LT(Probe.PeakGrowth(), static_cast<long long>(THostileLimits::PeakGrowthBound));
    }
    if (Case.MaxBytesSent) {
        EXPECT_LE(Figures.BytesSent, *Case.MaxBytesSent);
    }
}

INSTANTIATE_TEST_SUITE_P(Misbehaviours, THostileServer, testing::ValuesIn(HostileCases()),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// ---- Connections ------------------------------------------------------------

TEST(THostileListener, ServerThatNeverCompletesTheConnectFailsAtTheConnectLimit) {
    const TResourceProbe Probe;
    {
        TStalledListener Listener;
        THiscores Hiscores(THiscoresEndpoint{LoopbackAddress, Listener.Port(),
                                             THostileLimits::ShortConnectLimits()});
        Hiscores.SetHiscoresURL(TestURL);
        const auto Start = Clock::now();
        EXPECT_FALSE(Hiscores.FetchHiscores(TestName));
        const auto Elapsed = Clock::now() - Start;
        std::cout << "[hostile] ServerThatNeverCompletesTheConnect: "
                  << std::chrono::duration_cast<milliseconds>(Elapsed).count() << " ms"
                  << std::endl;
        // Neither refused nor connected: the connect limit is what ended it.
        EXPECT_GE(Elapsed, THostileLimits::ShortConnect);
        EXPECT_LT(Elapsed, THostileLimits::ShortConnect + THostileLimits::HangMargin);
        EXPECT_EQ(Hiscores.Data.Count, 0);
        EXPECT_TRUE(Hiscores.Data.Rows.empty());
        EXPECT_EQ(Hiscores.Data.Username, TestName);
    }
    EXPECT_EQ(OpenDescriptorCount(), Probe.DescriptorsBefore());
}

// ---- Extraction without machine code ------------------------------------------

// A page of '">' openers with no '<' among them, then a row tail that fails and
// one row that fits. PCRE2's interpreter on its own tries every opener and
// scans the run behind each again: quadratic, about 45 s at 64 KiB, weeks at
// the reply cap. The extraction must stay linear on the interpreter, as on a
// system that forbids executable memory; a hang ends at the suite's timeout.
struct TOpenersCase {
    const char* Label;
    std::size_t Bytes;
};

class THostileOpeners : public testing::TestWithParam<std::tuple<TOpenersCase, bool>> {};

TEST_P(THostileOpeners, PageOfRowOpenersYieldsTheOneRowThatFits) {
    const auto& [Case, Jit] = GetParam();
    const TRegExpr::TJitScope Engine(Jit);
    const std::string FailingTail = "</a></td> <td align=\"right\">1</td>";
    const std::string Row = RowHtml(Weaving) + PageEnd;
    std::string Reply = PageStart + "<td>";
    while (Reply.size() + FailingTail.size() + Row.size() + 2 <= Case.Bytes)
        Reply += "\">";
    Reply += FailingTail + Row;

    TScriptedServer Server(Reply);
    THiscores Hiscores(Server.Endpoint());
    Hiscores.SetHiscoresURL(TestURL);
    EXPECT_TRUE(Hiscores.FetchHiscores(TestName));
    ASSERT_EQ(Hiscores.Data.Count, 1);
    EXPECT_EQ(Hiscores.Data.Rows, std::vector<RawHSDat>{Weaving});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, THostileOpeners,
    testing::Combine(testing::Values(TOpenersCase{"QuadraticAt64KiB", 64 * 1024},
                                     TOpenersCase{"JustUnderTheReplyCap",
                                                  TNetLimits::DefaultMaxReplyBytes - 1024}),
                     testing::Bool()),
    TCaseAndEngineName());
