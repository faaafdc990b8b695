#pragma once

#include <QAccessible>
#include <QString>

// Gives every widget of class TWidget (not of classes derived from it) the
// screen-reader interface TAccessible, made from the widget. Install it once
// before anything asks for such a widget's interface; more calls do nothing.
template <class TWidget, class TAccessible> class TAccessibleFactory {
public:
    static void Install() {
        static const bool Installed = (QAccessible::installFactory(&Create), true);
        Q_UNUSED(Installed);
    }

private:
    static QAccessibleInterface* Create(const QString& ClassName, QObject* Object) {
        auto* Widget = qobject_cast<TWidget*>(Object);
        if (Widget == nullptr || ClassName != QLatin1String(TWidget::staticMetaObject.className()))
            return nullptr;
        return new TAccessible(Widget);
    }
};
