#include "TForm1Accessible.h"

#include "Unit1.h"
#include "window/controls/TAccessibleFactory.h"

// A plain widget window reads as a filler; the window role makes it a frame.
TForm1Accessible::TForm1Accessible(TForm1* Form) : QAccessibleWidget(Form, QAccessible::Window) {}

void TForm1Accessible::Install() {
    TAccessibleFactory<TForm1, TForm1Accessible>::Install();
}
