# The loopback socket shared by the tests, the benchmarks and the fuzzers. It
# needs neither GoogleTest nor the product's libraries, so each of those trees
# includes this file, whichever of them the build configures.
if(NOT TARGET tb_loopback)
    add_library(tb_loopback STATIC
        ${CMAKE_CURRENT_LIST_DIR}/TLoopbackSocket.cpp ${CMAKE_CURRENT_LIST_DIR}/TLoopbackSocket.h)
    target_include_directories(tb_loopback PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
