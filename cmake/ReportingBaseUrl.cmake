# The reporting service's base address, fixed at build time: "https://"
# followed by a host name or an IPv4 address, and optionally ":" and a port
# from 1 to 65535; no user, path, query or fragment, since the upload and
# the run-status reports append their paths to it.

# Sets OUT to what is wrong with URL, or to the empty text when it is a base
# address as above.
function(quillmoor_reporting_base_url_problem url out)
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    if(NOT url MATCHES "^https://(${label}(\\.${label})*)(:([0-9]+))?$")
        set(${out} "it must be https:// followed by a host name and optionally :port, with nothing after it" PARENT_SCOPE)
        return()
    endif()
    set(port "${CMAKE_MATCH_6}")
    if(NOT port STREQUAL "" AND (port MATCHES "^0" OR port GREATER 65535))
        set(${out} "its port must be a number from 1 to 65535" PARENT_SCOPE)
        return()
    endif()
    set(${out} "" PARENT_SCOPE)
endfunction()
