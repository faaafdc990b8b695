// The Lookup command in the real window, on whatever platform QT_QPA_PLATFORM
// names (offscreen, or xcb on a display): Enter in the name box until the grid
// has repainted, beside FetchHiscores alone and the bare reference client on the
// same loopback page, in shuffled rounds. Then the window with one row of three
// very long cells (lookup, repaint, column sizing, a click, a typed key) and a
// reply of many rows beside a realistic page (command, fetch, resident memory
// before and after the next lookup starts), and pages of texts that cost far
// more to lay out than their length shows (lookup, repaint, a wheel step).
//
//   bench_lookup_command [command|long|many|costly] [rounds]
// runs one part (all four without a name; rounds of the command: 600). Run
// "many" in a process of its own for resident figures that owe nothing to the
// other parts.
#include "BenchPages.h"
#include "TBlobServer.h"
#include "THiscoreSite.h"
#include "TReferenceClient.h"
#include "TSampleServer.h"
#include "support/HiscorePages.h"
#include "support/ProcessMemory.h"
#include "window/Unit1/Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr int DefaultRounds = 600;
constexpr std::int32_t RealisticRows = 24;
// One row of three cells this long, as a hostile or broken page may send.
constexpr std::size_t LongCellBytes = std::size_t{5} * 1000 * 1000;
constexpr int LongCellRepeats = 3;
// About as many rows as fit in a reply at the size cap.
constexpr int ManyRows = 67'000;
constexpr int ManyRowsRepeats = 5;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
// Rows of a costly page: more than the grid shows, so that a wheel step scrolls.
constexpr int CostlyRowCount = 30;
constexpr int CostlyRepeats = 3;
constexpr int WheelNotch = QWheelEvent::DefaultDeltasPerStep;

double MillisSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

struct TFigures {
    std::vector<double> Millis;

    double Median() const {
        std::vector<double> Sorted = Millis;
        std::ranges::sort(Sorted);
        return Sorted[Sorted.size() / 2];
    }
    double Mean() const {
        double Sum = 0;
        for (double Value : Millis)
            Sum += Value;
        return Sum / static_cast<double>(Millis.size());
    }
};

// Counts the paints of one widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& Widget) { Widget.installEventFilter(this); }
    int Paints = 0;

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        Paints += Event->type() == QEvent::Paint;
        return QObject::eventFilter(Watched, Event);
    }
};

// A shown window whose lookups go to Port on loopback.
std::unique_ptr<TForm1> ShowWindowFor(unsigned short Port) {
    TNetLimits Limits;
    Limits.OverallTimeout = std::chrono::minutes(5);
    auto Form =
        std::make_unique<TForm1>(THiscoresEndpoint{LoopbackAddress, std::to_string(Port), Limits});
    Form->hsLookup->SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    Form->show();
    Form->activateWindow();
    if (!QTest::qWaitForWindowExposed(Form.get())) {
        std::fprintf(stderr, "the window was not shown\n");
        std::exit(1);
    }
    Form->strUsername->setFocus();
    QApplication::processEvents();
    return Form;
}

// Runs Action, then the event loop until the grid has painted; returns milliseconds.
double UntilGridPainted(TPaintCounter& Counter, const std::function<void()>& Action) {
    const int Before = Counter.Paints;
    const auto Start = TClock::now();
    Action();
    while (Counter.Paints == Before)
        QApplication::processEvents();
    return MillisSince(Start);
}

void PressEnter(TForm1& Form) {
    QTest::keyClick(Form.strUsername, Qt::Key_Return);
}

void CheckRows(TForm1& Form, int Expected) {
    if (Form.gridHiscores->RowCount() != Expected + 1) {
        std::fprintf(stderr, "the grid shows %d rows, expected %d\n",
                     Form.gridHiscores->RowCount() - 1, Expected);
        std::exit(1);
    }
}

void BenchRealisticCommand(int Rounds) {
    TSampleServer Server(LoopbackAddress, 0);
    Server.Start();
    auto Form = ShowWindowFor(Server.Port());
    Form->strUsername->setText(QString::fromLatin1(TBenchPages::RealisticPlayer));
    TPaintCounter Counter(*Form->gridHiscores);
    THiscores Alone(THiscoresEndpoint{LoopbackAddress, std::to_string(Server.Port()), {}});
    Alone.SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    const std::string Request = TReferenceClient::LookupRequest(TBenchPages::RealisticPlayer);

    TFigures Command;
    TFigures Fetch;
    TFigures Reference;
    const std::vector<std::function<void()>> Variants{
        [&] {
            Command.Millis.push_back(UntilGridPainted(Counter, [&] { PressEnter(*Form); }));
            CheckRows(*Form, RealisticRows);
        },
        [&] {
            const auto Start = TClock::now();
            const bool Done = Alone.FetchHiscores(TBenchPages::RealisticPlayer);
            Fetch.Millis.push_back(MillisSince(Start));
            if (!Done || Alone.Data.Count != RealisticRows)
                std::exit(1);
        },
        [&] {
            const auto Start = TClock::now();
            const std::string Reply =
                TReferenceClient::Fetch(Server.Port(), Request, THiscores::ReplyDelimiter,
                                        TNetLimits::DefaultMaxReplyBytes);
            Reference.Millis.push_back(MillisSince(Start));
            if (Reply.empty())
                std::exit(1);
        }};
    std::vector<std::size_t> Order{0, 1, 2};
    std::mt19937 Shuffle(20261218);
    for (int Round = 0; Round < Rounds; ++Round) {
        std::ranges::shuffle(Order, Shuffle);
        for (std::size_t Variant : Order)
            Variants[Variant]();
    }
    std::printf("realistic page (%d rows), %d shuffled rounds, platform %s\n", RealisticRows,
                Rounds, qPrintable(QApplication::platformName()));
    std::printf("  %-34s %10s %10s %12s\n", "", "median ms", "mean ms", "x fetch (mean)");
    const auto Line = [&](const char* Name, const TFigures& Figures) {
        std::printf("  %-34s %10.4f %10.4f %12.2f\n", Name, Figures.Median(), Figures.Mean(),
                    Figures.Mean() / Fetch.Mean());
    };
    Line("Lookup command (Enter to repaint)", Command);
    Line("FetchHiscores alone", Fetch);
    Line("reference client", Reference);
    Server.Stop();
}

std::string LongCellPage() {
    const std::string Cell(LongCellBytes, 'W');
    return HiscorePages::Page(std::vector<RawHSDat>{{Cell, "1", Cell, Cell}});
}

void BenchLongCells() {
    TBlobServer Server(LongCellPage());
    auto Form = ShowWindowFor(Server.Port());
    TRzStringGrid& Grid = *Form->gridHiscores;
    TPaintCounter Counter(Grid);
    std::printf("one row of three cells of %.1f MB each\n", LongCellBytes / 1e6);

    const double Lookup = UntilGridPainted(Counter, [&] { PressEnter(*Form); });
    CheckRows(*Form, 1);
    TFigures Repaint;
    TFigures Sizing;
    TFigures Click;
    TFigures Typing;
    for (int Repeat = 0; Repeat < LongCellRepeats; ++Repeat) {
        auto Start = TClock::now();
        Grid.repaint();
        Repaint.Millis.push_back(MillisSince(Start));
        Start = TClock::now();
        for (int Col = 0; Col < Grid.ColCount(); ++Col)
            Form->getWidestText(Grid, Col);
        Sizing.Millis.push_back(MillisSince(Start));
        Click.Millis.push_back(UntilGridPainted(Counter, [&] {
            QTest::mouseClick(&Grid, Qt::LeftButton, {}, Grid.CellRect(1, 1).topLeft());
        }));
        const auto TypeStart = TClock::now();
        QTest::keyClick(Form->strUsername, Qt::Key_A);
        QApplication::processEvents();
        Typing.Millis.push_back(MillisSince(TypeStart));
    }
    std::printf("  %-34s %10.1f\n", "lookup, Enter to repaint, ms", Lookup);
    std::printf("  %-34s %10.3f\n", "grid repaint, median ms", Repaint.Median());
    std::printf("  %-34s %10.3f\n", "sizing three columns, median ms", Sizing.Median());
    std::printf("  %-34s %10.3f\n", "click on the grid, median ms", Click.Median());
    std::printf("  %-34s %10.3f\n", "typed key, median ms", Typing.Median());
    std::printf("  %-34s %10d %d %d\n", "column widths", Grid.ColWidths(0), Grid.ColWidths(1),
                Grid.ColWidths(2));
}

double ResidentMiB() {
    return static_cast<double>(ResidentBytes()) / BytesPerMiB;
}

// The command and FetchHiscores alone on Page, ManyRowsRepeats times each.
void BenchPageOfRows(const char* Name, const std::string& Page, int Rows) {
    TBlobServer Server(Page);
    auto Form = ShowWindowFor(Server.Port());
    TPaintCounter Counter(*Form->gridHiscores);
    TFigures Command;
    TFigures Fetch;
    // Fresh components, so that neither lookup first gives an earlier result back.
    const auto FreshLookup = [&] {
        auto Lookup = std::make_unique<THiscores>(
            THiscoresEndpoint{LoopbackAddress, std::to_string(Server.Port()), {}});
        Lookup->SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
        return Lookup;
    };
    for (int Repeat = 0; Repeat < ManyRowsRepeats; ++Repeat) {
        Form->hsLookup = FreshLookup();
        Command.Millis.push_back(UntilGridPainted(Counter, [&] { PressEnter(*Form); }));
        CheckRows(*Form, Rows);
        auto Alone = FreshLookup();
        const auto Start = TClock::now();
        Alone->FetchHiscores("x");
        Fetch.Millis.push_back(MillisSince(Start));
    }
    std::printf("  %-12s command %9.2f ms, fetch alone %9.2f ms, window's share %9.2f ms "
                "(medians)\n",
                Name, Command.Median(), Fetch.Median(), Command.Median() - Fetch.Median());
}

// ManyRows rows whose skill names are padded so that the reply comes close to
// the reply cap, as a whole table of long rows would.
std::string ManyRowsPage() {
    std::vector<RawHSDat> Rows = HiscorePages::NumberedRows(ManyRows);
    const std::size_t Plain = HiscorePages::Page(Rows).size();
    const std::size_t Room =
        TNetLimits::DefaultMaxReplyBytes - TNetLimits::DefaultMaxReplyBytes / 50;
    const std::string Padding((Room - Plain) / ManyRows, '.');
    for (RawHSDat& Row : Rows)
        Row.Skill += Padding;
    return HiscorePages::Page(Rows);
}

// Resident memory: a window at rest, after the big lookup, and after the next
// lookup, which finds the server gone (nothing replaces the rows).
void BenchManyRowsMemory(const std::string& Many) {
    auto ManyServer = std::make_unique<TBlobServer>(Many);
    auto Form = ShowWindowFor(ManyServer->Port());
    TPaintCounter Counter(*Form->gridHiscores);
    const double AtRest = ResidentMiB();
    UntilGridPainted(Counter, [&] { PressEnter(*Form); });
    CheckRows(*Form, ManyRows);
    const double AfterMany = ResidentMiB();
    ManyServer.reset();
    const double NextMillis = UntilGridPainted(Counter, [&] { PressEnter(*Form); });
    const double AfterNext = ResidentMiB();
    std::printf("  resident MiB: window %.1f, after the many-row lookup %.1f, after the next "
                "lookup %.1f (which took %.1f ms)\n",
                AtRest, AfterMany, AfterNext, NextMillis);
}

void BenchManyRows() {
    const std::string Many = ManyRowsPage();
    std::printf("%d rows in a reply of %.1f MiB beside a realistic page\n", ManyRows,
                static_cast<double>(Many.size()) / BytesPerMiB);
    // First, while the heap holds nothing of the timed lookups.
    BenchManyRowsMemory(Many);
    BenchPageOfRows("realistic", HiscorePages::Page(HiscorePages::NumberedRows(RealisticRows)),
                    RealisticRows);
    BenchPageOfRows("many rows", Many, ManyRows);
}

// One wheel notch over the grid, Notches > 0 towards the user (down).
void TurnWheel(TRzStringGrid& Grid, int Notches) {
    const QPointF At = QRectF(Grid.rect()).center();
    QWheelEvent Event(At, Grid.mapToGlobal(At), QPoint(), QPoint(0, -Notches * WheelNotch),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Grid, &Event);
}

// Lookup, repaint and a wheel step down and back up on a page of Rows, each
// repeat in a new window, so that every text is new to it.
void BenchCostlyPage(const char* Name, const std::vector<RawHSDat>& Rows) {
    TFigures Lookup;
    TFigures Repaint;
    TFigures Wheel;
    for (int Repeat = 0; Repeat < CostlyRepeats; ++Repeat) {
        TBlobServer Server(HiscorePages::Page(Rows));
        auto Form = ShowWindowFor(Server.Port());
        TRzStringGrid& Grid = *Form->gridHiscores;
        TPaintCounter Counter(Grid);
        Lookup.Millis.push_back(UntilGridPainted(Counter, [&] { PressEnter(*Form); }));
        CheckRows(*Form, static_cast<int>(Rows.size()));
        const auto Start = TClock::now();
        Grid.repaint();
        Repaint.Millis.push_back(MillisSince(Start));
        Wheel.Millis.push_back(UntilGridPainted(Counter, [&] { TurnWheel(Grid, 1); }));
        Wheel.Millis.push_back(UntilGridPainted(Counter, [&] { TurnWheel(Grid, -1); }));
    }
    std::printf("  %-16s lookup %9.2f ms, repaint %9.2f ms, wheel step %9.2f ms (medians)\n", Name,
                Lookup.Median(), Repaint.Median(), Wheel.Median());
}

void BenchCostlyTexts() {
    using HiscorePages::TCostlyText;
    std::printf("%d rows whose skill is costly to lay out, platform %s\n", CostlyRowCount,
                qPrintable(QApplication::platformName()));
    BenchCostlyPage("ordinary", HiscorePages::NumberedRows(CostlyRowCount));
    BenchCostlyPage("combining marks",
                    HiscorePages::CostlyRows(TCostlyText::CombiningMarks, CostlyRowCount));
    BenchCostlyPage("Thai", HiscorePages::CostlyRows(TCostlyText::Thai, CostlyRowCount));
    BenchCostlyPage("Devanagari",
                    HiscorePages::CostlyRows(TCostlyText::Devanagari, CostlyRowCount));
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    const QStringList Arguments = QApplication::arguments();
    const QString Part = Arguments.size() > 1 ? Arguments[1] : QString();
    const int Rounds = Arguments.size() > 2 ? std::max(1, Arguments[2].toInt()) : DefaultRounds;
    if (Part.isEmpty() || Part == QLatin1StringView("command"))
        BenchRealisticCommand(Rounds);
    if (Part.isEmpty() || Part == QLatin1StringView("long"))
        BenchLongCells();
    if (Part.isEmpty() || Part == QLatin1StringView("many"))
        BenchManyRows();
    if (Part.isEmpty() || Part == QLatin1StringView("costly"))
        BenchCostlyTexts();
    return 0;
}
