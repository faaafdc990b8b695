/*
 * Gives the notification widget its accessible object with the Notification role fixed.
 */
#include "TNotificationAccessible.h"

#include "TNotification.h"

TNotificationAccessible::TNotificationAccessible(TNotification* Notification)
    : QAccessibleWidget(Notification, QAccessible::Notification) {}
