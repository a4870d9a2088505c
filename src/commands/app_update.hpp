#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/async_runtime.hpp"
#include "lib/command_table.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::commands {

// The update server's small JSON record of the newest release.
struct UpdateManifest {
  std::string version;
  std::optional<std::string> url;
  std::optional<std::string> notes;
};

struct VersionTriple {
  std::uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

// "v1.2.3" → (1, 2, 3): surrounding white space and leading lower-case "v"s go; each of the first
// three dot-separated parts is a decimal number (an optional "+"), anything else counts as 0.
VersionTriple parse_version_triple(std::string_view text);

// The body as a manifest: an object with a text "version" and optional "url" and "notes" (text or
// null), or an array of one to three values in that order. A repeated key is an error.
Result<UpdateManifest> parse_update_manifest(std::string_view body);

struct UpdateFetchOptions {
  std::string url;
  // A server that accepts and then never answers must not hold the check forever.
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds total_timeout{30000};
};

// The manifest URL of this build: the configured base address + "/didadir/latest.json".
UpdateFetchOptions default_update_fetch_options();

// One GET of the manifest (certificates checked for HTTPS); any failure is its error text.
Result<UpdateManifest> fetch_update_manifest(const UpdateFetchOptions& options);

// {current, latest, updateAvailable, url, notes}.
Value update_check_result(std::string_view current, const UpdateManifest& manifest);

// The command's body: the fetch, waited for on the calling thread, then the comparison with our
// version. The command runs it on the update check's own threads.
Result<Value> check_for_update(const UpdateFetchOptions& options);

void register_app_update_commands(CommandTable& table);

}  // namespace quillmor::commands
