#include "TWindowMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void TWindowMove::Start(QWidget& Window, QPoint PressPos, QPoint PressInWindow) {
    TakeActualPosition(Window, PressPos, PressInWindow);
    QWindow* Handle = Window.windowHandle();
    if (Handle != nullptr && Handle->startSystemMove())
        return;
    new TWindowMove(Window, PressPos);
}

// A window manager may place the window without Qt's platform window learning
// where: openbox reparents it into a frame that is still at 0,0, and the
// platform window keeps that as its position (the widget keeps the position it
// asked for). The platform's move maps the press to the screen with the
// platform window's idea, so a stale one throws the window by its own position
// on its first drag. The press's screen position, which the platform reads off
// the pointer, says where the window really is; moving it there costs nothing
// on screen and puts both right.
void TWindowMove::TakeActualPosition(QWidget& Window, QPoint PressPos, QPoint PressInWindow) {
    const QPoint Actual = PressPos - PressInWindow;
    QWindow* Handle = Window.windowHandle();
    if (Handle != nullptr && Handle->position() != Actual)
        Handle->setPosition(Actual);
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
