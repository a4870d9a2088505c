#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmor::context {

// One file of the web front end as the build stored it: its path (always beginning with "/"),
// its Brotli-compressed bytes and the size those bytes decompress to.
struct AssetEntry {
  std::string_view path;
  std::string_view compressed;
  std::size_t original_size = 0;
};

// The web front end compiled into the executable. Lookups match the path byte for byte; every
// get decompresses its file again (the page asks for each file once, so nothing is cached).
// Read-only: any thread may call it.
class AssetStore {
 public:
  explicit AssetStore(std::span<const AssetEntry> entries);

  // The decompressed bytes of the entry whose path equals `path` exactly, or nothing (also when
  // the stored bytes do not decode).
  std::optional<std::string> get(std::string_view path) const;
  const AssetEntry* find(std::string_view path) const;
  std::span<const AssetEntry> entries() const { return entries_; }
  // The stored (compressed) size of all entries.
  std::size_t stored_size() const;

 private:
  std::span<const AssetEntry> entries_;
  std::unordered_map<std::string_view, const AssetEntry*> by_path_;
};

// A file chosen for a page request.
struct ResolvedAsset {
  std::string path;          // the key that matched, such as "/index.html"
  std::string content_type;  // with charset for text types
  std::string body;          // decompressed
};

// Resolves a request path the way the shell serves the page: the leading "/" is dropped, then the
// path itself, path + ".html", path + "/index.html" and finally "index.html" are tried, each with a
// leading "/". Nothing when none exists.
std::optional<ResolvedAsset> resolve_page_asset(const AssetStore& store, std::string_view request_path);
// The entry that resolve_page_asset would serve, still compressed; nothing when none exists.
const AssetEntry* find_page_entry(const AssetStore& store, std::string_view request_path);

// The MIME type for a file, from its extension, else from its first bytes.
std::string content_type_for(std::string_view path, std::string_view body);

// How long a web view may keep a served file. A bundled file whose name carries its content hash
// ("/assets/<name>-<8 characters>.<ext>") never changes under that name: it is kept for good, so
// neither the HTTP cache nor the script engine's code cache has to start over. Everything else (the
// page itself, which names the current hashes, and any unhashed file) is never stored.
// `served_path` is the path of the file actually served, not the request's (a missing asset falls
// back to the page, which must not be kept under the asset's name).
std::string_view cache_control_for(std::string_view served_path);

// Brotli helpers shared with the tests and the generator's checks.
std::optional<std::string> brotli_decompress(std::string_view compressed, std::size_t original_size);

}  // namespace quillmor::context
