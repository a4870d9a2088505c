// The real program as `quillmor --headless`: the page, its fallback, the token and origin checks
// and the shell's commands over the command socket.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <regex>
#include <utility>
#include <vector>

#include "context/asset_store.hpp"
#include "shell/loopback_host.hpp"

#include "lib/json.hpp"
#include "support/headless_program.hpp"

namespace quillmor {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// One program serves the whole suite, since starting it is done in the suite hooks, while gtest
// builds a new fixture object for each test. So others_ starts empty every time, but whatever a
// test changes inside the program stays for the tests after it.
class LoopbackPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { program_ = new testing::HeadlessProgram(); }
  static void TearDownTestSuite() {
    delete program_;
    program_ = nullptr;
  }
  // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use the port or
  // token of a program that did not start.
  void SetUp() override { ASSERT_TRUE(program_->started()) << "the program did not print its address"; }

  // Sends one GET over a connection of its own and returns the answer as it came: the status is
  // left to the caller, and a compressed body is not decoded. An empty cookie or accept_encoding
  // leaves that header out altogether; a failed connect or read throws.
  http::response<http::string_body> get(const std::string& target, const std::string& cookie = {},
                                        const std::string& accept_encoding = {}) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), program_->port()));
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!cookie.empty()) request.set(http::field::cookie, cookie);
    if (!accept_encoding.empty()) request.set(http::field::accept_encoding, accept_encoding);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  // Opens the command socket; false when the host refuses the upgrade.
  bool open_socket(websocket::stream<tcp::socket>& ws, const std::string& target, const std::string& origin = {}) {
    // Only a refused upgrade gives false. A failed TCP connect throws here, so it cannot pass for
    // a refusal.
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), program_->port()));
    // The decorator edits the upgrade request while the handshake builds it, so it has to be set
    // before that call. With no origin given, the header is not sent.
    ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
      if (!origin.empty()) req.set(http::field::origin, origin);
    }));
    beast::error_code ec;
    ws.handshake("127.0.0.1", target, ec);
    return !ec;
  }

  // Sends one call and reads until the answer with the same id arrives, putting every other
  // message in others_ in order of arrival. The message must carry an id, and the wait has no
  // deadline of its own; a closed socket ends it by throwing.
  Json exchange(websocket::stream<tcp::socket>& ws, const Json& message) {
    ws.write(asio::buffer(message.dump()));
    while (true) {
      // A read appends to its buffer, so each message needs a fresh one, or two JSON texts would
      // be parsed as one.
      beast::flat_buffer buffer;
      ws.read(buffer);
      Json answer = Json::parse(beast::buffers_to_string(buffer.data()));
      if (answer.contains("id") && answer["id"] == message["id"]) return answer;
      others_.push_back(answer);
    }
  }

  // The path must not have a query yet, because the token is added with its own question mark.
  std::string with_token(const std::string& path) { return path + "?token=" + program_->token(); }

  static testing::HeadlessProgram* program_;
  std::vector<Json> others_;  // events that arrived while waiting for an answer
};

testing::HeadlessProgram* LoopbackPageTest::program_ = nullptr;

TEST_F(LoopbackPageTest, ServesThePageWithTheBridgeBeforeTheAppScript) {
  auto response = get(with_token("/"));
  ASSERT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response[http::field::content_type], "text/html; charset=utf-8");
  const auto& page = response.body();
  auto bridge = page.find("__QUILLMOR_IPC__");
  auto app_script = page.find("type=\"module\"");
  ASSERT_NE(bridge, std::string::npos);
  // Both finds are checked before they are compared: npos is the largest value, so a missing
  // script would otherwise count as coming after the bridge.
  ASSERT_NE(app_script, std::string::npos);
  EXPECT_LT(bridge, app_script);
  EXPECT_NE(page.find("<div id=\"app\"></div>"), std::string::npos);
  auto cookie = std::string(response[http::field::set_cookie]);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
}

TEST_F(LoopbackPageTest, RoutesFallBackToThePageAndTheTokenIsRequired) {
  auto first = get(with_token("/"));
  std::string cookie = std::string(first[http::field::set_cookie]);
  // A Cookie header carries only the name and value, so the attributes go: "a=b; HttpOnly" becomes
  // "a=b".
  cookie = cookie.substr(0, cookie.find(';'));

  auto route = get("/schedule", cookie);
  EXPECT_EQ(route.result(), http::status::ok);
  EXPECT_NE(route.body().find("<div id=\"app\"></div>"), std::string::npos);

  EXPECT_EQ(get("/").result(), http::status::forbidden);
  EXPECT_EQ(get("/schedule").result(), http::status::forbidden);
  EXPECT_EQ(get("/?token=wrong").result(), http::status::forbidden);
  EXPECT_EQ(get("/", "quillmor_token=wrong").result(), http::status::forbidden);
  // The token without its first character, so a partial match is not enough, and on a file's own
  // path as well as on the routes above.
  EXPECT_EQ(get("/index.html?token=" + program_->token().substr(1)).body(), "forbidden");
}

TEST_F(LoopbackPageTest, SendsTheStoredBrotliBytesOnlyToClientsThatTakeThem) {
  const std::string chromium = "gzip, deflate, br, zstd";
  // The page carries the bridge, so it always goes out decoded.
  auto page = get(with_token("/"), {}, chromium);
  ASSERT_EQ(page.result(), http::status::ok);
  EXPECT_EQ(page.count(http::field::content_encoding), 0u);
  std::smatch script;
  // The raw string needs the "re" delimiter because the pattern itself contains a parenthesis
  // followed by a quote. The match points into the page's body, so page must stay alive and
  // unchanged while script is used.
  ASSERT_TRUE(std::regex_search(page.body(), script, std::regex(R"re(src="(/assets/[^"]+\.js)")re")));

  auto plain = get(with_token(script[1]));
  auto compressed = get(with_token(script[1]), {}, chromium);
  ASSERT_EQ(plain.result(), http::status::ok);
  EXPECT_EQ(plain.count(http::field::content_encoding), 0u);
  EXPECT_EQ(compressed[http::field::content_encoding], "br");
  EXPECT_EQ(compressed[http::field::content_type], plain[http::field::content_type]);
  EXPECT_LT(compressed.body().size(), plain.body().size());
  EXPECT_EQ(context::brotli_decompress(compressed.body(), plain.body().size()), plain.body());

  // A quality of zero means "not acceptable" in HTTP, so naming br here must still bring the plain
  // bytes.
  auto refused = get(with_token(script[1]), {}, "br;q=0, gzip");
  EXPECT_EQ(refused.count(http::field::content_encoding), 0u);
  EXPECT_EQ(refused.body(), plain.body());
}

TEST_F(LoopbackPageTest, HashedFilesAreKeptForGoodThePageAndItsFallbackNever) {
  const std::string chromium = "gzip, deflate, br, zstd";
  auto page = get(with_token("/"), {}, chromium);
  ASSERT_EQ(page.result(), http::status::ok);
  EXPECT_EQ(page[http::field::cache_control], "no-store");
  std::smatch script;
  ASSERT_TRUE(std::regex_search(page.body(), script, std::regex(R"re(src="(/assets/[^"]+\.js)")re")));
  for (const std::string& encoding : {std::string(), chromium}) {
    auto asset = get(with_token(script[1]), {}, encoding);
    ASSERT_EQ(asset.result(), http::status::ok);
    // 365 days of 86400 seconds make 31536000; both the plain and the compressed form must carry
    // it.
    EXPECT_EQ(asset[http::field::cache_control], "public, max-age=31536000, immutable") << encoding;
  }
  // A hashed name the bundle does not have falls back to the page: that answer is never kept.
  auto missing = get(with_token("/assets/gone-ABCDEFGH.js"), {}, chromium);
  // The fallback answers 200 rather than 404, so without its own cache header the page could be
  // kept under a script's address.
  ASSERT_EQ(missing.result(), http::status::ok);
  EXPECT_NE(missing.body().find("<div id=\"app\"></div>"), std::string::npos);
  EXPECT_EQ(missing[http::field::cache_control], "no-store");
}

TEST(AcceptEncoding, BrotliOnlyWhenNamedWithAQualityAboveZero) {
  // Names match whole and in either case, so "BR" counts and "brotli" does not. Spaces around a
  // name are ignored, and zero is refused however it is written, while 0.001 is enough.
  const std::pair<const char*, bool> cases[] = {
      {"br", true},           {"gzip, deflate, br", true}, {"gzip;q=1.0, BR;q=0.5", true},
      {" br ; q=0.001", true}, {"br;q=0", false},           {"br;q=0.0, gzip", false},
      {"gzip, deflate", false}, {"brotli", false},          {"", false},
  };
  for (const auto& [header, expected] : cases) EXPECT_EQ(shell::accepts_brotli(header), expected) << header;
}

TEST_F(LoopbackPageTest, TheCommandSocketNeedsTheTokenAndOurOrigin) {
  asio::io_context io;
  {
    websocket::stream<tcp::socket> ws(io);
    EXPECT_FALSE(open_socket(ws, "/ipc"));
  }
  {
    websocket::stream<tcp::socket> ws(io);
    EXPECT_FALSE(open_socket(ws, with_token("/ipc"), "http://evil.example"));
  }
  {
    websocket::stream<tcp::socket> ws(io);
    // The same machine and port under another name is still another origin; only the address form
    // used below is accepted.
    EXPECT_FALSE(open_socket(ws, with_token("/ipc"), "http://localhost:" + std::to_string(program_->port())));
  }
  websocket::stream<tcp::socket> ws(io);
  ASSERT_TRUE(open_socket(ws, with_token("/ipc"), "http://127.0.0.1:" + std::to_string(program_->port())));
  EXPECT_EQ(exchange(ws, {{"id", 1}, {"cmd", "plugin:app|version"}, {"args", Json::object()}}),
            Json({{"id", 1}, {"ok", "1.1.34"}}));
}

TEST_F(LoopbackPageTest, ShellCommandsPassThePermissionCheck) {
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  // No origin is sent here: the token alone opens the socket, as the origin is refused only when
  // one is given and differs.
  ASSERT_TRUE(open_socket(ws, with_token("/ipc")));
  auto refused = exchange(ws, {{"id", 1}, {"cmd", "plugin:opener|open_path"}, {"args", {{"path", "/bin/sh"}}}});
  ASSERT_TRUE(refused.contains("err")) << refused.dump();
  EXPECT_NE(refused["err"].get<std::string>().find("not allowed"), std::string::npos);
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)"}) {
    // Both turns can use id 2, because exchange waits for each answer before the next call goes
    // out.
    auto answer = exchange(ws, {{"id", 2}, {"cmd", "plugin:opener|open_url"}, {"args", {{"url", url}}}});
    EXPECT_TRUE(answer.contains("err")) << url;
  }
  // The page must listen before it emits, as the event is expected on this same socket.
  auto listen = exchange(ws, {{"id", 3}, {"cmd", "plugin:event|listen"}, {"args", {{"event", "test:ping"}}}});
  EXPECT_TRUE(listen["ok"].is_number_integer()) << listen.dump();
  auto emit = exchange(ws, {{"id", 4}, {"cmd", "plugin:event|emit"}, {"args", {{"event", "test:ping"}, {"payload", 7}}}});
  EXPECT_TRUE(emit.contains("ok")) << emit.dump();
  // The event may come before or after the answer to emit. If before, exchange has already put it
  // in others_; if after, one more read fetches it.
  if (others_.empty()) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    others_.push_back(Json::parse(beast::buffers_to_string(buffer.data())));
  }
  EXPECT_EQ(others_.front(), Json({{"event", "test:ping"}, {"payload", 7}}));
}

}  // namespace
}  // namespace quillmor
