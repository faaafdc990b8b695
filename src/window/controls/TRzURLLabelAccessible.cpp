/*
 * Gives the label its link-specific answers on top of those of QAccessibleWidget, reading the
 * caption and the visited flag afresh at each query.
 */
#include "TRzURLLabelAccessible.h"

#include "TRzURLLabel.h"

TRzURLLabelAccessible::TRzURLLabelAccessible(TRzURLLabel* Label)
    : QAccessibleWidget(Label, QAccessible::Link) {}

QString TRzURLLabelAccessible::text(QAccessible::Text T) const {
    if (T == QAccessible::Name && Label()->accessibleName().isEmpty())
        return Label()->Caption();
    return QAccessibleWidget::text(T);
}

QAccessible::State TRzURLLabelAccessible::state() const {
    QAccessible::State State = QAccessibleWidget::state();
    State.linked = true;
    State.traversed = Label()->Visited();
    return State;
}

QStringList TRzURLLabelAccessible::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void TRzURLLabelAccessible::doAction(const QString& ActionName) {
    // A disabled label takes no clicks either.
    if (!Label()->isEnabled())
        return;
    // Calls Click directly, so OnClick runs as for the mouse but no pointer position is needed.
    if (ActionName == pressAction())
        Label()->Click();
    else
        QAccessibleWidget::doAction(ActionName);
}

TRzURLLabel* TRzURLLabelAccessible::Label() const {
    // The cast relies on the constructor taking nothing but a TRzURLLabel.
    return static_cast<TRzURLLabel*>(widget());
}
