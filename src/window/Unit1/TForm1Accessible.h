#pragma once

#include <QAccessibleWidget>

class TForm1;

// The main window as a screen reader sees it: a frame (the role of an
// application's top-level window) named by its title, holding the controls.
class TForm1Accessible : public QAccessibleWidget {
public:
    explicit TForm1Accessible(TForm1* Form);

    // Registers the factory that gives the main window this interface; the
    // start-up does, once.
    static void Install();
};
