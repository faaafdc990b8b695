#include "TStartUp.h"

#include "TCommandLine.h"
#include "TDisplayOpening.h"
#include "TForm1Accessible.h"
#include "window/controls/TAccessibleControls.h"
#include "window/controls/TApplication.h"

#include <QIcon>
#include <cstdio>
#include <optional>

int TStartUp::Main(int Argc, char** Argv, const std::function<void(TForm1&)>& BeforeShow) {
    const TCommandLine CommandLine(Argc, Argv);
    if (!CommandLine.OpensWindow())
        return CommandLine.Answer();
    // Qt aborts when it finds no display; say so plainly instead.
    if (!CommandLine.NamesDisplay() && !TApplication::DisplayAvailable()) {
        std::fprintf(stderr, "%s\n", TApplication::NoDisplayMessage);
        return TCommandLine::ExitRefused;
    }
    std::optional<TDisplayOpening> Opening(std::in_place);
    TApplication Application(Argc, Argv);
    Opening.reset();
    SetUpApplication();
    TForm1 MainForm;
    Form1 = &MainForm;
    if (BeforeShow)
        BeforeShow(MainForm);
    MainForm.show();
    const int ExitCode = Application.Run();
    Form1 = nullptr;
    return ExitCode;
}

void TStartUp::SetUpApplication() {
    TApplication::SetTitle(QString::fromLatin1(Title));
    TApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
    TApplication::setWindowIcon(QIcon(QString::fromLatin1(IconResource)));
    TAccessibleControls::Install();
    TForm1Accessible::Install();
}
