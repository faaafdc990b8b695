#pragma once

#include <QString>
#include <QtMessageHandler>

// Watches the application object open its display. Qt ends the process with
// abort() and a core dump when the display it is given cannot be opened (no X
// server behind DISPLAY or -display, no Wayland compositor behind
// WAYLAND_DISPLAY, an unknown platform); while an instance lives, that end is
// one line on standard error and exit code 1 instead, as with no display at
// all. What Qt says meanwhile on an opening that succeeds is passed on, in
// order, when the instance goes.
class TDisplayOpening {
public:
    static constexpr const char* MessageStart = "tallybrook: cannot open the display: ";

    TDisplayOpening();
    ~TDisplayOpening();
    TDisplayOpening(const TDisplayOpening&) = delete;
    TDisplayOpening& operator=(const TDisplayOpening&) = delete;

    // The line written when the opening fails: the cause Qt named first.
    static QString FailureLine(const QString& Cause);

private:
    static void Watch(QtMsgType Type, const QMessageLogContext& Context, const QString& Message);

    QtMessageHandler FPrevious;
};
