/*
 * Looks up compressed front-end files by path, unpacks them, and chooses their content type and
 * caching rule. A page request is turned into an ordered list of keys; the first one that can be
 * served supplies the body, and its key, not the request, determines the type. The store only
 * views the caller's entries and changes nothing after construction, so lookups need no lock.
 */
#include "context/asset_store.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace quillmor::context {

// The index keeps views and pointers into the caller's array, so the array and its texts must
// outlive the store. If a path occurs twice, lookups find the first entry, while the stored size
// counts both.
AssetStore::AssetStore(std::span<const AssetEntry> entries) : entries_(entries) {
  by_path_.reserve(entries.size());
  for (const auto& entry : entries_) by_path_.emplace(entry.path, &entry);
}

const AssetEntry* AssetStore::find(std::string_view path) const {
  auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : it->second;
}

std::optional<std::string> AssetStore::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->compressed, entry->original_size);
}

std::size_t AssetStore::stored_size() const {
  std::size_t total = 0;
  for (const auto& entry : entries_) total += entry.compressed.size();
  return total;
}

// `original_size` must be exact, as it sizes the output buffer. A stream that needs more room
// makes the decoder fail, and one that yields 90 bytes where 100 were announced is refused by the
// second test.
std::optional<std::string> brotli_decompress(std::string_view compressed, std::size_t original_size) {
  std::string out(original_size, '\0');
  std::size_t decoded = out.size();
  // An empty file still has a (tiny) stream; the decoder wants a writable pointer even for zero bytes.
  char scratch = 0;
  auto* target = out.empty() ? reinterpret_cast<std::uint8_t*>(&scratch) : reinterpret_cast<std::uint8_t*>(out.data());
  auto status = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const std::uint8_t*>(compressed.data()),
                                        &decoded, target);
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != original_size) return std::nullopt;
  return out;
}

std::string content_type_for(std::string_view path, std::string_view body) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kByExtension{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".eot", "application/vnd.ms-fontobject"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot counts only after the last slash: "/v1.2/readme" has no extension and is judged by its
  // content.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    auto extension = path.substr(dot);
    // The comparison is case-sensitive, so a name ending in ".PNG" also goes on to the content
    // tests.
    for (const auto& [ext, type] : kByExtension) {
      if (extension == ext) return std::string(type);
    }
  }
  if (body.starts_with("\x89PNG")) return "image/png";
  auto first = body.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && body[first] == '<') {
    return body.substr(first, 4) == "<svg" ? "image/svg+xml" : "text/html; charset=utf-8";
  }
  return "application/octet-stream";
}

namespace {

// The keys a request path may mean, in the order they are tried.
std::array<std::string, 4> page_candidates(std::string_view request_path) {
  // "/about" gives "/about", "/about.html", "/about/index.html" and "/index.html". One leading
  // slash is removed at most; for "/" the base is empty and the keys are "/", "/.html",
  // "//index.html" and "/index.html".
  std::string_view path = request_path;
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string base(path);
  return {"/" + base, "/" + base + ".html", "/" + base + "/index.html", "/index.html"};
}

}  // namespace

const AssetEntry* find_page_entry(const AssetStore& store, std::string_view request_path) {
  for (const auto& key : page_candidates(request_path)) {
    if (const AssetEntry* entry = store.find(key)) return entry;
  }
  return nullptr;
}

std::optional<ResolvedAsset> resolve_page_asset(const AssetStore& store, std::string_view request_path) {
  for (const auto& key : page_candidates(request_path)) {
    const AssetEntry* entry = store.find(key);
    if (!entry) continue;
    auto body = brotli_decompress(entry->compressed, entry->original_size);
    // An entry that does not decode is treated like a missing one, and the next key is tried.
    if (!body) continue;
    ResolvedAsset asset;
    asset.path = key;
    // The type follows the key that matched, so a request for a missing script that falls back to
    // the page is labelled as HTML. The body is inspected here before the next step moves it away.
    asset.content_type = content_type_for(key, *body);
    asset.body = std::move(*body);
    return asset;
  }
  return std::nullopt;
}

namespace {

bool is_hash_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// "/assets/<stem>-<hash>.<ext>" with an eight-character hash of the bundler's alphabet.
bool has_content_hash(std::string_view path) {
  constexpr std::string_view kFolder = "/assets/";
  constexpr std::size_t kHashLength = 8;
  if (!path.starts_with(kFolder)) return false;
  std::string_view name = path.substr(kFolder.size());
  if (name.find('/') != std::string_view::npos) return false;
  const auto dot = name.rfind('.');
  // Ten characters at least must precede the dot: one of stem, the dash and eight of hash. A name
  // ending in a dot has no extension and is refused.
  if (dot == std::string_view::npos || dot == name.size() - 1 || dot < kHashLength + 2) return false;
  // The hash is found by counting back from the dot, because it may itself contain dashes. In
  // "index-AbCd1234.js" the dot is at 14, the hash starts at 6 and the dash must be at 5.
  const std::string_view hash = name.substr(dot - kHashLength, kHashLength);
  if (name[dot - kHashLength - 1] != '-') return false;
  for (char c : hash) {
    if (!is_hash_character(c)) return false;
  }
  return true;
}

}  // namespace

std::string_view cache_control_for(std::string_view served_path) {
  // The lifetime is 365 days in seconds; `immutable` tells the client not to revalidate while the
  // copy is fresh.
  return has_content_hash(served_path) ? "public, max-age=31536000, immutable" : "no-store";
}

}  // namespace quillmor::context
