#include "TBusyPointer.h"

#include <QCursor>
#include <QWidget>
#include <QWindow>

// The platform gives the native window its new shape, and flushes the request
// to the display server (X11), within each setCursor call.
TBusyPointer::TBusyPointer(QWidget& Window) : FWindow(Window.window()->windowHandle()) {
    if (FWindow == nullptr)
        return;
    FShown = FWindow->cursor();
    FWindow->setCursor(QCursor(Qt::WaitCursor));
}

TBusyPointer::~TBusyPointer() {
    if (FWindow != nullptr)
        FWindow->setCursor(FShown);
}
