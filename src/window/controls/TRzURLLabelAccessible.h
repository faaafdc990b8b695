#pragma once

#include <QAccessibleWidget>

class TRzURLLabel;

// A link label as a screen reader sees it: a link named by its caption (unless
// an accessible name is set) whose press action opens it as a click does.
class TRzURLLabelAccessible : public QAccessibleWidget {
public:
    explicit TRzURLLabelAccessible(TRzURLLabel* Label);

    QString text(QAccessible::Text T) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& ActionName) override;

private:
    TRzURLLabel* Label() const;
};
