// Keeping the HTTP client's descriptors out of programs the application
// starts: libcurl opens some of them without close-on-exec.
#pragma once

#include <curl/curl.h>

#include <sys/types.h>

#include <map>
#include <utility>

namespace network {

// The descriptors open in this process, each with the device and inode of
// what it refers to, so that a number closed and opened anew reads as new.
using OpenDescriptors = std::map<int, std::pair<dev_t, ino_t>>;

// The descriptors open now; none where /proc is missing.
OpenDescriptors openDescriptors();

// Sets close-on-exec on every descriptor open now that `before` does not
// hold.
void closeOnExecSince(const OpenDescriptors &before);

// A CURLOPT_OPENSOCKETFUNCTION: the socket libcurl asks for, opened
// close-on-exec.
curl_socket_t openSocketCloseOnExec(void *, curlsocktype, curl_sockaddr *address);

} // namespace network
