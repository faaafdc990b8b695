# `cmake --build <dir> --target uninstall` takes back what `cmake --install
# <dir>` put in place, under the same DESTDIR (install_manifest.txt leaves it
# out): the installed files and the directories that the install created.
#
# tallybrook_record_created_dirs(DIR...) adds an install rule, to be called
# before the rules that install into the DIRs (relative to the prefix): it
# notes each of them and their parents that does not exist yet, one line per
# directory with the DESTDIR of the run, so that installs under several
# DESTDIRs from one build are each taken back whole.
set(TallybrookCreatedDirs "${PROJECT_BINARY_DIR}/install_created_dirs.txt")

function(tallybrook_record_created_dirs)
    install(CODE "
        foreach(Dir IN ITEMS ${ARGN})
            set(Path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${Dir}\")
            while(NOT EXISTS \"\${Path}\" AND NOT Path STREQUAL \"\$ENV{DESTDIR}\")
                file(APPEND \"${TallybrookCreatedDirs}\" \"\$ENV{DESTDIR}|\${Path}\\n\")
                get_filename_component(Path \"\${Path}\" DIRECTORY)
            endwhile()
        endforeach()
    ")
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DManifest=${PROJECT_BINARY_DIR}/install_manifest.txt
        -DRecord=${TallybrookCreatedDirs} -P ${CMAKE_CURRENT_LIST_DIR}/UninstallScript.cmake
    COMMENT "Removing what cmake --install installed (under DESTDIR when set)"
    VERBATIM)
