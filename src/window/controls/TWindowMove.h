#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Moves a window with the pointer after a press, as a drag of its title bar
// would. The platform's own move is used where it has one (the only way on
// Wayland); elsewhere the window follows the pointer until the button is let go.
class TWindowMove : public QObject {
    Q_OBJECT

public:
    // PressPos: the pointer's global position at the press, as the platform
    // reported it; PressInWindow: the same point in the window's coordinates.
    static void Start(QWidget& Window, QPoint PressPos, QPoint PressInWindow);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TWindowMove(QWidget& Window, QPoint PressPos);
    // Tells Qt where the press says the window is, if Qt thinks otherwise.
    static void TakeActualPosition(QWidget& Window, QPoint PressPos, QPoint PressInWindow);
    void FollowPointer(QPoint GlobalPos);
    void Finish();

    QPointer<QWidget> FWindow;
    QPoint FPressPos;
    QPoint FStartWindowPos;
};
