/*
 * Asks the update server for its newest release and tells the page whether that is newer than the
 * running version. The command hands the work to a waiting lane, where check_for_update fetches
 * the manifest with one curl transfer, parses it strictly and compares the two versions as number
 * triples. Each step passes its failure on as error text, so a comparison is made only from a
 * manifest that parsed. The one state shared between checks is curl's global set-up, which must
 * come before the first handle.
 */
#include "commands/app_update.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/answer.hpp"
#include "lib/args.hpp"
#include "lib/strict_json.hpp"
#include "lib/text.hpp"
#include "quillmor/version.hpp"

namespace quillmor::commands {
namespace {

constexpr std::string_view kManifestPath = "/didadir/latest.json";

// Reads one dotted part as a number, with 0 for whatever is not purely digits: "7" gives 7,
// "7-rc1" gives 0, and so does a number too large for 64 bits.
std::uint64_t version_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return 0;
  // This check comes first because from_chars would stop at the first non-digit and still report
  // success for "7-rc1".
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

Result<std::optional<std::string>> optional_text(const Json& value, const char* field) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return Error(std::string("invalid type for field `") + field + "`, expected a string");
  return std::optional<std::string>(value.get<std::string>());
}

// A null pointer means the field was absent, which only `version` may not be. A JSON null is
// accepted for `url` and `notes` but fails the string check for `version`.
Result<UpdateManifest> manifest_from(const Json* version, const Json* url, const Json* notes) {
  if (!version) return Error("missing field `version`");
  if (!version->is_string()) return Error("invalid type for field `version`, expected a string");
  UpdateManifest manifest{version->get<std::string>(), std::nullopt, std::nullopt};
  if (url) {
    auto text = optional_text(*url, "url");
    if (!text) return text.error();
    manifest.url = *text;
  }
  if (notes) {
    auto text = optional_text(*notes, "notes");
    if (!text) return text.error();
    manifest.notes = *text;
  }
  return manifest;
}

Result<UpdateManifest> read_manifest_value(const Json& value) {
  if (value.is_object()) {
    // Returns a pointer into `value` itself, so the result is good only while the parsed document
    // lives.
    auto field = [&](const char* key) -> const Json* {
      auto it = value.find(key);
      return it == value.end() ? nullptr : &*it;
    };
    return manifest_from(field("version"), field("url"), field("notes"));
  }
  if (value.is_array()) {
    if (value.empty() || value.size() > 3) {
      return Error("invalid length " + std::to_string(value.size()) + ", expected one to three values");
    }
    // Places past the end read as absent: a one-element array sets the version and leaves url and
    // notes empty.
    auto at = [&](std::size_t i) -> const Json* { return i < value.size() ? &value[i] : nullptr; };
    return manifest_from(at(0), at(1), at(2));
  }
  return Error("invalid type, expected an object");
}

// Checks may start on several threads; call_once lets one do the set-up while the others wait for
// it to finish.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// curl may deliver the body in many pieces, so each is appended. Returning any count other than
// the one received would make curl abort the transfer.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

VersionTriple parse_version_triple(std::string_view text) {
  // Trimming must come before the "v" is removed, or " v1.2.3" would keep its "v" and read as
  // major 0.
  text = trim_unicode_whitespace(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::uint64_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    parts[i] = version_part(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

Result<UpdateManifest> parse_update_manifest(std::string_view body) {
  auto parsed = parse_json_strict(body);
  if (!parsed) return Error("error decoding response body: " + parsed.error().display());
  auto manifest = read_manifest_value(*parsed);
  if (!manifest) return Error("error decoding response body: " + manifest.error().display());
  return manifest;
}

UpdateFetchOptions default_update_fetch_options() {
  // The path starts with a slash, so those at the end of the base are dropped to leave exactly one
  // between them.
  std::string base = kUpdateBaseUrl;
  while (base.ends_with('/')) base.pop_back();
  UpdateFetchOptions options;
  options.url = base + std::string(kManifestPath);
  return options;
}

Result<UpdateManifest> fetch_update_manifest(const UpdateFetchOptions& options) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) return Error("could not start the HTTP client");
  std::string body;
  // curl writes its detailed message here during the transfer. It starts empty so that the code
  // below can tell when there is none and use the general text for the result code.
  char error_text[CURL_ERROR_SIZE] = {0};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, options.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
  // Redirects are followed (as the usual clients do), but only to HTTPS addresses.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // curl_easy_setopt is variadic and reads a long for this option, so the cast must stay.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  // Keeps curl from using signals for its timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    std::string text = error_text[0] ? error_text : curl_easy_strerror(rc);
    return Error("error sending request for url (" + options.url + "): " + text);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // curl counts an HTTP error reply as a completed transfer, so the status is tested here before
  // the body is taken for a manifest.
  if (status >= 400) {
    return Error("HTTP status " + std::to_string(status) + " for url (" + options.url + ")");
  }
  return parse_update_manifest(body);
}

Value update_check_result(std::string_view current, const UpdateManifest& manifest) {
  Value result = Value::object();
  result["current"] = std::string(current);
  result["latest"] = manifest.version;
  // Compares major, then minor, then patch as numbers, so 1.10.0 is newer than 1.9.3. Equal
  // triples give false, and an unreadable version counts as (0, 0, 0), which is newer than
  // nothing.
  result["updateAvailable"] = parse_version_triple(manifest.version) > parse_version_triple(current);
  result["url"] = manifest.url ? Value(*manifest.url) : Value(nullptr);
  result["notes"] = manifest.notes ? Value(*manifest.notes) : Value(nullptr);
  return result;
}

Result<Value> check_for_update(const UpdateFetchOptions& options) {
  auto fetched = fetch_update_manifest(options);
  if (!fetched) return fetched.error();
  return update_check_result(kProductVersion, *fetched);
}

void register_app_update_commands(CommandTable& table) {
  table.add("check_for_update", CommandClass::async, [](Call& call) -> Result<Value> {
    // The waiting lane belongs to the app, so a call without one is answered with an error at
    // once.
    if (!call.app) return Error("the update check did not complete: no runtime");
    // The network wait runs on the update check's own threads: no worker waits on a server, and
    // repeated checks against one that never answers are refused instead of piling up.
    return answer_from_waiting_lane(call, WaitKind::update_check, "an update check is already running",
                                    [] { return check_for_update(default_update_fetch_options()); });
  });
}

}  // namespace quillmor::commands
