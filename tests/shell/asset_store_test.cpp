/*
 * Checks how page files are looked up in a Brotli-compressed store and with which headers they are
 * served. The fixture compresses a few small bodies into entries, and each test builds an
 * AssetStore from them, after changing an entry where it needs a broken one. store.get answers for
 * an exact key, while resolve_page_asset turns a request path into a key and a content type. The
 * last test runs the same store over the assets embedded in the program.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/asset_store.hpp"
#include "context/embedded_assets.hpp"

namespace quillmor::context {
namespace {

// Compresses in one call into a buffer of the largest size the result can have. Empty input still
// gives a short stream, which lets "/empty.txt" be stored like the others.
std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  // Read by the encoder as the room available and overwritten with the bytes it produced. Without
  // the resize below, the unused zeros would stay behind the stream.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small store: the page, a script, a route with its own page and a folder with an index.
class AssetFixture : public ::testing::Test {
 protected:
  struct Source {
    std::string path;
    std::string body;
  };
  void SetUp() override {
    sources_ = {
        {"/index.html", "<!doctype html><html><head></head><body><div id=\"app\"></div></body></html>"},
        {"/assets/index-abc.js", "export const a = 1;"},
        {"/about.html", "<p>about</p>"},
        {"/help/index.html", "<p>help</p>"},
        {"/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"/empty.txt", ""},
    };
    // All bodies are packed before the first entry is made, so packed_ no longer grows, and moves
    // its strings, once entries are built from them.
    for (const auto& s : sources_) packed_.push_back(compress(s.body));
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      // The three vectors share one order, and tests rely on it: entry 0 is /index.html and entry
      // 1 the script. The size is that of the uncompressed body, 19 for the script.
      entries_.push_back({sources_[i].path, packed_[i], sources_[i].body.size()});
    }
  }
  std::vector<Source> sources_;
  std::vector<std::string> packed_;
  std::vector<AssetEntry> entries_;
};

TEST_F(AssetFixture, GetMatchesPathsByteForByte) {
  AssetStore store(entries_);
  EXPECT_EQ(store.get("/assets/index-abc.js"), "export const a = 1;");
  // An empty file is found and gives an empty text, which is different from the missing result of
  // an unknown key.
  EXPECT_EQ(store.get("/empty.txt"), "");
  EXPECT_FALSE(store.get("assets/index-abc.js")) << "the key needs its leading slash";
  EXPECT_FALSE(store.get("/INDEX.HTML")) << "case is never folded";
  EXPECT_FALSE(store.get("/index.html ")) << "no trimming";
  EXPECT_FALSE(store.get("/assets/index-abc.j"));
  EXPECT_FALSE(store.get(""));
}

TEST_F(AssetFixture, ResolvesRequestsInTheServingOrder) {
  AssetStore store(entries_);
  struct Case {
    const char* request;
    const char* served_key;
    const char* type;
  };
  // A request is served by its own key, by that key with ".html" or "/index.html" added, or else
  // by the page itself. So "/about" gives /about.html, while "/schedule" and the wrongly cased
  // "/Favicon.svg" give the page. Unlike store.get, a missing leading slash is accepted.
  const Case cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/about", "/about.html", "text/html; charset=utf-8"},
      {"/help", "/help/index.html", "text/html; charset=utf-8"},
      {"/schedule", "/index.html", "text/html; charset=utf-8"},
      {"/roasts/42", "/index.html", "text/html; charset=utf-8"},
      {"/Favicon.svg", "/index.html", "text/html; charset=utf-8"},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"favicon.svg", "/favicon.svg", "image/svg+xml"},
  };
  for (const auto& c : cases) {
    auto asset = resolve_page_asset(store, c.request);
    ASSERT_TRUE(asset) << c.request;
    EXPECT_EQ(asset->path, c.served_key) << c.request;
    EXPECT_EQ(asset->content_type, c.type) << c.request;
  }
}

TEST_F(AssetFixture, NothingWithoutAPageToFallBackTo) {
  entries_.erase(entries_.begin());  // no /index.html
  AssetStore store(entries_);
  EXPECT_FALSE(resolve_page_asset(store, "/schedule"));
  // This request has a page of its own and needs no fallback.
  EXPECT_TRUE(resolve_page_asset(store, "/about"));
}

TEST_F(AssetFixture, CorruptStoredBytesCountAsNothing) {
  std::string garbage = "this is not brotli";
  entries_[1].compressed = garbage;
  AssetStore store(entries_);
  EXPECT_FALSE(store.get("/assets/index-abc.js"));
  // A size that disagrees with the stream is refused too.
  entries_[1].compressed = packed_[1];
  // The stream is intact again and decodes to 19 bytes, so only the stated size is wrong.
  entries_[1].original_size = 3;
  AssetStore wrong_size(entries_);
  EXPECT_FALSE(wrong_size.get("/assets/index-abc.js"));
}

TEST(ContentType, FromExtensionElseFromContent) {
  EXPECT_EQ(content_type_for("/a/b.woff2", ""), "font/woff2");
  EXPECT_EQ(content_type_for("/a/b.css", ""), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/a/b.eot", ""), "application/vnd.ms-fontobject");
  // The dot belongs to the folder, so there is no extension and the PNG signature decides.
  EXPECT_EQ(content_type_for("/a.b/noext", "\x89PNG...."), "image/png");
  // Blanks before the tag must not hide it.
  EXPECT_EQ(content_type_for("/noext", "  <html>"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/noext", "<svg/>"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/noext", "binary"), "application/octet-stream");
}

TEST(CacheControl, HashedBundleFilesAreKeptForGoodEverythingElseNever) {
  constexpr std::string_view kKept = "public, max-age=31536000, immutable";
  // The hash is the eight characters between a hyphen and the extension. It may hold a hyphen or
  // underscore itself, as in "Dp5v-WZN", so cutting at the last hyphen would find only "WZN". The
  // last case has a hash but neither a name before it nor an extension after it.
  const std::pair<const char*, std::string_view> cases[] = {
      {"/assets/index-DZuqlPKl.js", kKept},
      {"/assets/materialdesignicons-webfont-Dp5v-WZN.woff2", kKept},
      {"/assets/LiveRoastScreen-D9o_VAq5.css", kKept},
      {"/index.html", "no-store"},
      {"/favicon.svg", "no-store"},
      {"/assets/index.js", "no-store"},           // no hash
      {"/assets/index-abc.js", "no-store"},       // too short to be one
      {"/assets/index-DZuql.Kl.js", "no-store"},  // not of the hash alphabet
      {"/assets/sub/index-DZuqlPKl.js", "no-store"},
      {"/other/index-DZuqlPKl.js", "no-store"},
      {"/assets/-DZuqlPKl.", "no-store"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(cache_control_for(path), expected) << path;
}

TEST(EmbeddedAssets, HoldTheBuiltPageAndEveryFileDecodes) {
  AssetStore store(embedded_asset_entries());
  ASSERT_GT(store.entries().size(), 3u);
  for (const auto& entry : store.entries()) {
    EXPECT_TRUE(entry.path.starts_with("/")) << entry.path;
    EXPECT_TRUE(store.get(entry.path)) << entry.path;
  }
  auto page = store.get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page->find("<div id=\"app\"></div>"), std::string::npos);
  EXPECT_NE(page->find("width=device-width, initial-scale=1.0"), std::string::npos);
  EXPECT_NE(page->find("type=\"module\" crossorigin"), std::string::npos);
  EXPECT_NE(page->find("rel=\"stylesheet\" crossorigin"), std::string::npos);
  // Every file the page names is in the store.
  std::size_t at = 0;
  while ((at = page->find("/assets/", at)) != std::string::npos) {
    // A path runs up to the closing double quote, and the search goes on from there. Without such
    // a quote, end is npos and the next search finds nothing, which ends the loop.
    auto end = page->find('"', at);
    EXPECT_TRUE(store.find(page->substr(at, end - at))) << page->substr(at, end - at);
    at = end;
  }
}

}  // namespace
}  // namespace quillmor::context
