#include "TBusyPointer.h"

#include <QCursor>
#include <QGuiApplication>

// The platform applies an override cursor to the native windows and flushes
// the request to the display server (X11) within this call.
TBusyPointer::TBusyPointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyPointer::~TBusyPointer() {
    QGuiApplication::restoreOverrideCursor();
}
