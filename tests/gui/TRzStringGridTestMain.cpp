#include <QApplication>
#include <gtest/gtest.h>

// Widgets need an application object before the first one is made.
int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
