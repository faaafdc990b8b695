find_package(Qt6 REQUIRED COMPONENTS Test)

add_library(TRzStringGridTestMain STATIC TRzStringGridTestMain.cpp)
target_link_libraries(TRzStringGridTestMain PUBLIC Qt6::Widgets GTest::gtest)

foreach(GridTest TRzStringGridTest TCanvasTest)
    add_executable(${GridTest} ${GridTest}.cpp)
    target_link_libraries(${GridTest} PRIVATE tb_forms TRzStringGridTestMain Qt6::Test)
    add_test(NAME ${GridTest} COMMAND ${GridTest})
    set_tests_properties(${GridTest} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endforeach()
