#pragma once

#include <QString>
#include <QWidget>

// A message for screen readers only: it takes no room, draws nothing and takes
// neither focus nor the pointer. Its accessible role is Notification and its
// name the message; while a screen reader listens (QAccessible::isActive),
// Announce shows it anew, which the screen reader speaks (Orca speaks a
// notification when it is shown, whatever else happens at the time). Without
// one, the first Announce shows it and later ones only set the message, so a
// screen reader started later finds it shown with the latest message.
class TNotification : public QWidget {
    Q_OBJECT

public:
    explicit TNotification(QWidget* Parent = nullptr);

    QString Message() const { return accessibleName(); }
    void Announce(const QString& Message);
};
