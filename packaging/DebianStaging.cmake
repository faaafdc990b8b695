# Run by CPack on the staged tree before it is packed: what Debian's packaging
# helpers do to every package. The binary loses the sections it needs no more
# (the compiler's notes), the manual page is compressed without a name or
# time, and every directory gets the standard mode, so equal sources give equal
# packages whatever the umask of the build.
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

# The install makes the directories on the way to its files with mkdir alone,
# which the umask masks: CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS (which
# reaches CPack as CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS) is set on none
# of them, so under umask 077 each would be rwx------.
file(GLOB_RECURSE StagedEntries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(StagedDirectories "")
foreach(Entry IN LISTS StagedEntries)
    if(IS_DIRECTORY "${Entry}" AND NOT IS_SYMLINK "${Entry}")
        list(APPEND StagedDirectories "${Entry}")
    endif()
endforeach()
file(CHMOD ${StagedDirectories} DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
