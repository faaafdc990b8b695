#pragma once

#include "core/BuildConfig.h"
#include "window/Unit1/Unit1.h"

#include <QIcon>
#include <functional>

// The program's start-up, in one place, so that whatever starts the application
// (the program itself, or a program that measures or drives its window) starts
// it as it ships.
class TStartUp {
public:
    static constexpr const char* Title = "Tallybrook";
    // The desktop entry's name without ".desktop": the desktop matches the
    // running window to its menu entry and icon by it.
    static constexpr const char* DesktopFileName = TALLYBROOK_APP_ID;
    // The icon's bitmaps, one file per size, named by it.
    static constexpr const char* IconResource = ":/MAINICON";
    static constexpr const char* IconFormat = "PNG";

    // The application icon at every size it has a bitmap for.
    static QIcon MainIcon();

    // The whole program: answers the command line, or, given a display, runs
    // the application with its main window until it ends. BeforeShow, when
    // set, sees the main window once it is created and before it is shown.
    static int Main(int Argc, char** Argv,
                    const std::function<void(TForm1&)>& BeforeShow = nullptr);

    // Gives the running application object its title (the caption of every
    // message box), its icon, its desktop file name and its fonts (the form's
    // by default, the desktop's for menus and message boxes), and the window
    // and its controls their screen-reader interfaces.
    static void SetUpApplication();
};
