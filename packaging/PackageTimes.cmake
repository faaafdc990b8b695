# Included by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): every time in
# the package (the ar, tar and gzip members and the files' times) is that of
# the sources, so equal sources give equal packages whenever and wherever they
# are built. The time is SOURCE_DATE_EPOCH when the caller sets it, else the
# last commit's when the sources are a git checkout of their own, else the
# newest entry of the changelog, as Debian's own package builds take it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SourceDir "${CPACK_TALLYBROOK_SOURCE_DIR}")
    set(Epoch "")
    execute_process(COMMAND git -C "${SourceDir}" rev-parse --show-toplevel
        OUTPUT_VARIABLE TopLevel RESULT_VARIABLE Status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(Status EQUAL 0 AND TopLevel STREQUAL SourceDir)
        execute_process(COMMAND git -C "${SourceDir}" log -1 --format=%ct
            OUTPUT_VARIABLE Epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT Epoch MATCHES "^[0-9]+$")
        execute_process(
            COMMAND dpkg-parsechangelog -l "${SourceDir}/packaging/changelog" -S Timestamp
            OUTPUT_VARIABLE Epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${Epoch}")
endif()
