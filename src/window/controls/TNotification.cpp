#include "TNotification.h"

#include "TAccessibleFactory.h"
#include "TNotificationAccessible.h"

#include <QAccessible>

TNotification::TNotification(QWidget* Parent) : QWidget(Parent) {
    TAccessibleFactory<TNotification, TNotificationAccessible>::Install();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TNotification::Announce(const QString& Message) {
    // Showing a widget makes Qt ask the display server where the pointer is
    // (a round trip on X11); with no screen reader listening nobody hears the
    // showing, and the message only takes its place.
    if (!QAccessible::isActive() && !isHidden()) {
        setAccessibleName(Message);
        return;
    }
    hide();
    setAccessibleName(Message);
    show();
}
