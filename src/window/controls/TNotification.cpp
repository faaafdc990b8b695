#include "TNotification.h"

#include "TAccessibleFactory.h"
#include "TNotificationAccessible.h"

TNotification::TNotification(QWidget* Parent) : QWidget(Parent) {
    TAccessibleFactory<TNotification, TNotificationAccessible>::Install();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TNotification::Announce(const QString& Message) {
    hide();
    setAccessibleName(Message);
    show();
}
