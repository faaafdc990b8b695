#include "Unit1/Unit1.h"
#include "forms/TApplication.h"

#include <QIcon>
#include <cstdio>

int main(int argc, char** argv) {
    // Qt aborts when it finds no display; say so plainly instead.
    if (!TApplication::DisplayAvailable()) {
        std::fprintf(stderr, "%s\n", TApplication::NoDisplayMessage);
        return 1;
    }
    TApplication Application(argc, argv);
    TApplication::SetTitle(QStringLiteral("Tallybrook"));
    // Lets the desktop match the window to its menu entry and icon.
    TApplication::setDesktopFileName(QStringLiteral(TALLYBROOK_APP_ID));
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    TForm1 MainForm;
    Form1 = &MainForm;
    MainForm.show();
    return Application.Run();
}
