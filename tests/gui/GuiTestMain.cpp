#include "forms/TApplication.h"

#include <gtest/gtest.h>

// The windows need the application object, titled as the program titles it.
int main(int argc, char** argv) {
    TApplication Application(argc, argv);
    TApplication::SetTitle(QStringLiteral("Tallybrook"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
