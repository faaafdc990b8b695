#pragma once

#include <QAccessibleWidget>

class TNotification;

// A notification as a screen reader sees it: the role Notification, named by
// its message.
class TNotificationAccessible : public QAccessibleWidget {
public:
    explicit TNotificationAccessible(TNotification* Notification);
};
