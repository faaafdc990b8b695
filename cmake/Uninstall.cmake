# `cmake --build <dir> --target uninstall` takes back what `cmake --install
# <dir>` put in place, under the same DESTDIR (install_manifest.txt leaves it
# out): the installed files and the directories that the install created.
#
# tallybrook_record_created_dirs(DIR...) adds an install rule, to be called
# before the rules that install into the DIRs (relative to the prefix): it
# notes in the build folder each of them and of their parents that does not
# exist yet, with the DESTDIR of the run (RecordCreatedDirs.cmake).
set(TallybrookCreatedDirs "${PROJECT_BINARY_DIR}/install_created_dirs.txt")

function(tallybrook_record_created_dirs)
    install(CODE "
        set(Record \"${TallybrookCreatedDirs}\")
        set(Dirs \"${ARGN}\")
        include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RecordCreatedDirs.cmake\")
    ")
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DManifest=${PROJECT_BINARY_DIR}/install_manifest.txt
        -DRecord=${TallybrookCreatedDirs} -P ${CMAKE_CURRENT_LIST_DIR}/UninstallScript.cmake
    COMMENT "Removing what cmake --install installed (under DESTDIR when set)"
    VERBATIM)
