/*
 * Sends one libcurl request per read, collects the body in memory under a cap and maps its JSON to
 * samples. Connecting opens nothing; it only checks that the profile has a field map. Failures
 * after the transfer are sorted in a fixed order: HTTP status, body size, transport, JSON. The
 * last raw text is replaced before parsing, so it also shows a body that is not JSON, while a
 * sequence number is used up only once the JSON has parsed.
 */
#include "hardware/connectors/http/http_polling.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "hardware/connectors/http/http_headers.hpp"
#include "hardware/connectors/http/json_field_map.hpp"
#include "hardware/connectors/http/json_path.hpp"
#include "hardware/connectors/net/network_urls.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {
namespace {

constexpr std::size_t kMaxBody = 10 * 1024 * 1024;

struct CurlEasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl's global set-up has to come before its handles are used; call_once makes simultaneous
// first reads wait until it is done.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The flag lets read tell a body stopped by the cap from other failed transfers, as libcurl
// reports the stop only as a write error.
struct BodySink {
  std::string body;
  bool too_long = false;
};

// libcurl may deliver one body in several pieces, so the cap is tested against the sum. A body of
// exactly 10485760 bytes passes; one byte more stops the transfer.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body.size() + bytes > kMaxBody) {
    sink->too_long = true;
    return 0;  // makes the transfer fail
  }
  sink->body.append(data, bytes);
  return bytes;
}

// "Name: value"; an empty value needs "Name;" or the client would drop the header.
std::string header_line(const HttpHeader& header) {
  if (header.value.empty()) return header.name + ";";
  return header.name + ": " + header.value;
}

}  // namespace

HttpPollingConnector::HttpPollingConnector(HardwareProfile profile) : profile_(std::move(profile)) {}

ConnectorInfo HttpPollingConnector::describe() const {
  ConnectorInfo info;
  info.channels = json_map_channels(profile_);
  info.transport = "http_polling";
  return info;
}

ConnectorResult<void> HttpPollingConnector::connect() {
  if (profile_.network.json_map.empty()) {
    return ConnectorError{ConnectorErrorKind::config, "HTTP profile has no JSON field map"};
  }
  return {};
}

std::optional<std::string> HttpPollingConnector::last_raw() const {
  if (last_raw_.empty()) return std::nullopt;
  return last_raw_;
}

ConnectorResult<SampleBatch> HttpPollingConnector::read(SteadyInstant) {
  init_curl_once();
  const std::string url = http_polling_url(profile_);
  // A URL's user part and query may hold credentials: readings and messages show it without them.
  const std::string shown_url = url_without_credentials(url);

  std::unique_ptr<CURL, CurlEasyCleanup> curl(curl_easy_init());
  if (!curl) return ConnectorError{ConnectorErrorKind::disconnected, "HTTP transport: cannot create a client"};
  char error_text[CURL_ERROR_SIZE] = {};
  BodySink sink;
  std::unique_ptr<curl_slist, CurlListCleanup> headers;
  for (const auto& header : http_request_headers(profile_.network)) {
    curl_slist* grown = curl_slist_append(headers.get(), header_line(header).c_str());
    // A failed append leaves the old list untouched and still owned by `headers`, which frees it
    // on return. After a successful one, `grown` is usually the same head pointer, so ownership is
    // released before the reset; otherwise the reset would free the list it is about to hold.
    if (grown == nullptr) return ConnectorError{ConnectorErrorKind::io, "HTTP transport: out of memory"};
    (void)headers.release();
    headers.reset(grown);
  }

  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // libcurl copies the URL but keeps plain pointers to the error buffer, the header list and the
  // sink, so these locals must live until the transfer is over.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  // Keeps libcurl from using signals, for example for time-outs, which could disturb other
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Short time-outs are raised to 200 ms: 50 becomes 200, and so does 0, which libcurl would take
  // as no time-out at all.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::uint64_t>(profile_.timeout_ms, 200)));
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // The bearer header stays with the host it was meant for: never sent on after a redirect
  // to another host (the client's default, stated here so nobody turns it on by accident).
  curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  if (http_method_is_post(profile_.network.method)) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // Sends an empty body. Without this option libcurl would fetch the body through its read
    // callback, which reads standard input by default.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
  }

  const CURLcode result = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // Tested before the transfer result, so an error page that is cut off or too long is still
  // reported by its status.
  if (status >= 400) {
    char code[24];
    std::snprintf(code, sizeof code, "%03ld", status);
    return ConnectorError{ConnectorErrorKind::io, std::string("HTTP ") + code + " from " + shown_url};
  }
  // Must come before the general result check, since a transfer stopped by the cap also ends with
  // a result other than CURLE_OK.
  if (sink.too_long) {
    return ConnectorError{ConnectorErrorKind::io,
                          "read body: the body is longer than " + std::to_string(kMaxBody) + " bytes"};
  }
  if (result != CURLE_OK) {
    const std::string reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(result);
    // A status of 0 means that no response arrived, so the link counts as disconnected; with a
    // status, the failure came after a response had begun.
    if (status == 0) return ConnectorError{ConnectorErrorKind::disconnected, "HTTP transport: " + reason};
    return ConnectorError{ConnectorErrorKind::io, "read body: " + reason};
  }

  const std::string text = lossy_utf8(sink.body);
  last_raw_ = first_characters(text, kLastRawCharacters);
  auto parsed = parse_device_json(text);
  if (parsed.index() == 1) return bad_json_error(std::get<1>(parsed));
  const std::uint64_t sequence = sequence_++;
  return map_json_document(profile_, std::get<0>(parsed), shown_url, "http_polling", sequence);
}

}  // namespace quillmor::hardware::connectors
