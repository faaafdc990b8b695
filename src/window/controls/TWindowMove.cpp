#include "TWindowMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>

void TWindowMove::Start(QWidget& Window, QPoint PressPos, QPoint PressInWindow) {
    TakeActualPosition(Window, PressPos, PressInWindow);
    QWindow* Handle = Window.windowHandle();
    if (Handle != nullptr && Handle->startSystemMove())
        return;
    new TWindowMove(Window, PressPos, PressPos - PressInWindow);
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

TWindowMove::TWindowMove(QWidget& Window, QPoint PressPos, QPoint WindowPos)
    : QObject(&Window), FWindow(&Window), FPressPos(PressPos), FStartPos(WindowPos),
      FTarget(WindowPos), FLandedPos(WindowPos) {
    FLandingWait.setSingleShot(true);
    FLandingWait.setInterval(LandingWait);
    connect(&FLandingWait, &QTimer::timeout, this, &TWindowMove::LandingUnheard);
    // Whichever widget took the press gives up the pointer to the window.
    Window.grabMouse();
    qApp->installEventFilter(this);
}

bool TWindowMove::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Move && FWindow && Watched == FWindow->windowHandle()) {
        Landed(static_cast<QMoveEvent*>(Event)->pos());
        return false;
    }
    if (FReleased)
        return false;
    if (Event->type() == QEvent::MouseMove) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        if (Mouse->buttons() == Qt::NoButton) {
            Release();
            return false;
        }
        FollowPointer(Mouse->globalPosition().toPoint());
        return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->buttons() == Qt::NoButton)
        Release();
    return false;
}

void TWindowMove::FollowPointer(QPoint GlobalPos) {
    FTarget = FStartPos + (GlobalPos - FPressPos);
    AskForTarget();
}

void TWindowMove::AskForTarget() {
    if (!FWindow || FAsked || FLandedPos == FTarget)
        return;
    FAsked = FTarget - FLandingOffset;
    FLandingWait.start();
    // The geometry of the inside, which the window system reports back.
    FWindow->setGeometry(QRect(*FAsked, FWindow->size()));
}

void TWindowMove::Landed(QPoint Position) {
    FLandedPos = Position;
    if (FAsked) {
        FLandingOffset = Position - *FAsked;
        FAsked.reset();
        FLandingWait.stop();
    }
    AskForTarget();
    if (FReleased && !FAsked)
        Finish();
}

// Where the window stayed, or nothing tells: the pointer's latest wish is asked
// for again while the button is held.
void TWindowMove::LandingUnheard() {
    FAsked.reset();
    if (FReleased)
        Finish();
    else
        AskForTarget();
}

void TWindowMove::Release() {
    FReleased = true;
    if (FWindow)
        FWindow->releaseMouse();
    if (!FAsked)
        Finish();
}

void TWindowMove::Finish() {
    qApp->removeEventFilter(this);
    FLandingWait.stop();
    deleteLater();
}
