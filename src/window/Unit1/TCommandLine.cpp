/*
 * Turns the arguments into one decision, made entirely in the constructor: open the window, or end
 * with a ready-made text. The request starts as Window and changes only when parsing fails, a
 * stray word turns up, or help or version is asked for. The caller asks OpensWindow() first and
 * calls Answer() only when it says no. NamesDisplay() matters for a window start, where it
 * replaces the check for a display.
 */
#include "TCommandLine.h"

#include "core/BuildConfig.h"
#include "core/RSData/RSData.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>

namespace {

constexpr const char* Version = TALLYBROOK_VERSION;

// The options that Qt's application objects and the X11 platform take out of
// argv themselves; listed here only so that they are not refused.
constexpr const char* QtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "icon",
    "visual",      "qmljsdebugger"};
constexpr const char* QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb",
                                         "testability"};
// Those that name the window system: with one of them no display variable is needed.
constexpr const char* DisplayOptions[] = {"platform", "display"};

QString Latin1(const char* Text) {
    return QString::fromLatin1(Text);
}

QString Description() {
    return QStringLiteral("Looks a player up on the hiscore service at %1 (port %2)\n"
                          "and lists each skill with its level and experience.")
        .arg(Latin1(THiscores::HiscoresHost), Latin1(THiscores::HiscoresPort));
}

// The first loop declares a value name, so "-platform offscreen" takes both words. Declared as a
// flag, "platform" would leave "offscreen" behind as a positional argument, and the command line
// would be refused.
void AddQtOptions(QCommandLineParser& Parser) {
    auto Hidden = [](QCommandLineOption Option) {
        Option.setFlags(QCommandLineOption::HiddenFromHelp);
        return Option;
    };
    for (const char* Name : QtValueOptions)
        Parser.addOption(
            Hidden(QCommandLineOption(Latin1(Name), QString(), QStringLiteral("value"))));
    for (const char* Name : QtFlagOptions)
        Parser.addOption(Hidden(QCommandLineOption(Latin1(Name))));
}

// Both texts go into one arg() call, which fills the places in a single pass: a "%1" that the user
// typed inside Reason stays as typed.
QString Refusal(const QString& Reason) {
    return QStringLiteral("%1: %2").arg(Latin1(TCommandLine::ProgramName), Reason);
}

void Write(std::FILE* Stream, const QString& Text) {
    std::fputs(Text.toLocal8Bit().constData(), Stream);
    std::fflush(Stream);
}

} // namespace

TCommandLine::TCommandLine(int Argc, const char* const* Argv)
    : TCommandLine([&] {
          QStringList Arguments;
          for (int Index = 0; Index < Argc; ++Index)
              Arguments << QString::fromLocal8Bit(Argv[Index]);
          return Arguments;
      }()) {}

TCommandLine::TCommandLine(const QStringList& Arguments) {
    QCommandLineParser Parser;
    // Qt's own options are words after one dash, as in "-platform offscreen".
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(Description());
    const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays this help."));
    const QCommandLineOption VersionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Displays version information."));
    Parser.addOption(HelpOption);
    Parser.addOption(VersionOption);
    AddQtOptions(Parser);

    // parse() only reports, where process() would print and exit by itself. The order of the
    // branches decides mixed input: "--help bob" is refused for "bob", and "--help --version"
    // gives the help.
    if (!Parser.parse(Arguments)) {
        FRequest = TRequest::Refused;
        FAnswer = Refusal(Parser.errorText());
    } else if (!Parser.positionalArguments().isEmpty()) {
        FRequest = TRequest::Refused;
        FAnswer = Refusal(QStringLiteral("Unexpected argument '%1'.")
                              .arg(Parser.positionalArguments().constFirst()));
    } else if (Parser.isSet(HelpOption)) {
        FRequest = TRequest::Help;
        // Without an application object Qt cannot know the program's name.
        FAnswer =
            Parser.helpText().replace(QStringLiteral("<executable_name>"), Latin1(ProgramName));
    } else if (Parser.isSet(VersionOption)) {
        FRequest = TRequest::Version;
        FAnswer = QStringLiteral("%1 %2").arg(Latin1(ProgramName), Latin1(Version));
    }
    // Both names must also stand in QtValueOptions, since isSet() warns about an option that was
    // never declared and returns false.
    for (const char* Name : DisplayOptions)
        FNamesDisplay = FNamesDisplay || Parser.isSet(Latin1(Name));
    // Ends a text with a newline only if it lacks one. For a window start the text stays empty.
    if (!FAnswer.endsWith(QLatin1Char('\n')) && !FAnswer.isEmpty())
        FAnswer += QLatin1Char('\n');
}

bool TCommandLine::OpensWindow() const {
    return FRequest == TRequest::Window;
}

// For a window request this would write nothing and return ExitAnswered, so OpensWindow() has to
// be asked first.
int TCommandLine::Answer() const {
    if (FRequest == TRequest::Refused) {
        Write(stderr, FAnswer);
        return ExitRefused;
    }
    Write(stdout, FAnswer);
    return ExitAnswered;
}

bool TCommandLine::NamesDisplay() const {
    return FNamesDisplay;
}
