#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read before anything touches the window system,
// so that --help, --version and a mistake are answered without a display. The
// options of Qt itself (-platform, -display, -style, ...) are accepted and left
// to the application object, which takes them out of argv.
class TCommandLine {
public:
    static constexpr int ExitAnswered = 0;
    static constexpr int ExitRefused = 1;
    static constexpr const char* ProgramName = "tallybrook";

    explicit TCommandLine(const QStringList& Arguments);
    TCommandLine(int Argc, const char* const* Argv);

    // Whether the program goes on to open its window; otherwise Answer() ends it.
    bool OpensWindow() const;
    // Writes the answer (help or version on standard output, a refusal on
    // standard error, each ending in a newline) and returns the exit code.
    int Answer() const;
    // Whether the command line itself says which window system to use.
    bool NamesDisplay() const;

private:
    enum class TRequest { Window, Help, Version, Refused };

    TRequest FRequest = TRequest::Window;
    QString FAnswer;
    bool FNamesDisplay = false;
};
