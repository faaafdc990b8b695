// The Lookup command in the real window as it ships, on whatever platform
// QT_QPA_PLATFORM names (offscreen, or xcb on a display), on pages in the
// service's own figure format ("1,539,071") beside the same pages with bare
// digits. Every figure is the median of per-round ratios from one run whose
// variants take a shuffled order each round, so that a busier moment of the
// machine meets them alike.
//
//   command  Enter in the name box until the grid has painted the result, the
//            shipped host looked up on every lookup and the previous result freed
//            inside the timing, a new player (new texts) beside the same
//            player again, against a plain QTableWidget program doing the
//            same request, pattern and fill (TTableReference);
//   costly   pages of texts that cost far more to lay out than their length
//            shows, and of 5 MB cells: lookup, repaint and a wheel step
//            against the same on an ordinary page;
//   memory   resident memory after 1,000 lookups of distinct players, and
//            after the lookup that follows a page of 67k rows, against the
//            memory at rest after the first lookup.
//
//   bench_lookup_command [command|costly|memory] [rounds]
// runs one part (all three without a name). Run each part in a process of its
// own for resident figures that owe nothing to the other parts.
#include "BenchPages.h"
#include "TBlobServer.h"
#include "THiscoreSite.h"
#include "TTableReference.h"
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
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using TFormat = TBenchPages::TFigures;

constexpr const char* ShippedHost = THiscores::HiscoresHost;
constexpr const char* LoopbackAddress = "127.0.0.1";
// The host the servers of this program answer on, by name.
constexpr const char* LoopbackName = "localhost";
constexpr std::string_view NameQuery = "?user1=";
constexpr int CommandRounds = 300;
constexpr int CostlyRounds = 51;
// A window that has not shown what it should by then never will.
constexpr auto PaintDeadline = std::chrono::minutes(1);
// Time for the window to go idle after it is shown, as before a person's first Enter.
constexpr int IdleAfterShowMs = 300;
// Rows of a player's page: every craft of the sample player once.
constexpr std::size_t PlayerRowCount = 24;
// Players "G0", "G1", ... have grouped figures, "D0", "D1", ... bare digits.
constexpr char GroupedPrefix = 'G';
constexpr char DigitsPrefix = 'D';
constexpr double CommandGoal = 0.7;
// Rows of a costly page: more than the grid shows, so that a wheel step scrolls.
constexpr std::size_t CostlyRowCount = 30;
constexpr std::size_t LongCellBytes = std::size_t{5} * 1000 * 1000;
constexpr double CostlyGoal = 10.0;
constexpr int DistinctLookups = 1000;
// About as many rows as fit in a reply at the size cap.
constexpr std::size_t ManyRows = 67'000;
constexpr const char* ManyPlayer = "many";
constexpr double MemoryGoalMiB = 5.0;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
constexpr unsigned ShuffleSeed = 20270104;

double MillisSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

double Median(std::vector<double> Values) {
    std::ranges::sort(Values);
    return Values[Values.size() / 2];
}

// Per-round figures of one variant, in milliseconds.
using TTimes = std::vector<double>;

// The median of the per-round ratios of A to B.
double RatioMedian(const TTimes& A, const TTimes& B) {
    std::vector<double> Ratios;
    for (std::size_t Round = 0; Round < std::min(A.size(), B.size()); ++Round)
        Ratios.push_back(A[Round] / B[Round]);
    return Median(Ratios);
}

const char* Verdict(double Ratio, double Goal) {
    return Ratio <= Goal ? "within" : "OVER";
}

[[noreturn]] void Fail(const std::string& What) {
    std::fprintf(stderr, "%s\n", What.c_str());
    std::exit(1);
}

// Runs every variant once a round, in an order shuffled anew each round.
void RunShuffled(const std::vector<std::function<void()>>& Variants, int Rounds) {
    std::vector<std::size_t> Order(Variants.size());
    for (std::size_t Index = 0; Index < Order.size(); ++Index)
        Order[Index] = Index;
    std::mt19937 Shuffle(ShuffleSeed);
    for (int Round = 0; Round < Rounds; ++Round) {
        std::ranges::shuffle(Order, Shuffle);
        for (std::size_t Variant : Order)
            Variants[Variant]();
    }
}

std::string PlayerName(TFormat Format, int Index) {
    std::string Name(1, Format == TFormat::Grouped ? GroupedPrefix : DigitsPrefix);
    Name += std::to_string(Index);
    return Name;
}

// Serves the page of every player that PlayerName names, made when it is
// asked for, and the fixed replies given by name.
class TPlayerService {
public:
    explicit TPlayerService(std::map<std::string, std::string, std::less<>> Fixed = {})
        : FFixed(std::move(Fixed)),
          FServer([this](std::string_view Head) -> const std::string& { return ReplyFor(Head); }) {}

    unsigned short Port() const { return FServer.Port(); }

private:
    const std::string& ReplyFor(std::string_view Head) {
        const std::size_t At = Head.find(NameQuery);
        if (At == std::string_view::npos)
            Fail("a request without a player");
        const std::string_view Rest = Head.substr(At + NameQuery.size());
        const std::string_view Name = Rest.substr(0, Rest.find(' '));
        if (const auto Found = FFixed.find(Name); Found != FFixed.end())
            return Found->second;
        if (Name.size() < 2 || (Name[0] != GroupedPrefix && Name[0] != DigitsPrefix))
            Fail("a request for a player without a page");
        const TFormat Format = Name[0] == GroupedPrefix ? TFormat::Grouped : TFormat::Digits;
        const int Index = std::atoi(std::string(Name.substr(1)).c_str());
        FLast = TBenchPages::Reply(
            TBenchPages::PageOf(Name, TBenchPages::PlayerRows(Index, Format, PlayerRowCount)));
        return FLast;
    }

    const std::map<std::string, std::string, std::less<>> FFixed;
    std::string FLast;
    TBlobServer FServer; // last: it serves ReplyFor from its own thread
};

// Counts the paints of one widget, those made while Counts holds.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& Widget) { Widget.installEventFilter(this); }
    int Paints = 0;
    std::function<bool()> Counts = [] { return true; };

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        Paints += Event->type() == QEvent::Paint && Counts();
        return QObject::eventFilter(Watched, Event);
    }
};

// Runs Action, then the event loop until Counter's widget has painted (the
// flush of its window included); returns milliseconds.
double UntilPainted(TPaintCounter& Counter, const std::function<void()>& Action) {
    const int Before = Counter.Paints;
    const auto Start = TClock::now();
    Action();
    while (Counter.Paints == Before) {
        QApplication::processEvents();
        if (TClock::now() - Start > PaintDeadline)
            Fail("no paint that shows the result came within the deadline");
    }
    return MillisSince(Start);
}

// Player typed into Box, then Enter as a person presses it: the name typed
// has been painted before the key goes down, and the key comes up only after
// the frame that shows the result, so neither repaint of the box counts.
// Returns milliseconds from the press to the first paint of Counter's widget
// that shows Rows result rows (RowCount tells how many it shows): a window
// that paints while the lookup waits has not shown the result yet.
double LookUpUntilShown(QLineEdit& Box, const std::string& Player, TPaintCounter& Counter,
                        std::size_t Rows, const std::function<int()>& RowCount) {
    Box.setText(QString::fromStdString(Player));
    QApplication::processEvents();
    Counter.Counts = [&] { return RowCount() == static_cast<int>(Rows) + 1; };
    const double Millis = UntilPainted(Counter, [&] { QTest::keyPress(&Box, Qt::Key_Return); });
    Counter.Counts = [] { return true; };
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

std::string LookupPath() {
    return std::string(THiscoreSite::PersonalPath) + std::string(NameQuery);
}

// The shipped main window, shown and idle, its lookups going to Port of the
// shipped host, with Enter in its name box timed to the grid's repaint.
class TShownForm {
public:
    explicit TShownForm(unsigned short Port)
        : FForm(THiscoresEndpoint{ShippedHost, std::to_string(Port), BenchLimits()}),
          FGridPaints(*FForm.gridHiscores) {
        FForm.hsLookup->SetHiscoresURL(LookupPath());
        WaitExposed(FForm);
        FForm.strUsername->setFocus();
        QTest::qWait(IdleAfterShowMs);
    }

    TRzStringGrid& Grid() { return *FForm.gridHiscores; }
    TPaintCounter& GridPaints() { return FGridPaints; }

    // Looks Player up until the grid shows its Rows result rows.
    double Lookup(const std::string& Player, std::size_t Rows) {
        return LookUpUntilShown(*FForm.strUsername, Player, FGridPaints, Rows,
                                [this] { return FForm.gridHiscores->RowCount(); });
    }

private:
    TForm1 FForm;
    TPaintCounter FGridPaints;
};

// The same Enter in the plain QTableWidget program.
class TShownReference {
public:
    explicit TShownReference(unsigned short Port)
        : FReference(QString::fromLatin1(ShippedHost), Port),
          FCellPaints(*FReference.Table->viewport()) {
        WaitExposed(FReference);
    }

    double Lookup(const std::string& Player, std::size_t Rows) {
        return LookUpUntilShown(*FReference.Name, Player, FCellPaints, Rows,
                                [this] { return FReference.Table->rowCount(); });
    }

private:
    TTableReference FReference;
    TPaintCounter FCellPaints;
};

// Figures of one figure format.
struct TFormatTimes {
    TTimes Cold, Warm, ReferenceCold, ReferenceWarm;
    std::string LastCommand, LastReference;
};

void BenchCommand(int Rounds) {
    TPlayerService Service;
    TShownForm Form(Service.Port());
    TShownReference Reference(Service.Port());
    THiscores Shipped(
        THiscoresEndpoint{ShippedHost, std::to_string(Service.Port()), BenchLimits()});
    THiscores Address(
        THiscoresEndpoint{LoopbackAddress, std::to_string(Service.Port()), BenchLimits()});
    Shipped.SetHiscoresURL(LookupPath());
    Address.SetHiscoresURL(LookupPath());

    int Player = 0;
    std::array<TFormatTimes, 2> Times;
    std::vector<std::function<void()>> Variants;
    for (const TFormat Format : {TFormat::Grouped, TFormat::Digits}) {
        TFormatTimes* F = &Times[static_cast<std::size_t>(Format)];
        // A lookup of each beforehand, so that a warm round has a player to repeat.
        F->LastCommand = PlayerName(Format, ++Player);
        F->LastReference = PlayerName(Format, ++Player);
        Form.Lookup(F->LastCommand, PlayerRowCount);
        Reference.Lookup(F->LastReference, PlayerRowCount);
        Variants.push_back([&Form, &Player, F, Format] {
            F->LastCommand = PlayerName(Format, ++Player);
            F->Cold.push_back(Form.Lookup(F->LastCommand, PlayerRowCount));
        });
        Variants.push_back(
            [&Form, F] { F->Warm.push_back(Form.Lookup(F->LastCommand, PlayerRowCount)); });
        Variants.push_back([&Reference, &Player, F, Format] {
            F->LastReference = PlayerName(Format, ++Player);
            F->ReferenceCold.push_back(Reference.Lookup(F->LastReference, PlayerRowCount));
        });
        Variants.push_back([&Reference, F] {
            F->ReferenceWarm.push_back(Reference.Lookup(F->LastReference, PlayerRowCount));
        });
    }
    TTimes FetchShipped, FetchAddress;
    const auto Fetch = [&](THiscores& Lookup, TTimes& Into) {
        const auto Start = TClock::now();
        if (!Lookup.FetchHiscores(PlayerName(TFormat::Grouped, ++Player)) ||
            Lookup.Data.Count != static_cast<int>(PlayerRowCount))
            Fail("FetchHiscores failed or found the wrong rows");
        Into.push_back(MillisSince(Start));
    };
    Variants.push_back([&] { Fetch(Shipped, FetchShipped); });
    Variants.push_back([&] { Fetch(Address, FetchAddress); });
    RunShuffled(Variants, Rounds);

    const TFormatTimes& G = Times[static_cast<std::size_t>(TFormat::Grouped)];
    const TFormatTimes& D = Times[static_cast<std::size_t>(TFormat::Digits)];
    std::printf("command: a player's page (%zu rows), %d shuffled rounds, platform %s, host %s\n",
                PlayerRowCount, Rounds, qPrintable(QApplication::platformName()), ShippedHost);
    std::printf("  %-44s %14s %14s\n", "median ms", "\"1,539,071\"", "\"1539071\"");
    const auto Line = [](const char* Name, const TTimes& Grouped, const TTimes& Digits) {
        std::printf("  %-44s %14.4f %14.4f\n", Name, Median(Grouped), Median(Digits));
    };
    Line("command, new player (cold)", G.Cold, D.Cold);
    Line("command, same player again (warm)", G.Warm, D.Warm);
    Line("QTableWidget reference, new player", G.ReferenceCold, D.ReferenceCold);
    Line("QTableWidget reference, same player again", G.ReferenceWarm, D.ReferenceWarm);
    std::printf("  medians of per-round ratios:\n");
    const auto Ratio = [](const char* Name, const TFormatTimes& Grouped, const TFormatTimes& Digits,
                          TTimes TFormatTimes::*Ours, TTimes TFormatTimes::*Theirs) {
        const double OnGrouped = RatioMedian(Grouped.*Ours, Grouped.*Theirs);
        std::printf("  %-44s %14.3f %14.3f   goal <= %.1f on \"1,539,071\": %s\n", Name, OnGrouped,
                    RatioMedian(Digits.*Ours, Digits.*Theirs), CommandGoal,
                    Verdict(OnGrouped, CommandGoal));
    };
    Ratio("command / reference, new player", G, D, &TFormatTimes::Cold,
          &TFormatTimes::ReferenceCold);
    Ratio("command / reference, same player again", G, D, &TFormatTimes::Warm,
          &TFormatTimes::ReferenceWarm);
    std::printf("  FetchHiscores alone: %s %.4f ms, 127.0.0.1 %.4f ms, ratio %.3f\n", ShippedHost,
                Median(FetchShipped), Median(FetchAddress),
                RatioMedian(FetchShipped, FetchAddress));
}

// The rows of a costly page: a player's rows, each skill replaced by Kind's text.
std::vector<RawHSDat> CostlyRows(HiscorePages::TCostlyText Kind) {
    std::vector<RawHSDat> Rows = TBenchPages::PlayerRows(0, TFormat::Grouped, CostlyRowCount);
    const std::string Skill = HiscorePages::CostlySkill(Kind);
    for (RawHSDat& Row : Rows)
        Row.Skill = Skill;
    return Rows;
}

// A first row of three cells of LongCellBytes (the reply cap holds three), then
// a player's rows.
std::vector<RawHSDat> LongCellRows() {
    std::vector<RawHSDat> Rows = TBenchPages::PlayerRows(0, TFormat::Grouped, CostlyRowCount);
    const std::string Cell(LongCellBytes, 'W');
    Rows.front() = {Cell, "1", Cell, Cell};
    return Rows;
}

// One page in a window of its own, looked up again each round.
struct TCostlyPage {
    TCostlyPage(const char* Name, std::vector<RawHSDat> Rows) : Name(Name), Rows(std::move(Rows)) {}

    const char* Name;
    std::vector<RawHSDat> Rows;
    std::unique_ptr<TBlobServer> Server;
    std::unique_ptr<TShownForm> Form;
    TTimes Lookup, Repaint, Wheel;

    void Round() {
        Lookup.push_back(Form->Lookup(Name, Rows.size()));
        TRzStringGrid& Grid = Form->Grid();
        const auto Start = TClock::now();
        Grid.repaint();
        Repaint.push_back(MillisSince(Start));
        // A step down and back up, so that every round starts from the top.
        const double Down = UntilPainted(Form->GridPaints(), [&] { TurnWheel(Grid, -WheelNotch); });
        const double Up = UntilPainted(Form->GridPaints(), [&] { TurnWheel(Grid, WheelNotch); });
        Wheel.push_back((Down + Up) / 2);
    }
};

void BenchCostlyPages(int Rounds) {
    using HiscorePages::TCostlyText;
    std::vector<TCostlyPage> Pages;
    Pages.push_back({"ordinary", TBenchPages::PlayerRows(0, TFormat::Grouped, CostlyRowCount)});
    Pages.push_back({"combining marks", CostlyRows(TCostlyText::CombiningMarks)});
    Pages.push_back({"Thai", CostlyRows(TCostlyText::Thai)});
    Pages.push_back({"Devanagari", CostlyRows(TCostlyText::Devanagari)});
    Pages.push_back({"5 MB cells", LongCellRows()});
    std::vector<std::function<void()>> Variants;
    for (TCostlyPage& Page : Pages) {
        Page.Server = std::make_unique<TBlobServer>(
            TBenchPages::Reply(TBenchPages::PageOf(Page.Name, Page.Rows)));
        Page.Form = std::make_unique<TShownForm>(Page.Server->Port());
        Variants.push_back([&Page] { Page.Round(); });
    }
    RunShuffled(Variants, Rounds);

    std::printf("costly pages of %zu rows, %d shuffled rounds, platform %s\n", CostlyRowCount,
                Rounds, qPrintable(QApplication::platformName()));
    std::printf("  %-16s %11s %11s %11s   %s\n", "median ms", "lookup", "repaint", "wheel step",
                "per-round ratios to the ordinary page");
    const TCostlyPage& Ordinary = Pages.front();
    for (const TCostlyPage& Page : Pages) {
        std::printf("  %-16s %11.3f %11.3f %11.3f", Page.Name, Median(Page.Lookup),
                    Median(Page.Repaint), Median(Page.Wheel));
        if (&Page == &Ordinary) {
            std::printf("\n");
            continue;
        }
        const double Repaint = RatioMedian(Page.Repaint, Ordinary.Repaint);
        const double Wheel = RatioMedian(Page.Wheel, Ordinary.Wheel);
        std::printf("   lookup %.2f, repaint %.2f, wheel %.2f (goal <= %.0f: %s)\n",
                    RatioMedian(Page.Lookup, Ordinary.Lookup), Repaint, Wheel, CostlyGoal,
                    Verdict(std::max(Repaint, Wheel), CostlyGoal));
    }
}

double ResidentMiB() {
    return static_cast<double>(ResidentBytes()) / BytesPerMiB;
}

// ManyRows rows whose skill names are padded so that the reply comes close to
// the reply cap, as a whole table of long rows would.
std::string ManyRowsReply() {
    std::vector<RawHSDat> Rows = TBenchPages::PlayerRows(0, TFormat::Grouped, ManyRows);
    const std::size_t Plain = TBenchPages::Reply(TBenchPages::PageOf(ManyPlayer, Rows)).size();
    const std::size_t Room =
        TNetLimits::DefaultMaxReplyBytes - TNetLimits::DefaultMaxReplyBytes / 50;
    const std::string Padding((Room - Plain) / ManyRows, '.');
    for (RawHSDat& Row : Rows)
        Row.Skill += Padding;
    return TBenchPages::Reply(TBenchPages::PageOf(ManyPlayer, Rows));
}

void BenchMemory() {
    std::string Many = ManyRowsReply();
    const double ManyMiB = static_cast<double>(Many.size()) / BytesPerMiB;
    TPlayerService Service({{ManyPlayer, std::move(Many)}});
    // Making the page leaves freed blocks behind: handed back, the resident
    // figures below are the window's and the pages' alone.
    malloc_trim(0);
    TShownForm Form(Service.Port());
    int Player = 0;
    Form.Lookup(PlayerName(TFormat::Grouped, Player), PlayerRowCount);
    const double AtRest = ResidentMiB();
    for (int Lookup = 0; Lookup < DistinctLookups; ++Lookup)
        Form.Lookup(PlayerName(TFormat::Grouped, ++Player), PlayerRowCount);
    const double AfterDistinct = ResidentMiB();
    const double ManyMillis = Form.Lookup(ManyPlayer, ManyRows);
    const double AfterMany = ResidentMiB();
    Form.Lookup(PlayerName(TFormat::Grouped, ++Player), PlayerRowCount);
    const double AfterNext = ResidentMiB();

    std::printf("memory: resident MiB, platform %s\n", qPrintable(QApplication::platformName()));
    const auto Line = [AtRest](const std::string& Name, double MiB, bool Goal) {
        std::printf("  %-46s %8.1f", Name.c_str(), MiB);
        if (MiB != AtRest)
            std::printf("  %+.1f of rest", MiB - AtRest);
        if (Goal)
            std::printf(" (goal <= +%.0f: %s)", MemoryGoalMiB,
                        Verdict(MiB - AtRest, MemoryGoalMiB));
        std::printf("\n");
    };
    char ManyLabel[64];
    std::snprintf(ManyLabel, sizeof ManyLabel, "after %zu rows in %.1f MiB (%.0f ms)", ManyRows,
                  ManyMiB, ManyMillis);
    Line("at rest after the first lookup", AtRest, false);
    Line("after " + std::to_string(DistinctLookups) + " lookups of distinct players", AfterDistinct,
         true);
    Line(ManyLabel, AfterMany, false);
    Line("after the lookup that follows it", AfterNext, true);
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
    const int Rounds = Arguments.size() > 2 ? std::max(1, Arguments[2].toInt()) : 0;
    const auto Wanted = [&Part](const char* Name) {
        return Part.isEmpty() || Part == QLatin1StringView(Name);
    };
    if (Wanted("command"))
        BenchCommand(Rounds > 0 ? Rounds : CommandRounds);
    if (Wanted("costly"))
        BenchCostlyPages(Rounds > 0 ? Rounds : CostlyRounds);
    if (Wanted("memory"))
        BenchMemory();
    return 0;
}
