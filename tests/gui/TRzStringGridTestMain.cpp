#include "window/controls/TAccessibleControls.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widgets need an application object before the first one is made; the
// controls get their screen-reader interfaces as the program's start-up gives them.
int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    TAccessibleControls::Install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
