#include "TWindowMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void TWindowMove::Start(QWidget& Window, QPoint PressPos) {
    QWindow* Handle = Window.windowHandle();
    if (Handle != nullptr && Handle->startSystemMove())
        return;
    new TWindowMove(Window, PressPos);
}

TWindowMove::TWindowMove(QWidget& Window, QPoint PressPos)
    : QObject(&Window), FWindow(&Window), FPressPos(PressPos), FStartWindowPos(Window.pos()) {
    // Whichever widget took the press gives up the pointer to the window.
    Window.grabMouse();
    qApp->installEventFilter(this);
}

bool TWindowMove::eventFilter(QObject*, QEvent* Event) {
    if (Event->type() == QEvent::MouseMove) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        if (Mouse->buttons() == Qt::NoButton) {
            Finish();
            return false;
        }
        FollowPointer(Mouse->globalPosition().toPoint());
        return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->buttons() == Qt::NoButton)
        Finish();
    return false;
}

void TWindowMove::FollowPointer(QPoint GlobalPos) {
    if (FWindow)
        FWindow->move(FStartWindowPos + (GlobalPos - FPressPos));
}

void TWindowMove::Finish() {
    qApp->removeEventFilter(this);
    if (FWindow)
        FWindow->releaseMouse();
    deleteLater();
}
