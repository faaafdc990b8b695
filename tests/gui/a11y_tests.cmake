# The window read through QAccessible, as a screen reader reads it.
add_executable(TForm1AccessibilityTest TForm1AccessibilityTest.cpp)
set_target_properties(TForm1AccessibilityTest PROPERTIES AUTOMOC ON)
target_link_libraries(TForm1AccessibilityTest PRIVATE tb_guitestsupport)
add_test(NAME TForm1AccessibilityTest COMMAND TForm1AccessibilityTest)
set_tests_properties(TForm1AccessibilityTest PROPERTIES
    ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
