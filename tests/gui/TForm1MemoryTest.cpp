// The window's memory after the lookup that follows a hostile result: the
// freed rows, reply and grid texts go back to the system, so the window is
// back near its resident size at rest. Each case prints its figures.
//
// The grid keeps the texts of its first 24 rows for the column widths until
// they are written over, hidden or not: after a smaller result in between,
// the costly texts it did not reach go only with the lookup after it.
#include "GuiTestSupport.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr std::size_t MiB = std::size_t{1024} * 1024;
// How far above rest the window may stay after the next lookup.
constexpr std::size_t ResidentBoundAboveRest = 5 * MiB;
constexpr int RealisticRows = 24;
constexpr int ManyRows = 67'000;
constexpr int HugeRows = 100'000;
constexpr std::size_t LongCellBytes = std::size_t{5} * 1000 * 1000;
// Cells of every measured row: the grid keeps what a smaller result leaves.
constexpr std::size_t LongRowCellBytes = 200'000;
constexpr int SmallerRows = 2;

std::string RealisticPage() {
    return HiscorePage(NumberedRows(RealisticRows));
}

std::string LongCellsPage() {
    const std::string Cell(LongCellBytes, 'W');
    return HiscorePage({{Cell, "1", std::string(LongCellBytes, '7'), Cell}});
}

std::string LongRowsPage() {
    const std::string Cell(LongRowCellBytes, 'W');
    return HiscorePage(std::vector<RawHSDat>(RealisticRows, {Cell, "1", Cell, Cell}));
}

struct TMemoryCase {
    const char* Label;
    std::function<std::string()> Page;
    int Rows;
    // Rows of an ordinary lookup between the costly one and the next; 0: none.
    int RowsBetween = 0;
};

const TMemoryCase MemoryCases[] = {
    {"ManyRows", [] { return HiscorePage(NumberedRows(ManyRows)); }, ManyRows},
    {"LongCells", LongCellsPage, 1},
    {"HugeReply", [] { return HiscorePage(NumberedRows(HugeRows)); }, HugeRows},
    {"LongRowsThenFewer", LongRowsPage, RealisticRows, SmallerRows},
};

// Replies of some megabytes get more time than a page's.
TNetLimits LongReplyLimits() {
    TNetLimits Limits = TestLimits();
    Limits.OverallTimeout = std::chrono::seconds(60);
    return Limits;
}

double InMiB(std::size_t Bytes) {
    return static_cast<double>(Bytes) / static_cast<double>(MiB);
}

class TForm1MemoryAfterNextLookup : public testing::TestWithParam<TMemoryCase> {
protected:
    // A lookup with the window's own component, then the paint it causes.
    void Lookup() {
        Form->btnLookup->Click();
        QApplication::processEvents();
    }

    std::unique_ptr<TForm1> Form = ShowForm();
};

std::string CaseLabel(const testing::TestParamInfo<TMemoryCase>& Info) {
    return Info.param.Label;
}

} // namespace

TEST_P(TForm1MemoryAfterNextLookup, IsBackWithinTheBoundOfRest) {
    if (!ResidentSizeIsMeaningful)
        GTEST_SKIP() << "the resident size holds the sanitizer's own memory";
    const TMemoryCase& Case = GetParam();
    // One server and one component for every lookup, as the program has.
    TScriptedServer Server(RealisticPage(), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server, LongReplyLimits());
    // At rest: after an ordinary lookup, which allocates what every lookup needs.
    Lookup();
    ASSERT_EQ(Form->hsLookup->Data.Count, RealisticRows);
    const std::size_t Rest = ResidentBytes();

    Server.SetReply(Case.Page());
    Lookup();
    ASSERT_EQ(Form->hsLookup->Data.Count, Case.Rows);
    const std::size_t Held = ResidentBytes();
    if (Case.RowsBetween > 0) {
        Server.SetReply(HiscorePage(NumberedRows(Case.RowsBetween)));
        Lookup();
        ASSERT_EQ(Form->hsLookup->Data.Count, Case.RowsBetween);
    }

    Server.SetReply(RealisticPage());
    Lookup();
    ASSERT_EQ(Form->hsLookup->Data.Count, RealisticRows);
    const std::size_t After = ResidentBytes();
    std::printf("[memory] %s: resident at rest %.1f MiB, with the result %.1f MiB, after the "
                "next lookup %.1f MiB\n",
                Case.Label, InMiB(Rest), InMiB(Held), InMiB(After));
    EXPECT_LE(After, Rest + ResidentBoundAboveRest);
}

INSTANTIATE_TEST_SUITE_P(HostilePages, TForm1MemoryAfterNextLookup, testing::ValuesIn(MemoryCases),
                         CaseLabel);
