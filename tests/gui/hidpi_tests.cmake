# The window at a device pixel ratio of 2: the scale factor is process-wide, so
# these checks run as a program of their own.
add_executable(TForm1HiDpiTest TForm1HiDpiTest.cpp)
set_target_properties(TForm1HiDpiTest PROPERTIES AUTOMOC ON)
target_link_libraries(TForm1HiDpiTest PRIVATE tb_guitestsupport)
add_test(NAME TForm1HiDpiTest COMMAND TForm1HiDpiTest)
set_tests_properties(TForm1HiDpiTest PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2"
    TIMEOUT 120)
