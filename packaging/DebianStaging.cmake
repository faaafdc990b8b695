# Run by CPack on the staged tree before it is packed: what Debian's packaging
# helpers do to every package. The binary loses the sections it needs no more
# (the compiler's notes), and the manual page is compressed without a name or
# time, so equal sources give equal packages.
set(Usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
find_program(Strip strip REQUIRED)
find_program(Gzip gzip REQUIRED)

execute_process(
    COMMAND ${Strip} --remove-section=.comment --remove-section=.note --strip-unneeded
            "${Usr}/bin/tallybrook"
    COMMAND_ERROR_IS_FATAL ANY)
file(GLOB ManualPages "${Usr}/share/man/man*/*.[1-9]")
foreach(Page IN LISTS ManualPages)
    execute_process(COMMAND ${Gzip} -9nf "${Page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
