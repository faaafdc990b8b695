/*
 * Checks that a lookup that goes wrong leaves the window usable. One group throws from the
 * callback that sees the server's reply and expects a single error box, a grid cut to its header
 * and a normal lookup afterwards. The other test keeps a page trickling in until the overall
 * time-out and expects the rows received so far. Both rely on the lookup running inside the key
 * press, so its outcome can be checked as soon as keyClick returns.
 */
#include "GuiTestSupport.h"
#include "support/TTestLimits.h"
#include "window/controls/TApplication.h"

#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// A lookup that drips: the page starts with some rows, then one space arrives
// per interval, forever. The interval stays below the idle time-out, so only
// the overall time-out can end the receive.
constexpr std::chrono::milliseconds DripIdleTimeout = 300ms;
constexpr std::chrono::milliseconds DripOverallTimeout = 1'000ms;
// A third of the idle time-out, so a space may come up to 200 ms late without tripping it; about
// ten spaces fit into the overall 1,000 ms.
constexpr std::chrono::milliseconds DripInterval = 100ms;
constexpr int RowsBeforeDrip = 2;

// --- A failure beneath the lookup -----------------------------------------------

struct TFailureCase {
    const char* Name;
    std::function<void()> Raise;
    std::string Shown;
};

// The box adds a full stop: "Lookup failed" is shown as "Lookup failed.". The text of bad_alloc
// differs between standard libraries, so it is computed here, and the thrown int covers exceptions
// not derived from std::exception.
const TFailureCase FailureCases[] = {
    {"RuntimeError", [] { throw std::runtime_error("Lookup failed"); }, "Lookup failed."},
    {"BadAlloc", [] { throw std::bad_alloc(); },
     TApplication::WithFullStop(std::bad_alloc().what())},
    {"NoKnownType", [] { throw 42; },
     TApplication::WithFullStop(TApplication::UnknownErrorMessage)},
};

class TForm1FailureBeneathLookup : public TShownFormTest,
                                   public testing::WithParamInterface<TFailureCase> {};

TEST_P(TForm1FailureBeneathLookup, ShowsTheErrorBoxAndTheWindowGoesOnWorking) {
    LookupWithReply(*Form, HiscorePage(NumberedRows(5)));
    ASSERT_EQ(Grid.RowCount(), 6);

    TScriptedServer Failing(HiscorePage(NumberedRows(3)), TScriptedServer::TAfterScript::Close);
    int RepliesSeen = 0;
    PointLookupAt(*Form, Failing, TestLimits(), [&](const std::string&) {
        ++RepliesSeen;
        GetParam().Raise();
    });
    {
        // Has to exist before the key press: a modal box opened during the lookup would otherwise
        // hold up keyClick with nobody to dismiss it.
        TModalBoxCloser Boxes;
        QTest::keyClick(Form->strUsername, Qt::Key_Return);

        EXPECT_EQ(RepliesSeen, 1);
        ASSERT_EQ(Boxes.Seen().size(), 1u);
        ExpectBox(Boxes.Seen().front(), QMessageBox::Critical,
                  QString::fromStdString(GetParam().Shown));
    }
    // Cut to one row before the fetch, and nothing written after the failure.
    EXPECT_EQ(Grid.RowCount(), 1);
    ExpectHeader(Grid);
    EXPECT_EQ(Grid.Cells(0, 1), QStringLiteral("Skill 1"));

    LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
    EXPECT_EQ(Grid.RowCount(), 4);
    EXPECT_EQ(Grid.Cells(0, 3), QStringLiteral("Skill 3"));
    EXPECT_EQ(Grid.Cells(2, 3), QStringLiteral("300"));
    ExpectNameBoxTakesKeys(*Form);
}

INSTANTIATE_TEST_SUITE_P(Exceptions, TForm1FailureBeneathLookup, testing::ValuesIn(FailureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- A server that drips ------------------------------------------------------------------

std::vector<TServerStep> DripScript() {
    std::string PageStart = HiscorePage(NumberedRows(RowsBeforeDrip));
    // Cuts from the last closing tag to the end, so the table stays open. If the tag were not
    // found, erase would throw std::out_of_range.
    PageStart.erase(PageStart.rfind("</table>"));
    return {{PageStart, 0ms}, TServerStep::Drip(" ", DripInterval)};
}

TNetLimits DripLimits() {
    TNetLimits Limits = TestLimits();
    Limits.IdleTimeout = DripIdleTimeout;
    Limits.OverallTimeout = DripOverallTimeout;
    return Limits;
}

TEST(TForm1DrippingServer, LookupEndsAtTheOverallLimitWithTheRowsSoFarAndTakesKeysAgain) {
    auto Form = ShowForm();
    TScriptedServer Server(DripScript());
    PointLookupAt(*Form, Server, DripLimits());
    QTest::keyClicks(Form->strUsername, "Fenlow");

    const auto Start = TClock::now();
    QTest::keyClick(Form->strUsername, Qt::Key_Return);
    const auto Elapsed = TClock::now() - Start;

    // An earlier end would mean that something other than the overall time-out had stopped the
    // receive.
    EXPECT_GE(Elapsed, DripOverallTimeout);
    EXPECT_LT(Elapsed, TTestLimits::HangBound);
    TRzStringGrid& Grid = *Form->gridHiscores;
    EXPECT_EQ(Grid.RowCount(), RowsBeforeDrip + 1);
    ExpectHeader(Grid);
    EXPECT_EQ(Grid.Cells(0, RowsBeforeDrip), QStringLiteral("Skill 2"));
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlow"));
    ExpectWindowPaintsTheFirstRow(*Form);
    ExpectNameBoxTakesKeys(*Form);
}

} // namespace
