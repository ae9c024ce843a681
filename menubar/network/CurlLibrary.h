// libcurl's functions as the HTTP client calls them, looked up when its first
// request starts instead of linked: linking libcurl would load it, with all
// that it depends on (TLS, LDAP, SSH, HTTP/2, compression, ...), into the tray
// application at start, which sends nothing until a diagnostic is shared.
// Each member is the function of the same name with "curl_" in front; calls
// go through the members, never through curl.h's names, which may be macros.
#pragma once

#include "result.h"

#include <curl/curl.h>

#include <string>

namespace network {

struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
};

// Debian's libcurl4, as the dynamic linker finds it.
inline constexpr const char *kCurlLibraryFile = "libcurl.so.4";

// libcurl from `file` (a name the dynamic linker looks up, or a path), with
// curl_global_init done; or why it cannot be used: "libcurl cannot be loaded:
// ...". The first call for a file loads it and the outcome is kept: a library
// stays loaded until the process ends, as any client's thread may still be
// running its code at exit. Safe from any thread.
common::Result<const CurlLibrary *> loadCurlLibrary(const std::string &file);

} // namespace network
