// Checks a screenshot of the window against what a lookup should have left on
// screen; prints one line per check and exits non-zero if any failed.
#include "TShotChecker.h"
#include "TWindowLayout.h"
#include "TWindowShot.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTextStream>
#include <map>
#include <optional>

namespace {

// Exit status for bad arguments and for images that cannot be read or written; it stays apart from
// 1, which main returns when a check failed.
constexpr int UsageError = 2;

struct CheckOptions {
    QString Shot;
    QString BareScreen;
    QRect Window;
    ExpectedGrid Expected;
    // This option and the two below are optional: an empty string means not given, and main then
    // skips that step.
    QString Crop;
    QString NameBefore;
    QString HoveredButton;
};

void PrintUsage() {
    QTextStream(stderr)
        << "usage: tallybrook-e2e-check --shot PNG --bare-screen PNG "
           "--window X,Y,W,H --expect empty|header|RESULT_ROWS|scrolled:RESULT_ROWS "
           "[--crop PNG] [--name-grown-since PNG] [--hovered-button lookup|exit]"
        << Qt::endl;
}

// Needs exactly four integers between commas, so "10,20,300,200" gives a rectangle at 10,20 that
// is 300 wide and 200 high. An empty or non-numeric part yields nullopt.
std::optional<QRect> ParseWindow(const QString& Text) {
    const QStringList Parts = Text.split(',');
    if (Parts.size() != 4)
        return std::nullopt;
    int Numbers[4];
    for (int Index = 0; Index < 4; ++Index) {
        bool Valid = false;
        Numbers[Index] = Parts[Index].toInt(&Valid);
        if (!Valid)
            return std::nullopt;
    }
    return QRect(Numbers[0], Numbers[1], Numbers[2], Numbers[3]);
}

// "header" and "0" both mean a header with no result rows, while "empty" means no header either.
std::optional<ExpectedGrid> ParseExpected(const QString& Text) {
    if (Text == QLatin1String("empty"))
        return ExpectedGrid{false, 0};
    if (Text == QLatin1String("header"))
        return ExpectedGrid{true, 0};
    const QLatin1String ScrolledPrefix("scrolled:");
    const bool Scrolled = Text.startsWith(ScrolledPrefix);
    bool Valid = false;
    // For "scrolled:40" the nine characters of the prefix are skipped and 40 is read. A bare
    // "scrolled:" leaves an empty text, which toInt rejects.
    const int ResultRows = Text.mid(Scrolled ? ScrolledPrefix.size() : 0).toInt(&Valid);
    if (!Valid || ResultRows < 0)
        return std::nullopt;
    // Only more rows than fit can be scrolled.
    if (Scrolled && ResultRows + 1 <= TWindowLayout::FullyVisibleRows)
        return std::nullopt;
    return ExpectedGrid{true, ResultRows, Scrolled};
}

// Element 0 is the program name, so name and value pairs start at 1. A repeated option keeps its
// last value; an unknown name is stored but never looked up.
std::optional<CheckOptions> ParseOptions(const QStringList& Arguments) {
    std::map<QString, QString> Values;
    for (int Index = 1; Index + 1 < Arguments.size(); Index += 2)
        Values[Arguments[Index]] = Arguments[Index + 1];
    // The program name plus complete pairs makes an odd count. An even count means the last option
    // has no value, and the loop above has skipped it.
    if (Arguments.size() % 2 == 0 || !Values.contains("--shot") ||
        !Values.contains("--bare-screen") || !Values.contains("--window") ||
        !Values.contains("--expect"))
        return std::nullopt;
    const std::optional<QRect> Window = ParseWindow(Values["--window"]);
    const std::optional<ExpectedGrid> Expected = ParseExpected(Values["--expect"]);
    if (!Window || !Expected)
        return std::nullopt;
    // For an optional name that was not given, operator[] yields an empty string, which main tests
    // for.
    return CheckOptions{.Shot = Values["--shot"],
                        .BareScreen = Values["--bare-screen"],
                        .Window = *Window,
                        .Expected = *Expected,
                        .Crop = Values["--crop"],
                        .NameBefore = Values["--name-grown-since"],
                        .HoveredButton = Values["--hovered-button"]};
}

QStringList Arguments(int Count, char** Values) {
    QStringList List;
    for (int Index = 0; Index < Count; ++Index)
        List << QString::fromLocal8Bit(Values[Index]);
    return List;
}

} // namespace

int main(int Count, char** Values) {
    const std::optional<CheckOptions> Options = ParseOptions(Arguments(Count, Values));
    if (!Options) {
        PrintUsage();
        return UsageError;
    }
    const TWindowShot Shot(QImage(Options->Shot), QImage(Options->BareScreen), Options->Window);
    if (!Shot.Readable()) {
        QTextStream(stderr) << "cannot read the window from " << Options->Shot << " and "
                            << Options->BareScreen << Qt::endl;
        return UsageError;
    }
    TShotChecker Checker(Shot);
    Checker.CheckPlacement();
    Checker.CheckShape();
    Checker.CheckBareSurface();
    Checker.CheckGrid(Options->Expected);
    if (!Options->NameBefore.isEmpty()) {
        // The earlier shot is read with the same window rectangle, so the name box has the same
        // coordinates in both shots.
        const TWindowShot Before(QImage(Options->NameBefore), QImage(Options->BareScreen),
                                 Options->Window);
        if (!Before.Readable()) {
            QTextStream(stderr) << "cannot read the window from " << Options->NameBefore
                                << Qt::endl;
            return UsageError;
        }
        Checker.CheckNameGrownSince(Before);
    }
    if (Options->HoveredButton == QLatin1String("lookup"))
        Checker.CheckHoveredButton(QStringLiteral("Lookup"), TWindowLayout::LookupButton);
    else if (Options->HoveredButton == QLatin1String("exit"))
        Checker.CheckHoveredButton(QStringLiteral("exit"), TWindowLayout::ExitButton);
    else if (!Options->HoveredButton.isEmpty()) {
        PrintUsage();
        return UsageError;
    }
    // The crop is written even when checks have failed, and a save that fails gives 2 even when
    // they all passed.
    if (!Options->Crop.isEmpty() && !Shot.CropToRegion().save(Options->Crop)) {
        QTextStream(stderr) << "cannot write " << Options->Crop << Qt::endl;
        return UsageError;
    }
    // The count is reduced to 0 or 1, so that two failures cannot be mistaken for UsageError.
    return Checker.Failures() == 0 ? 0 : 1;
}
