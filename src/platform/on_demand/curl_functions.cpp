// The HTTP client library (the HTTP polling connector and the update check), opened on the first
// call: see lib/library_on_demand.hpp. Each forwarder answers as the library does when it cannot
// start, so callers report their usual failure.
#include <curl/curl.h>

#include <cstdarg>

#include "lib/library_on_demand.hpp"

namespace {

struct CurlFunctions {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

const CurlFunctions* curl_functions() {
  static const CurlFunctions* const loaded = []() -> const CurlFunctions* {
    static CurlFunctions f;
    using quillmor::function_slot;
    const bool ok = quillmor::open_library_functions(
        "libcurl.so.4", {{"curl_global_init", function_slot(f.global_init)},
                         {"curl_easy_init", function_slot(f.easy_init)},
                         {"curl_easy_cleanup", function_slot(f.easy_cleanup)},
                         {"curl_easy_perform", function_slot(f.easy_perform)},
                         {"curl_easy_setopt", function_slot(f.easy_setopt)},
                         {"curl_easy_getinfo", function_slot(f.easy_getinfo)},
                         {"curl_easy_strerror", function_slot(f.easy_strerror)},
                         {"curl_slist_append", function_slot(f.slist_append)},
                         {"curl_slist_free_all", function_slot(f.slist_free_all)}});
    return ok ? &f : nullptr;
  }();
  return loaded;
}

}  // namespace

QUILLMOR_FORWARDER CURLcode curl_global_init(long flags) {
  const auto* f = curl_functions();
  return f ? f->global_init(flags) : CURLE_FAILED_INIT;
}

QUILLMOR_FORWARDER CURL* curl_easy_init() {
  const auto* f = curl_functions();
  return f ? f->easy_init() : nullptr;
}

QUILLMOR_FORWARDER void curl_easy_cleanup(CURL* handle) {
  if (const auto* f = curl_functions()) f->easy_cleanup(handle);
}

QUILLMOR_FORWARDER CURLcode curl_easy_perform(CURL* handle) {
  const auto* f = curl_functions();
  return f ? f->easy_perform(handle) : CURLE_FAILED_INIT;
}

// Every option takes one value, whose kind its number's range tells (as the library reads it).
QUILLMOR_FORWARDER CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
  const auto* f = curl_functions();
  if (!f) return CURLE_FAILED_INIT;
  va_list values;
  va_start(values, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = f->easy_setopt(handle, option, va_arg(values, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = f->easy_setopt(handle, option, va_arg(values, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = f->easy_setopt(handle, option, va_arg(values, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = f->easy_setopt(handle, option, va_arg(values, curl_off_t));
  } else {
    result = f->easy_setopt(handle, option, va_arg(values, void*));
  }
  va_end(values);
  return result;
}

// Every item is read through one pointer to where its value goes.
QUILLMOR_FORWARDER CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
  const auto* f = curl_functions();
  if (!f) return CURLE_FAILED_INIT;
  va_list values;
  va_start(values, info);
  const CURLcode result = f->easy_getinfo(handle, info, va_arg(values, void*));
  va_end(values);
  return result;
}

QUILLMOR_FORWARDER const char* curl_easy_strerror(CURLcode code) {
  const auto* f = curl_functions();
  return f ? f->easy_strerror(code) : "the HTTP client library cannot be loaded";
}

QUILLMOR_FORWARDER curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const auto* f = curl_functions();
  return f ? f->slist_append(list, text) : nullptr;
}

QUILLMOR_FORWARDER void curl_slist_free_all(curl_slist* list) {
  if (const auto* f = curl_functions()) f->slist_free_all(list);
}
