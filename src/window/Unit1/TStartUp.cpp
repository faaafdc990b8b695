#include "TStartUp.h"

#include "TCommandLine.h"
#include "TDisplayOpening.h"
#include "TForm1Accessible.h"
#include "window/controls/TAccessibleControls.h"
#include "window/controls/TApplication.h"

#include <QDir>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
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

// A desktop shows the icon at sizes of its own (a window switcher large, a
// title bar small): given the one nearest, it does not scale a small one up.
QIcon TStartUp::MainIcon() {
    QIcon Icon;
    const QDir Icons(QString::fromLatin1(IconResource));
    for (const QString& Size : Icons.entryList(QDir::Files)) {
        // Read as the PNG it is, by Qt's own reader: left to find a reader for
        // it, Qt loads every image-format plugin and the libraries they bring.
        QImageReader Reader(Icons.filePath(Size), IconFormat);
        Reader.setAutoDetectImageFormat(false);
        Icon.addPixmap(QPixmap::fromImage(Reader.read()));
    }
    return Icon;
}

void TStartUp::SetUpApplication() {
    TApplication::SetTitle(QString::fromLatin1(Title));
    TApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
    TApplication::setWindowIcon(MainIcon());
    // Every control of the window has a font of its own, but the name box lays
    // out its empty text at creation in the application's font: were that the
    // desktop's, start-up would load a font file no text is drawn in. Menus
    // and message boxes keep the desktop's font.
    const QFont DesktopFont = TApplication::font();
    TApplication::setFont(TForm1::FormFont());
    TApplication::setFont(DesktopFont, "QMenu");
    TApplication::setFont(DesktopFont, "QMessageBox");
    TAccessibleControls::Install();
    TForm1Accessible::Install();
}
