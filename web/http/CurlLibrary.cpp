/*
 * Opens the libcurl shared object at run time, looks up every function the client uses into a
 * CurlLibrary table, and runs libcurl's global initialisation. Load does the work, and Loaded
 * keeps its result in a function-local static, so Load runs at most once and a failure is
 * remembered rather than retried. LoadCurl reports whether the table exists, and Curl hands it
 * out; Curl is valid only after LoadCurl has returned true.
 */
#include "web/http/CurlLibrary.h"

#include <dlfcn.h>
#include <libssh2.h>

#include <optional>
#include <string>

#include "platform/DebugOutput.h"

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    // dlsym returns void*, and the cast gives the exact pointer type declared in CurlLibrary.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool ResolveAll(void* library, CurlLibrary& curl) {
    // Stops at the first missing name, leaving later members null, and Load then discards the
    // whole table.
    return Resolve(library, "curl_easy_init", curl.easy_init) &&
           Resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
           Resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
           Resolve(library, "curl_easy_pause", curl.easy_pause) &&
           Resolve(library, "curl_easy_strerror", curl.easy_strerror) &&
           Resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
           Resolve(library, "curl_slist_append", curl.slist_append) &&
           Resolve(library, "curl_slist_free_all", curl.slist_free_all) &&
           Resolve(library, "curl_multi_init", curl.multi_init) &&
           Resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
           Resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
           Resolve(library, "curl_multi_perform", curl.multi_perform) &&
           Resolve(library, "curl_multi_poll", curl.multi_poll) &&
           Resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
           Resolve(library, "curl_multi_cleanup", curl.multi_cleanup);
}

// libcurl's start-up initialises libssh2, whose first initialisation sets up OpenSSL for
// SSH transfers: 1.5 MB and milliseconds for programs that speak only http. Initialised
// first without its crypto, libssh2 leaves OpenSSL alone. A libcurl without SSH has no
// libssh2 to find.
void InitSshWithoutCrypto(void* library) {
    decltype(&libssh2_init) init = nullptr;
    if (Resolve(library, "libssh2_init", init)) {
        init(LIBSSH2_INIT_NO_CRYPTO);
    }
}

std::optional<CurlLibrary> Load() {
    // RTLD_NOW binds every symbol at load time, so an incomplete library fails here instead of in
    // the middle of a request.
    void* library = dlopen(LUMORA_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        DebugOutput(std::string("http: ") + dlerror());
        return std::nullopt;
    }
    CurlLibrary curl{};
    decltype(&curl_global_init) globalInit = nullptr;
    if (!ResolveAll(library, curl) || !Resolve(library, "curl_global_init", globalInit)) {
        DebugOutput("http: " LUMORA_CURL_SONAME " lacks a function");
        return std::nullopt;
    }
    // Must run before curl_global_init, which would otherwise initialise libssh2 together with its
    // crypto.
    InitSshWithoutCrypto(library);
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return std::nullopt;
    }
    return curl;
}

const std::optional<CurlLibrary>& Loaded() {
    // The language guarantees that this initialiser runs once, even when several threads make the
    // first call together.
    static const std::optional<CurlLibrary> curl = Load();
    return curl;
}

}  // namespace

bool LoadCurl() {
    return Loaded().has_value();
}

const CurlLibrary& Curl() {
    return *Loaded();
}
