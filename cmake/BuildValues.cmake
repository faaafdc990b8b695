# The values a build fixes (the hiscore host, the home page) are checked when
# CMake configures, so that a value the program could never use stops the
# configuration with the reason instead of building a tool that cannot look
# anyone up. They reach the code through one generated header,
# core/BuildConfig.h (src/core/CMakeLists.txt).

# One label of a host name: letters, digits and inner hyphens.
set(TallybrookHostLabel "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
set(TallybrookIpv4Part "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
# What the link label opens: an http or https address in printable ASCII,
# without blanks, quotes or backslashes.
set(TallybrookAddress "^https?://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")

function(tallybrook_check_build_values)
    set(Host "${TALLYBROOK_HISCORES_HOST}")
    set(Ipv4 "^${TallybrookIpv4Part}\\.${TallybrookIpv4Part}\\.${TallybrookIpv4Part}\\.${TallybrookIpv4Part}$")
    if(NOT Host MATCHES "^[A-Za-z0-9.-]+$")
        message(FATAL_ERROR
            "TALLYBROOK_HISCORES_HOST \"${Host}\" is no host name: a host name holds only the "
            "ASCII letters, digits, '-' and '.' (a placeholder such as \"…\" copied as it is "
            "has a character outside them). Give the name, e.g. "
            "-DTALLYBROOK_HISCORES_HOST=hiscores.example.net")
    endif()
    if(Host MATCHES "^[0-9]")
        if(NOT Host MATCHES "${Ipv4}")
            message(FATAL_ERROR
                "TALLYBROOK_HISCORES_HOST \"${Host}\" begins with a digit, so the tool reads "
                "it as an IPv4 address, but it is no dotted address (such as 192.0.2.10): it "
                "could never be reached. Host names begin with a letter.")
        endif()
    elseif(NOT Host MATCHES "^${TallybrookHostLabel}(\\.${TallybrookHostLabel})*$")
        message(FATAL_ERROR
            "TALLYBROOK_HISCORES_HOST \"${Host}\" is no host name: its labels, between dots, "
            "are not empty and neither begin nor end with '-'.")
    endif()
    if(NOT TALLYBROOK_HOMEPAGE MATCHES "${TallybrookAddress}")
        message(FATAL_ERROR
            "TALLYBROOK_HOMEPAGE \"${TALLYBROOK_HOMEPAGE}\" is no address the link label can "
            "open: it begins with http:// or https:// and holds printable ASCII without "
            "blanks, quotes or backslashes.")
    endif()
endfunction()
