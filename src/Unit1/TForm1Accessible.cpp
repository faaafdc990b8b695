#include "TForm1Accessible.h"

#include "Unit1.h"

namespace {

QAccessibleInterface* CreateFormAccessible(const QString& ClassName, QObject* Object) {
    auto* Form = qobject_cast<TForm1*>(Object);
    if (Form == nullptr || ClassName != QLatin1String(TForm1::staticMetaObject.className()))
        return nullptr;
    return new TForm1Accessible(Form);
}

} // namespace

// A plain widget window reads as a filler; the window role makes it a frame.
TForm1Accessible::TForm1Accessible(TForm1* Form) : QAccessibleWidget(Form, QAccessible::Window) {}

void TForm1Accessible::Install() {
    static const bool Installed = (QAccessible::installFactory(CreateFormAccessible), true);
    Q_UNUSED(Installed);
}
