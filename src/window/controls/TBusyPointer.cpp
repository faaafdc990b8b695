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

// The platform keeps each shape it has made for a window: given to a native
// window that is never shown, the shape is made once and kept.
void TBusyPointer::Prepare() {
    QWindow Unseen;
    Unseen.create();
    Unseen.setCursor(QCursor(Qt::WaitCursor));
}
