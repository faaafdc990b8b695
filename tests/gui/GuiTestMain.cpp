#include "window/Unit1/TStartUp.h"
#include "window/controls/TApplication.h"

#include <gtest/gtest.h>

// The windows need the application object, set up as the program sets it up.
int main(int argc, char** argv) {
    TApplication Application(argc, argv);
    TStartUp::SetUpApplication();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
