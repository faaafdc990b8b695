#include "TBusyPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

// The platform applies an override cursor to the native windows and flushes
// the request to the display server (X11) within this call.
TBusyPointer::TBusyPointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyPointer::~TBusyPointer() {
    QGuiApplication::restoreOverrideCursor();
}

// The platform keeps each shape it has made for a window: given to a native
// window that is never shown, the shape is made once and kept.
void TBusyPointer::Prepare() {
    QWindow Unseen;
    Unseen.create();
    Unseen.setCursor(QCursor(Qt::WaitCursor));
}
