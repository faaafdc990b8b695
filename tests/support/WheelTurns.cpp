/*
 * Builds a wheel event at the widget's centre and delivers it synchronously, so Target has handled
 * it on return.
 */
#include "WheelTurns.h"

#include <QApplication>
#include <QWidget>

void TurnWheel(QWidget& Target, int EighthsOfADegree) {
    const QPointF At = QRectF(Target.rect()).center();
    QWheelEvent Event(At, Target.mapToGlobal(At), QPoint(), QPoint(0, EighthsOfADegree),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Target, &Event);
}
