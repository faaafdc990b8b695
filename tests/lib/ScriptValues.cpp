// tallybrook-script-values: prints, as shell assignments, the figures that the
// test scripts need from the window, the network layer and the sample service,
// read from the code itself so that no script types them again. The build
// writes its output to script-values.sh, which tools/scripts/common.sh sources.

#include "SamplePlayers.h"
#include "core/net/NetLimits.h"
#include "window/Unit1/Unit1.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A name that the scripts look up to get a page without rows.
constexpr std::string_view UnknownPlayer = "Nobody Here";

int FoundRows(const SamplePlayer& Player) {
    return static_cast<int>(std::ranges::count_if(Player.Rows, &SampleRow::Found));
}

bool AllRowsFound(const SamplePlayer& Player) {
    return FoundRows(Player) == static_cast<int>(Player.Rows.size());
}

[[noreturn]] void Fail(const char* Why) {
    std::fprintf(stderr, "tallybrook-script-values: %s\n", Why);
    std::exit(1);
}

void PrintNumber(const char* Name, long long Value) {
    std::printf("readonly %s=%lld\n", Name, Value);
}

// Single-quoted, which keeps every character but the quote itself.
void PrintText(const char* Name, std::string_view Value) {
    if (Value.find('\'') != std::string_view::npos)
        Fail("a text holds a single quote");
    std::printf("readonly %s='%.*s'\n", Name, static_cast<int>(Value.size()), Value.data());
}

void PrintWindow() {
    const TForm1 Form;
    const QRect Exit = Form.cmdExit->geometry();
    std::printf("# The window, in window pixels.\n");
    PrintNumber("WindowWidth", TForm1::ClientWidth);
    PrintNumber("WindowHeight", TForm1::ClientHeight);
    char Colour[8];
    std::snprintf(Colour, sizeof Colour, "#%06X", static_cast<unsigned>(TForm1::BackgroundColor));
    PrintText("WindowColour", Colour);
    PrintNumber("ExitButtonX", Exit.x() + Exit.width() / 2);
    PrintNumber("ExitButtonY", Exit.y() + Exit.height() / 2);
    const QRect Title = Form.lblTitle->geometry();
    PrintNumber("TitleX", Title.x() + Title.width() / 2);
    PrintNumber("TitleY", Title.y() + Title.height() / 2);
    // Bare surface between the title and the exit button.
    PrintNumber("SurfaceX", (Title.right() + Exit.left()) / 2);
    PrintNumber("SurfaceY", Exit.y() + Exit.height() / 2);
    const QRect Lookup = Form.btnLookup->geometry();
    PrintNumber("LookupButtonX", Lookup.x() + Lookup.width() / 2);
    PrintNumber("LookupButtonY", Lookup.y() + Lookup.height() / 2);
    const QRect Grid = Form.gridHiscores->geometry();
    PrintNumber("GridLeft", Grid.x());
    PrintNumber("GridTop", Grid.y());
    PrintNumber("GridWidth", Grid.width());
    PrintNumber("GridHeight", Grid.height());
    PrintNumber("GridCentreX", Grid.x() + Grid.width() / 2);
    PrintNumber("GridCentreY", Grid.y() + Grid.height() / 2);
}

void PrintNetLimits() {
    std::printf("# Where lookups go and how long they may wait.\n");
    PrintText("HiscoresHost", THiscores::HiscoresHost);
    PrintText("HiscoresURLPath", TForm1::HiscoresURLPath);
    PrintText("ServicePort", THiscores::HiscoresPort);
    PrintNumber("ConnectTimeoutMs", TNetLimits::DefaultConnectTimeout.count());
    PrintNumber("IdleTimeoutMs", TNetLimits::DefaultIdleTimeout.count());
    PrintNumber("OverallTimeoutMs", TNetLimits::DefaultOverallTimeout.count());
}

// The sample service's players by what their pages show: the most rows, the
// fewest (both read in full), and rows of which a reader skips some.
void PrintSamplePlayers() {
    const SamplePlayer* Full = nullptr;
    const SamplePlayer* Few = nullptr;
    const SamplePlayer* Odd = nullptr;
    for (const SamplePlayer& Player : SamplePlayers()) {
        if (!AllRowsFound(Player)) {
            Odd = Odd ? Odd : &Player;
            continue;
        }
        if (!Full || FoundRows(Player) > FoundRows(*Full))
            Full = &Player;
        if (!Few || FoundRows(Player) < FoundRows(*Few))
            Few = &Player;
    }
    if (!Full || !Odd)
        Fail("the sample service lacks a player read in full or one with skipped rows");
    if (FoundRows(*Few) == FoundRows(*Full) || FindSamplePlayer(UnknownPlayer) != nullptr)
        Fail("the sample players do not tell a full page, a short page and an unknown name apart");
    std::printf("# Players of the sample service and how many rows a lookup shows for each.\n");
    PrintText("FullPlayer", Full->Name);
    PrintNumber("FullPlayerRows", FoundRows(*Full));
    PrintText("FewPlayer", Few->Name);
    PrintNumber("FewPlayerRows", FoundRows(*Few));
    PrintText("OddPlayer", Odd->Name);
    PrintNumber("OddPlayerRows", FoundRows(*Odd));
    PrintText("UnknownPlayer", UnknownPlayer);
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    std::printf("# Written by tallybrook-script-values at build time.\n");
    PrintWindow();
    PrintNetLimits();
    PrintSamplePlayers();
    return 0;
}
