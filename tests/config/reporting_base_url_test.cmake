# Which reporting addresses the configuration accepts: cmake -P this file.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ReportingBaseUrl.cmake)

set(accepted
    "https://reporting.quillmoor.invalid"
    "https://reports.example.com:8443"
    "https://localhost:1"
    "https://127.0.0.1:65535"
    "https://a-b.c")
set(refused
    "http://reports.example.com"
    "https://"
    "https://reports.example.com/"
    "https://reports.example.com/v1"
    "https://reports.example.com?x=1"
    "https://reports.example.com#top"
    "https://user@reports.example.com"
    "https://a:b:c"
    "https://host:99999"
    "https://host:65536"
    "https://host:0"
    "https://host:"
    "https://-host.example"
    "https://host..example"
    "https://[::1]:443"
    "https://rep orts.example.com")

set(wrong)
foreach(url IN LISTS accepted)
    quillmoor_reporting_base_url_problem("${url}" problem)
    if(problem)
        list(APPEND wrong "refused ${url}: ${problem}")
    endif()
endforeach()
foreach(url IN LISTS refused)
    quillmoor_reporting_base_url_problem("${url}" problem)
    if(NOT problem)
        list(APPEND wrong "accepted ${url}")
    endif()
endforeach()
if(wrong)
    list(JOIN wrong "\n" wrong)
    message(FATAL_ERROR "${wrong}")
endif()
