#pragma once

#include "core/dialogs/Dialogs.h"

#include <QApplication>
#include <QInputEvent>
#include <functional>
#include <string>

// The application object: its title (the caption of every message box), the
// message loop and its end, and the display of errors that escape a handler.
// While it lives, ShowMessage shows the plain message box.
class TApplication : public QApplication {
    Q_OBJECT

public:
    static constexpr int ExitSuccess = 0;
    static constexpr const char* UnknownErrorMessage = "An unexpected error occurred";
    static constexpr const char* NoDisplayMessage =
        "tallybrook: no display available (set DISPLAY or WAYLAND_DISPLAY, or "
        "QT_QPA_PLATFORM=offscreen)";

    TApplication(int& Argc, char** Argv);
    ~TApplication() override;

    // Whether a window can be shown at all: Qt aborts without a display.
    static bool DisplayAvailable();

    static QString Title();
    static void SetTitle(const QString& Value);

    // Runs the message loop until Terminate or the last window closes.
    int Run();
    // Posts the end request: the loop stops when it takes it, with exit code 0.
    static void Terminate();
    // Whether the end has been asked for and the loop has not yet taken it:
    // input still queued then starts no more work.
    static bool Terminating();

    // Runs Body; an exception escaping it is shown in the error box, and the
    // program goes on. Every handler of the windows runs through this.
    static void Guard(const std::function<void()>& Body);
    static void HandleException(const std::string& Message);
    // The message as the error box shows it: a full stop appended when the last
    // character sorts after '.'.
    static std::string WithFullStop(std::string Message);

    // The input event (key, mouse, wheel, ...) being delivered, if any: a
    // handler that is given only part of it can read the rest here (where on
    // the screen a press was, when it was made).
    static const QInputEvent* CurrentInput();

    // The last resort for an exception that a guard did not catch; the first
    // look at every event for a TInputBlock.
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    static const QInputEvent* FCurrentInput;
    static bool FTerminating;
    TShowMessageHandler FPreviousShowMessage;
};
