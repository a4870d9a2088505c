#include <gtest/gtest.h>

#include "hardware/connectors/http/http_headers.hpp"
#include "hardware/connectors/net/network_urls.hpp"

namespace quillmor::hardware {
namespace {

TEST(NetworkRequest, HeaderEntryParsing) {
  struct Case {
    const char* entry;
    std::optional<HttpHeader> expected;
  } cases[] = {
      {" Accept : application/json ", HttpHeader{"Accept", "application/json"}},
      {"A: 1:2", HttpHeader{"A", "1:2"}},
      {"no colon here", std::nullopt},
      {"X-Empty:", HttpHeader{"X-Empty", ""}},
      {"\xC2\xA0Name\xC2\xA0:\tv\xE2\x80\x83", HttpHeader{"Name", "v"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_header_entry(c.entry), c.expected) << c.entry;
}

TEST(NetworkRequest, LaterHeadersReplaceEarlierOnesExceptXHeaders) {
  NetworkConfig network;
  network.headers = {"Accept: a", "x-trace: 1", "Accept: b", "x-trace: 2", "accept: c", "Authorization: Basic Zm9v"};
  network.auth_token = "tok";
  const std::vector<HttpHeader> expected = {
      {"x-trace", "1"}, {"Accept", "b"}, {"x-trace", "2"}, {"accept", "c"}, {"Authorization", "Bearer tok"}};
  EXPECT_EQ(http_request_headers(network), expected);

  network.auth_token.clear();
  EXPECT_EQ(http_request_headers(network).back(), (HttpHeader{"Authorization", "Basic Zm9v"}));
}

TEST(NetworkRequest, MethodChoice) {
  EXPECT_TRUE(http_method_is_post("POST"));
  EXPECT_TRUE(http_method_is_post("post"));
  EXPECT_TRUE(http_method_is_post("Post"));
  EXPECT_FALSE(http_method_is_post("PUT"));
  EXPECT_FALSE(http_method_is_post(""));
  EXPECT_FALSE(http_method_is_post("POSTS"));
}

TEST(NetworkRequest, UrlsFromHostAndPort) {
  HardwareProfile profile;
  profile.network.host = "192.168.1.20";
  profile.network.port = 8080;
  profile.network.tls = true;
  EXPECT_EQ(http_polling_url(profile), "https://192.168.1.20:8080");
  profile.network.tls = false;
  EXPECT_EQ(http_polling_url(profile), "http://192.168.1.20:8080");
  profile.network.host = "10.0.0.7";
  profile.network.port = 81;
  profile.network.tls = true;
  EXPECT_EQ(websocket_url(profile), "wss://10.0.0.7:81");
  profile.network.url = "ws://10.0.0.7:81/data";
  EXPECT_EQ(websocket_url(profile), "ws://10.0.0.7:81/data");
  EXPECT_EQ(http_polling_url(profile), "ws://10.0.0.7:81/data");
}

TEST(NetworkRequest, UrlsLoseCredentialsBeforeTheyAreShown) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://user:secret@10.0.0.5:80/api?key=abc#x", "http://10.0.0.5:80/api"},
      {"https://10.0.0.5/live?token=t", "https://10.0.0.5/live"},
      {"ws://10.0.0.7:81/data", "ws://10.0.0.7:81/data"},
      {"http://a@b@host/p", "http://host/p"},
      {"http://host/path@x", "http://host/path@x"},
      {"host:80?x=1", "host:80"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_without_credentials(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace quillmor::hardware

namespace quillmor::hardware {
namespace {

TEST(NetworkRequest, UrlSplitting) {
  struct Case {
    const char* url;
    std::optional<UrlParts> parts;
  } cases[] = {
      {"ws://10.0.0.7:81/data", UrlParts{"ws", "10.0.0.7", "81", "/data"}},
      {"wss://10.0.0.7:81", UrlParts{"wss", "10.0.0.7", "81", "/"}},
      {"WSS://host/live?x=1#frag", UrlParts{"wss", "host", "443", "/live?x=1"}},
      {"ws://u:p@host?k=v", UrlParts{"ws", "host", "80", "/?k=v"}},
      {"ws://[::1]:9001/s", UrlParts{"ws", "::1", "9001", "/s"}},
      {"ws://[::1]/s", UrlParts{"ws", "::1", "80", "/s"}},
      {"ws://host:99999/", std::nullopt},
      {"ws://host:8x/", std::nullopt},
      {"ws:///path", std::nullopt},
      {"host:80", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(split_url(c.url), c.parts) << c.url;
}

}  // namespace
}  // namespace quillmor::hardware
