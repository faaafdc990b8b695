#pragma once

#include <QWheelEvent>

class QWidget;

// One notch of a mouse wheel, in eighths of a degree.
inline constexpr int WheelNotch = QWheelEvent::DefaultDeltasPerStep;

// Turns the wheel over the middle of Target by EighthsOfADegree, as a mouse
// without buttons held reports it: positive away from the user (up), negative
// towards them (down).
void TurnWheel(QWidget& Target, int EighthsOfADegree);
