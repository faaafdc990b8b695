#pragma once

#include <QString>
#include <QWidget>

// A message for screen readers only: it takes no room, draws nothing and takes
// neither focus nor the pointer. Its accessible role is Notification and its
// name the message; Announce shows it anew, which a screen reader speaks (Orca
// speaks a notification when it is shown, whatever else happens at the time).
class TNotification : public QWidget {
    Q_OBJECT

public:
    explicit TNotification(QWidget* Parent = nullptr);

    QString Message() const { return accessibleName(); }
    void Announce(const QString& Message);
};
