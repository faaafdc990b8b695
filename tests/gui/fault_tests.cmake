# The window under faults: a failure beneath a lookup, a huge reply, a server
# that drips. Real widgets on the offscreen platform, loopback servers.
add_executable(TForm1FaultTest TForm1FaultTest.cpp)
target_link_libraries(TForm1FaultTest PRIVATE tb_guitestsupport)
add_test(NAME TForm1FaultTest COMMAND TForm1FaultTest)
set_tests_properties(TForm1FaultTest PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
