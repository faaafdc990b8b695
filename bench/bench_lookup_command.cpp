// The Lookup command in the real window as it ships, on whatever platform
// QT_QPA_PLATFORM names (offscreen, or xcb on a display): Enter in the name box
// until the grid has repainted, with the shipped host name looked up on every
// lookup, the previous result freed inside the timing, and a new player each
// cold round (new texts) beside the same player again (warm). In the same
// shuffled rounds: the floor's parts (a bare socket client, a plain PCRE2 loop
// over the same page, a bare widget drawing the texts that show from glyph
// runs laid out beforehand, flush included), a plain QTableWidget program
// doing the same request, pattern and fill (TTableReference), and
// FetchHiscores alone with the shipped host and with the loopback address.
// The first lookup of the process, made once the window is idle, is reported
// beside the later ones, and beside cold lookups made after as long an idle:
// after an idle every lookup runs slower (caches, a processor woken), and
// only what the first one costs beyond those is work it does first. Then the
// window with one row of three very long cells and a reply of many rows
// (command, fetch, resident memory), and pages of texts that cost far more to
// lay out than their length shows (lookup, repaint, a wheel step).
//
//   bench_lookup_command [command|long|many|costly] [rounds]
// runs one part (all four without a name; rounds of the command: 300). Run
// each part in a process of its own for a first lookup and resident figures
// that owe nothing to the other parts.
#include "BenchPages.h"
#include "TBlobServer.h"
#include "TFloorGrid.h"
#include "THiscoreSite.h"
#include "TPlainPcre2Rows.h"
#include "TReferenceClient.h"
#include "TTableReference.h"
#include "core/RSData/TRowExtractor.h"
#include "support/HiscorePages.h"
#include "support/ProcessMemory.h"
#include "support/WheelTurns.h"
#include "window/Unit1/TStartUp.h"
#include "window/Unit1/Unit1.h"
#include "window/controls/TApplication.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* ShippedHost = THiscores::HiscoresHost;
constexpr const char* LoopbackAddress = "127.0.0.1";
// The host the servers of this program answer on, by name.
constexpr const char* LoopbackName = "localhost";
constexpr int DefaultRounds = 300;
// Time for the window to go idle after it is shown, as before a person's first
// Enter: what it prepares then is ready for the first lookup.
constexpr int IdleAfterShowMs = 300;
// Players "P0", "P1", ...: each page holds the sample player's crafts with
// figures of its own, so a cold lookup shows texts never shown before.
constexpr const char* PlayerPrefix = "P";
constexpr int PlayersPerRound = 3;
// Cold lookups made, after the shuffled rounds, each after the same idle as the
// first lookup: what the first one costs beyond them is what it does first.
constexpr int IdleRepeats = 9;
constexpr int LongCellRepeats = 3;
constexpr std::size_t LongCellBytes = std::size_t{5} * 1000 * 1000;
// About as many rows as fit in a reply at the size cap.
constexpr int ManyRows = 67'000;
constexpr int ManyRowsRepeats = 5;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
// Rows of a costly page: more than the grid shows, so that a wheel step scrolls.
constexpr int CostlyRowCount = 30;
constexpr int CostlyRepeats = 3;

double MillisSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

double Median(std::vector<double> Values) {
    std::ranges::sort(Values);
    return Values[Values.size() / 2];
}

// Per-round figures of one variant, in milliseconds.
using TFigures = std::vector<double>;

// Medians of the per-round ratios of A to B.
double RatioMedian(const TFigures& A, const TFigures& B) {
    std::vector<double> Ratios;
    for (std::size_t Round = 0; Round < std::min(A.size(), B.size()); ++Round)
        Ratios.push_back(A[Round] / B[Round]);
    return Median(Ratios);
}

void Fail(const char* What) {
    std::fprintf(stderr, "%s\n", What);
    std::exit(1);
}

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

// Runs Action, then the event loop until Counter's widget has painted (the
// flush of its window included); returns milliseconds.
double UntilPainted(TPaintCounter& Counter, const std::function<void()>& Action) {
    const int Before = Counter.Paints;
    const auto Start = TClock::now();
    Action();
    while (Counter.Paints == Before)
        QApplication::processEvents();
    return MillisSince(Start);
}

// Enter in Box as a person presses it: the name typed has been painted before
// the key goes down, and the key comes up only after the frame that shows the
// result, so neither repaint of the box counts. Returns milliseconds from the
// press to the repaint of Counter's widget.
double EnterUntilPainted(TPaintCounter& Counter, QWidget& Box) {
    QApplication::processEvents();
    const double Millis = UntilPainted(Counter, [&] { QTest::keyPress(&Box, Qt::Key_Return); });
    QTest::keyRelease(&Box, Qt::Key_Return);
    return Millis;
}

void WaitExposed(QWidget& Window) {
    Window.show();
    Window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&Window))
        Fail("a window was not shown");
}

TNetLimits BenchLimits() {
    TNetLimits Limits;
    Limits.OverallTimeout = std::chrono::minutes(5);
    return Limits;
}

// A shown main window whose lookups go to Port of the shipped host.
std::unique_ptr<TForm1> ShowWindowFor(unsigned short Port) {
    auto Form = std::make_unique<TForm1>(
        THiscoresEndpoint{ShippedHost, std::to_string(Port), BenchLimits()});
    Form->hsLookup->SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    WaitExposed(*Form);
    Form->strUsername->setFocus();
    QTest::qWait(IdleAfterShowMs);
    return Form;
}

std::unique_ptr<THiscores> NewLookup(const char* Host, unsigned short Port) {
    auto Lookup =
        std::make_unique<THiscores>(THiscoresEndpoint{Host, std::to_string(Port), BenchLimits()});
    Lookup->SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    return Lookup;
}

void CheckRows(TForm1& Form, int Expected) {
    if (Form.gridHiscores->RowCount() != Expected + 1) {
        std::fprintf(stderr, "the grid shows %d rows, expected %d\n",
                     Form.gridHiscores->RowCount() - 1, Expected);
        std::exit(1);
    }
}

// The rows of the realistic page.
const std::vector<RawHSDat>& RealisticRows() {
    static const std::vector<RawHSDat> Rows = [] {
        TRegExpr Regex;
        TRowExtractor::Prepare(Regex);
        return TBenchPages::ExtractRows(Regex, TBenchPages::Realistic());
    }();
    return Rows;
}

// The sample player's crafts with figures of player Index.
std::vector<RawHSDat> PlayerRows(int Index) {
    std::vector<RawHSDat> Rows;
    for (const RawHSDat& Row : RealisticRows()) {
        const int Salt = Index * 7919 + static_cast<int>(Rows.size()) * 31;
        Rows.push_back({Row.Skill, Row.Rank, std::to_string(Salt % 60 + 1),
                        std::to_string(100'000 + Salt * 13 % 9'000'000)});
    }
    return Rows;
}

// The pages of players "P0" to "P<Count - 1>", made before any is asked for.
class TPlayerPages {
public:
    explicit TPlayerPages(int Count) {
        for (int Index = 0; Index < Count; ++Index)
            FPages.push_back(HiscorePages::Page(PlayerRows(Index)));
    }

    const std::string& PageFor(std::string_view RequestHead) const {
        const std::string Marker = std::string("?user1=") + PlayerPrefix;
        const std::size_t At = RequestHead.find(Marker);
        const std::size_t Index =
            At == std::string_view::npos
                ? FPages.size()
                : std::strtoul(std::string(RequestHead.substr(At + Marker.size())).c_str(), nullptr,
                               10);
        if (Index >= FPages.size())
            Fail("a request for a player without a page");
        return FPages[Index];
    }

private:
    std::vector<std::string> FPages;
};

std::string PlayerName(int Index) {
    // Appended, not PlayerPrefix + ...: GCC 12's -Wrestrict misreads that insert at -O3.
    std::string Name = PlayerPrefix;
    Name += std::to_string(Index);
    return Name;
}

// The texts the grid shows for Rows, row after row: the header, then Skill,
// Level and Exp of each row.
QList<QString> GridTexts(const std::vector<RawHSDat>& Rows) {
    QList<QString> Texts{QStringLiteral("Skill"), QStringLiteral("Level"), QStringLiteral("Exp")};
    for (const RawHSDat& Row : Rows)
        Texts << QString::fromStdString(Row.Skill) << QString::fromStdString(Row.Level)
              << QString::fromStdString(Row.Exp);
    return Texts;
}

struct TCommandFigures {
    TFigures Cold, Warm, ReferenceCold, ReferenceWarm, FloorClient, FloorPattern, FloorPaint,
        FetchShipped, FetchAddress;

    TFigures Floor() const {
        TFigures Sum;
        for (std::size_t Round = 0; Round < FloorClient.size(); ++Round)
            Sum.push_back(FloorClient[Round] + FloorPattern[Round] + FloorPaint[Round]);
        return Sum;
    }
};

void PrintCommandFigures(const TCommandFigures& F, double First, const TFigures& AfterIdle,
                         const TFigures& FloorAfterIdle, int Rounds) {
    std::printf("realistic page (%zu rows), %d shuffled rounds, platform %s, host %s\n",
                PlayerRows(0).size(), Rounds, qPrintable(QApplication::platformName()),
                ShippedHost);
    std::printf("  %-46s %10s\n", "", "median ms");
    const auto Line = [](const char* Name, const TFigures& Figures) {
        std::printf("  %-46s %10.4f\n", Name, Median(Figures));
    };
    Line("command, new player (cold)", F.Cold);
    Line("command, same player again (warm)", F.Warm);
    std::printf("  %-46s %10.4f\n", "first lookup of the process (cold)", First);
    Line("cold, after the idle the first one had", AfterIdle);
    Line("floor, after as long an idle", FloorAfterIdle);
    Line("QTableWidget reference, cold", F.ReferenceCold);
    Line("QTableWidget reference, warm", F.ReferenceWarm);
    Line("floor: bare socket client", F.FloorClient);
    Line("floor: plain PCRE2 loop", F.FloorPattern);
    Line("floor: bare widget, glyph runs, flush", F.FloorPaint);
    Line("floor: the three together", F.Floor());
    Line((std::string("FetchHiscores alone, ") + ShippedHost).c_str(), F.FetchShipped);
    Line("FetchHiscores alone, 127.0.0.1", F.FetchAddress);
    std::printf("  ratios (medians of per-round ratios):\n");
    std::printf("    command / floor            cold %.2f  warm %.2f  (goal <= 1.2)\n",
                RatioMedian(F.Cold, F.Floor()), RatioMedian(F.Warm, F.Floor()));
    std::printf("    command / reference        cold %.2f  warm %.2f  (goal <= 0.3)\n",
                RatioMedian(F.Cold, F.ReferenceCold), RatioMedian(F.Warm, F.ReferenceWarm));
    std::printf("    first / later cold lookup  %.2f  (goal <= 1.3)\n", First / Median(F.Cold));
    std::printf("    first / cold after as long an idle  %.2f\n", First / Median(AfterIdle));
    std::printf("    cold after an idle / floor after as long an idle  %.2f\n",
                Median(AfterIdle) / Median(FloorAfterIdle));
    std::printf("    floor after an idle / floor in the rounds  %.2f\n",
                Median(FloorAfterIdle) / Median(F.Floor()));
    std::printf("    cold / warm command        %.2f\n", RatioMedian(F.Cold, F.Warm));
    std::printf("    fetch %s / 127.0.0.1  %.2f  (goal <= 1.2)\n", ShippedHost,
                RatioMedian(F.FetchShipped, F.FetchAddress));
}

void BenchRealisticCommand(int Rounds) {
    // The window's cold lookups and both FetchHiscores take a new player each
    // round; the reference and the floor count players of their own.
    const TPlayerPages Pages(PlayersPerRound * Rounds + 1 + IdleRepeats);
    TBlobServer Server(
        [&Pages](std::string_view Head) -> const std::string& { return Pages.PageFor(Head); });
    const unsigned short Port = Server.Port();
    auto Form = ShowWindowFor(Port);
    TPaintCounter Counter(*Form->gridHiscores);
    const int Rows = static_cast<int>(PlayerRows(0).size());
    int Player = 0;
    const auto Command = [&](int Index) {
        Form->strUsername->setText(QString::fromStdString(PlayerName(Index)));
        const double Millis = EnterUntilPainted(Counter, *Form->strUsername);
        CheckRows(*Form, Rows);
        return Millis;
    };
    const double First = Command(Player);

    TTableReference Reference(QString::fromLatin1(ShippedHost), Port);
    WaitExposed(Reference);
    TPaintCounter ReferencePaints(*Reference.Table->viewport());
    int ReferencePlayer = 0;
    const auto ReferenceLookup = [&](int Index) {
        Reference.Name->setText(QString::fromStdString(PlayerName(Index)));
        const double Millis = EnterUntilPainted(ReferencePaints, *Reference.Name);
        if (Reference.Table->rowCount() != Rows + 1)
            Fail("the reference table shows the wrong rows");
        return Millis;
    };

    TFloorGrid Floor(nullptr, Form->gridHiscores->font(), Form->gridHiscores->size(),
                     Form->gridHiscores->RowHeights(0));
    WaitExposed(Floor);
    TPaintCounter FloorPaints(Floor);
    TPlainPcre2Rows Plain;
    auto Shipped = NewLookup(ShippedHost, Port);
    auto Address = NewLookup(LoopbackAddress, Port);
    const auto Fetch = [&](THiscores& Lookup, int Index) {
        const auto Start = TClock::now();
        if (!Lookup.FetchHiscores(PlayerName(Index)) || Lookup.Data.Count != Rows)
            Fail("FetchHiscores failed or found the wrong rows");
        return MillisSince(Start);
    };

    TCommandFigures F;
    int FloorPlayer = 0;
    // The floor's parts on one new player's page, each timed alone.
    const auto FloorRound = [&] {
        const std::string Request = TReferenceClient::LookupRequest(PlayerName(++FloorPlayer));
        auto Start = TClock::now();
        const std::string Reply = TReferenceClient::Fetch(Port, Request, THiscores::ReplyDelimiter,
                                                          TNetLimits::DefaultMaxReplyBytes);
        F.FloorClient.push_back(MillisSince(Start));
        Start = TClock::now();
        const std::vector<RawHSDat> Found = Plain.Rows(Reply);
        F.FloorPattern.push_back(MillisSince(Start));
        if (static_cast<int>(Found.size()) != Rows)
            Fail("the plain loop found the wrong rows");
        Floor.SetTexts(GridTexts(Found));
        F.FloorPaint.push_back(UntilPainted(FloorPaints, [&] { Floor.update(); }));
        return F.FloorClient.back() + F.FloorPattern.back() + F.FloorPaint.back();
    };
    const std::vector<std::function<void()>> Variants{
        [&] { F.Cold.push_back(Command(++Player)); },
        [&] { F.Warm.push_back(Command(Player)); },
        [&] { F.ReferenceCold.push_back(ReferenceLookup(++ReferencePlayer)); },
        [&] { F.ReferenceWarm.push_back(ReferenceLookup(ReferencePlayer)); },
        [&] { FloorRound(); },
        [&] { F.FetchShipped.push_back(Fetch(*Shipped, ++Player)); },
        [&] { F.FetchAddress.push_back(Fetch(*Address, ++Player)); },
    };
    std::vector<std::size_t> Order(Variants.size());
    for (std::size_t Index = 0; Index < Order.size(); ++Index)
        Order[Index] = Index;
    std::mt19937 Shuffle(20261218);
    for (int Round = 0; Round < Rounds; ++Round) {
        std::ranges::shuffle(Order, Shuffle);
        for (std::size_t Variant : Order)
            Variants[Variant]();
    }
    // After the same idles: the command, and the floor, taken out of the
    // rounds' figures again, since after an idle even the floor runs slower.
    TFigures AfterIdle;
    TFigures FloorAfterIdle;
    for (int Repeat = 0; Repeat < IdleRepeats; ++Repeat) {
        QTest::qWait(IdleAfterShowMs);
        AfterIdle.push_back(Command(++Player));
        QTest::qWait(IdleAfterShowMs);
        FloorAfterIdle.push_back(FloorRound());
        F.FloorClient.pop_back();
        F.FloorPattern.pop_back();
        F.FloorPaint.pop_back();
    }
    PrintCommandFigures(F, First, AfterIdle, FloorAfterIdle, Rounds);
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

    const double Lookup = EnterUntilPainted(Counter, *Form->strUsername);
    CheckRows(*Form, 1);
    TFigures Repaint, Sizing, Click, Typing, Again;
    for (int Repeat = 0; Repeat < LongCellRepeats; ++Repeat) {
        auto Start = TClock::now();
        Grid.repaint();
        Repaint.push_back(MillisSince(Start));
        Start = TClock::now();
        for (int Col = 0; Col < Grid.ColCount(); ++Col)
            Form->getWidestText(Grid, Col);
        Sizing.push_back(MillisSince(Start));
        Click.push_back(UntilPainted(Counter, [&] {
            QTest::mouseClick(&Grid, Qt::LeftButton, {}, Grid.CellRect(1, 1).topLeft());
        }));
        const auto TypeStart = TClock::now();
        QTest::keyClick(Form->strUsername, Qt::Key_A);
        QApplication::processEvents();
        Typing.push_back(MillisSince(TypeStart));
        // The same page again: the previous one is freed inside the timing.
        Again.push_back(EnterUntilPainted(Counter, *Form->strUsername));
        CheckRows(*Form, 1);
    }
    std::printf("  %-40s %10.1f\n", "first lookup, Enter to repaint, ms", Lookup);
    std::printf("  %-40s %10.1f\n", "next lookup, freeing the last, median ms", Median(Again));
    std::printf("  %-40s %10.3f\n", "grid repaint, median ms", Median(Repaint));
    std::printf("  %-40s %10.3f\n", "sizing three columns, median ms", Median(Sizing));
    std::printf("  %-40s %10.3f\n", "click on the grid, median ms", Median(Click));
    std::printf("  %-40s %10.3f\n", "typed key, median ms", Median(Typing));
    std::printf("  %-40s %10d %d %d\n", "column widths", Grid.ColWidths(0), Grid.ColWidths(1),
                Grid.ColWidths(2));
}

double ResidentMiB() {
    return static_cast<double>(ResidentBytes()) / BytesPerMiB;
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

// The many-row page for player "many", a realistic page for anyone else.
class TManyOrRealistic {
public:
    const std::string& PageFor(std::string_view RequestHead) const {
        return RequestHead.find("?user1=many ") != std::string_view::npos ? FMany : FRealistic;
    }
    std::size_t ManyBytes() const { return FMany.size(); }

private:
    const std::string FMany = ManyRowsPage();
    const std::string FRealistic = HiscorePages::Page(HiscorePages::NumberedRows(24));
};

void BenchManyRows() {
    const TManyOrRealistic Pages;
    // Making the pages leaves freed blocks behind: handed back, the resident
    // figures below are the window's and the pages' alone.
    malloc_trim(0);
    TBlobServer Server(
        [&Pages](std::string_view Head) -> const std::string& { return Pages.PageFor(Head); });
    std::printf("%d rows in a reply of %.1f MiB, each lookup freeing the previous result\n",
                ManyRows, static_cast<double>(Pages.ManyBytes()) / BytesPerMiB);
    auto Form = ShowWindowFor(Server.Port());
    TPaintCounter Counter(*Form->gridHiscores);
    const auto Command = [&](const char* Player, int Rows) {
        Form->strUsername->setText(QString::fromLatin1(Player));
        const double Millis = EnterUntilPainted(Counter, *Form->strUsername);
        CheckRows(*Form, Rows);
        return Millis;
    };
    // Resident memory: at rest after a realistic lookup, after the many-row
    // lookup, after the next realistic lookup.
    Command("Realistic", 24);
    const double AtRest = ResidentMiB();
    const double ManyMillis = Command("many", ManyRows);
    const double AfterMany = ResidentMiB();
    const double NextMillis = Command("Realistic", 24);
    const double AfterNext = ResidentMiB();
    std::printf("  resident MiB: at rest %.1f, after the many-row lookup %.1f (%.1f ms), after "
                "the next lookup %.1f (%.1f ms): %+.1f MiB of rest\n",
                AtRest, AfterMany, ManyMillis, AfterNext, NextMillis, AfterNext - AtRest);

    TFigures Many, Realistic, FetchMany;
    auto Alone = NewLookup(ShippedHost, Server.Port());
    for (int Repeat = 0; Repeat < ManyRowsRepeats; ++Repeat) {
        Many.push_back(Command("many", ManyRows));
        Realistic.push_back(Command("Realistic", 24));
        const auto Start = TClock::now();
        Alone->FetchHiscores("many");
        FetchMany.push_back(MillisSince(Start));
    }
    std::printf("  many rows: command %.2f ms (the realistic one before freed inside), fetch "
                "alone %.2f ms, window's share %.2f ms; the realistic command after it %.2f ms "
                "(medians)\n",
                Median(Many), Median(FetchMany), Median(Many) - Median(FetchMany),
                Median(Realistic));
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
        Lookup.push_back(EnterUntilPainted(Counter, *Form->strUsername));
        CheckRows(*Form, static_cast<int>(Rows.size()));
        const auto Start = TClock::now();
        Grid.repaint();
        Repaint.push_back(MillisSince(Start));
        Wheel.push_back(UntilPainted(Counter, [&] { TurnWheel(Grid, -WheelNotch); }));
        Wheel.push_back(UntilPainted(Counter, [&] { TurnWheel(Grid, WheelNotch); }));
    }
    std::printf("  %-16s lookup %9.2f ms, repaint %9.2f ms, wheel step %9.2f ms (medians)\n", Name,
                Median(Lookup), Median(Repaint), Median(Wheel));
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
    // The application as the program sets it up: its fonts, its icon and the
    // controls' screen-reader interfaces.
    TApplication Application(argc, argv);
    TStartUp::SetUpApplication();
    if (std::string_view(ShippedHost) != LoopbackName)
        Fail("built for another host: the benchmark's servers answer on localhost only");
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
