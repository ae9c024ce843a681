// Keeping the HTTP client's descriptors out of programs the application
// starts: libcurl opens some of them without close-on-exec.
#pragma once

#include <curl/curl.h>

#include <set>

namespace platform {

// The descriptors open in this process now; none where /proc is missing.
std::set<int> openDescriptors();

// Sets close-on-exec on every descriptor open now that is not in `before`.
void closeOnExecSince(const std::set<int> &before);

// A CURLOPT_OPENSOCKETFUNCTION: the socket libcurl asks for, opened
// close-on-exec.
curl_socket_t openSocketCloseOnExec(void *, curlsocktype, curl_sockaddr *address);

} // namespace platform
