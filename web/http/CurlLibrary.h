#pragma once
// libcurl, loaded when the first request is made instead of with the program. With the
// chain of libraries it brings (Kerberos, LDAP, SSH, OpenSSL, …) it adds about 9 ms to
// the start of every program of ours, and none needs it that early: the client's login
// panel, for one, makes no request at all.
#include <curl/curl.h>

struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

// Loads and initialises the library on the first call (any thread); false when it cannot
// be, and then no request can be made.
bool LoadCurl();
// The library's functions, once LoadCurl has returned true.
const CurlLibrary& Curl();
