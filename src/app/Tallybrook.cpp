#include "TApplication.h"
#include "Unit1.h"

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
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    TForm1 MainForm;
    Form1 = &MainForm;
    MainForm.show();
    return Application.Run();
}
