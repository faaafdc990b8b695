# Run by CPack once the package is made (CPACK_POST_BUILD_SCRIPTS): the members
# of the .deb's ar archive get the mode rw-r--r--, as dpkg-deb gives them,
# where CPack takes the mode of the files it wrote, which follows the umask of
# the build. Each ar member header holds its mode as 8 ASCII characters at
# byte 40; the fields keep their width, so the archive is patched in place.
# (CPack writes its checksum file afterwards.)
set(ArMagicSize 8)
set(ArHeaderSize 60)
set(ArModeOffset 40)
set(ArSizeOffset 48)
set(ArSizeWidth 10)
set(MemberMode "100644  ")

foreach(Package IN LISTS CPACK_PACKAGE_FILES)
    file(SIZE "${Package}" PackageSize)
    set(Header ${ArMagicSize})
    while(Header LESS PackageSize)
        math(EXPR SizeAt "${Header} + ${ArSizeOffset}")
        file(READ "${Package}" MemberSize OFFSET ${SizeAt} LIMIT ${ArSizeWidth})
        string(STRIP "${MemberSize}" MemberSize)
        math(EXPR ModeAt "${Header} + ${ArModeOffset}")
        execute_process(
            COMMAND sh -c "printf '%s' \"$1\" | dd of=\"$2\" bs=1 seek=\"$3\" conv=notrunc status=none"
                    sh "${MemberMode}" "${Package}" ${ModeAt}
            COMMAND_ERROR_IS_FATAL ANY)
        # Members start at even offsets.
        math(EXPR Header "${Header} + ${ArHeaderSize} + ${MemberSize} + ${MemberSize} % 2")
    endwhile()
endforeach()
