#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>

class QWidget;

// Moves a window with the pointer after a press, as a drag of its title bar
// would. The platform's own move is used where it has one (the only way on
// Wayland); elsewhere the window follows the pointer until the button is let go.
//
// Following the pointer, the window is asked to one place at a time, and the
// next ask waits until the window system tells where the window landed. A
// window manager that puts a window elsewhere than asked (bspwm puts the
// client's own border, not its inside, where it was asked to) moves it by as
// much every time: that difference is taken off every further ask, so the
// window moves by exactly the pointer's move and ends where the pointer says.
class TWindowMove : public QObject {
    Q_OBJECT

public:
    // How long an ask waits to hear where the window landed; a window manager
    // that leaves the window where it was tells nothing.
    static constexpr std::chrono::milliseconds LandingWait{100};

    // PressPos: the pointer's global position at the press, as the platform
    // reported it; PressInWindow: the same point in the window's coordinates.
    static void Start(QWidget& Window, QPoint PressPos, QPoint PressInWindow);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TWindowMove(QWidget& Window, QPoint PressPos, QPoint WindowPos);
    // Tells Qt where the press says the window is, if Qt thinks otherwise.
    static void TakeActualPosition(QWidget& Window, QPoint PressPos, QPoint PressInWindow);
    void FollowPointer(QPoint GlobalPos);
    // Asks for the place the pointer wants, unless an ask is still out or the
    // window is there.
    void AskForTarget();
    void Landed(QPoint Position);
    void LandingUnheard();
    void Release();
    void Finish();

    QPointer<QWidget> FWindow;
    QPoint FPressPos;
    // Positions of the window's inside, on the screen: at the press, where the
    // pointer wants it, and where the window system last said it is.
    QPoint FStartPos;
    QPoint FTarget;
    QPoint FLandedPos;
    // Where the window landed less where it was asked to be, at the last ask heard of.
    QPoint FLandingOffset;
    std::optional<QPoint> FAsked;
    QTimer FLandingWait;
    bool FReleased = false;
};
