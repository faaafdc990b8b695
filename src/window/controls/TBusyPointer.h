#pragma once

#include <QCursor>

class QWidget;
class QWindow;

// While it lives, the pointer shows the busy shape over the window of the
// widget given; the shape it had there comes back however the scope ends, by a
// return or an exception. The change goes to the display server at once, so it
// shows even while the caller then blocks the message loop. No event is
// handled on the way: input that arrives meanwhile waits in the queue. Only
// that window is told, so the display server gets one request each way,
// however many windows the process has.
class TBusyPointer {
public:
    explicit TBusyPointer(QWidget& Window);
    ~TBusyPointer();
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;

private:
    // None where the window has no native window yet.
    QWindow* FWindow;
    QCursor FShown;
};
