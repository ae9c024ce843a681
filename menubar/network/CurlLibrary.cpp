/*
 * Loads libcurl at run time with dlopen, fills a CurlLibrary table by looking up each function
 * with dlsym, and runs curl_global_init once the table is complete. loadCurlLibrary keeps each
 * file's outcome, table or failure, in a map that is never destroyed, guarded by one mutex, so
 * later calls for the same file get the same table pointer or the same failure.
 */
#include "CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace network {

namespace {

using common::Failure;

Failure cannotLoad(const std::string &why) {
    return Failure{"libcurl cannot be loaded: " + why};
}

// Points `function` at the symbol `name` of `library`; false when it has none.
template <typename Function> bool resolve(void *library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

common::Result<CurlLibrary> load(const std::string &file) {
    // RTLD_NOW resolves libcurl's own symbols at once, so a missing dependency fails here rather
    // than at a later call; RTLD_LOCAL keeps its symbols out of the global namespace for libraries
    // loaded later.
    void *library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return cannotLoad(::dlerror());
    }
    decltype(&curl_global_init) globalInit = nullptr;
    CurlLibrary curl{};
    // The chain stops at the first symbol not found, so dlerror below describes that lookup.
    const bool complete = resolve(library, "curl_global_init", globalInit) &&
                          resolve(library, "curl_easy_init", curl.easy_init) &&
                          resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
                          resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                          resolve(library, "curl_easy_strerror", curl.easy_strerror) &&
                          resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                          resolve(library, "curl_slist_append", curl.slist_append) &&
                          resolve(library, "curl_slist_free_all", curl.slist_free_all) &&
                          resolve(library, "curl_multi_init", curl.multi_init) &&
                          resolve(library, "curl_multi_cleanup", curl.multi_cleanup) &&
                          resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
                          resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
                          resolve(library, "curl_multi_perform", curl.multi_perform) &&
                          resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
                          resolve(library, "curl_multi_poll", curl.multi_poll) &&
                          resolve(library, "curl_multi_wakeup", curl.multi_wakeup);
    if (!complete) {
        // dlerror can return null, for example when a symbol resolves to a null address without an
        // error, hence the fallback text.
        const char *why = ::dlerror();
        const Failure failure = cannotLoad(why != nullptr ? why : "a function is missing");
        ::dlclose(library);
        return failure;
    }
    const CURLcode initialised = globalInit(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        return cannotLoad(std::string("curl_global_init: ") + curl.easy_strerror(initialised));
    }
    return curl;
}

} // namespace

common::Result<const CurlLibrary *> loadCurlLibrary(const std::string &file) {
    // Never destroyed, so that a thread still running at exit keeps its table.
    static auto *const loaded = new std::map<std::string, common::Result<CurlLibrary>>;
    static std::mutex mutex;
    // Held while loading too: curl_global_init must not run on two threads.
    std::lock_guard lock(mutex);
    // A failure is stored like a success, so a file that could not be loaded is never tried again.
    auto found = loaded->find(file);
    if (found == loaded->end()) {
        found = loaded->emplace(file, load(file)).first;
    }
    const common::Result<CurlLibrary> &library = found->second;
    if (!library) {
        return library.failure();
    }
    // The pointer stays valid: std::map never moves its elements on insertion, and this map is
    // never destroyed.
    return &library.value();
}

} // namespace network
