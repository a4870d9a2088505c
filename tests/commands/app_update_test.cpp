/*
 * Checks the update check from its parts up to the whole: reading a version, reading a manifest,
 * then fetching one and comparing it with the program's own version. The UpdateServer tests set a
 * reply on a local HTTP server, then call check_for_update with options that point at it. The last
 * test needs a real TLS peer, so it runs openssl as child processes, first to make a certificate
 * and then to serve with it, and must wait for each to be ready before the next step.
 */
#include "commands/app_update.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "support/canned_http_server.hpp"

namespace quillmor::commands {
namespace {
using namespace std::chrono_literals;

TEST(UpdateCheck, VersionTriples) {
  // Outer white space and leading small v's are dropped, then the first three parts between dots
  // are read as numbers. A part that is not a number counts as 0 without spoiling the others:
  // "1.1.34-beta" gives 1, 1, 0. So does one too large for 64 bits, which is not cut to the
  // maximum.
  const std::pair<const char*, VersionTriple> cases[] = {
      {"1.1.34", {1, 1, 34}},
      {"v1.2", {1, 2, 0}},
      {"vvv3.0.1", {3, 0, 1}},
      {"V2.0.0", {0, 0, 0}},
      {"1.1.34-beta", {1, 1, 0}},
      {"1.1.34.7", {1, 1, 34}},
      {"  2.0.0\n", {2, 0, 0}},
      {"+1.+2.+3", {1, 2, 3}},
      {"1..3", {1, 0, 3}},
      {"18446744073709551615.18446744073709551616.1", {18446744073709551615ull, 0, 1}},
      {"-1.2.3", {0, 2, 3}},
      {"1. 2.3", {1, 0, 3}},
      {"", {0, 0, 0}},
  };
  for (const auto& [text, triple] : cases) EXPECT_EQ(parse_version_triple(text), triple) << text;
}

TEST(UpdateCheck, ManifestShapes) {
  struct Case {
    const char* body;
    bool ok;
    const char* url;  // expected url when ok (nullptr: none)
  };
  // An array is read by position as version, url, notes: it needs the first and may not have a
  // fourth. An object may hold unknown keys, but a repeated version or a value of the wrong type
  // refuses the whole manifest.
  const Case cases[] = {
      {R"({"version":"1.2.0","url":"https://x/y","notes":"n","extra":1})", true, "https://x/y"},
      {R"({"version":"1.2.0","url":null})", true, nullptr},
      {R"(["1.2.0","https://x/z"])", true, "https://x/z"},
      {R"(["1.2.0"])", true, nullptr},
      {R"([])", false, nullptr},
      {R"(["1","u","n","more"])", false, nullptr},
      {R"({"url":"https://x"})", false, nullptr},
      {R"({"version":120})", false, nullptr},
      {R"({"version":"1","url":5})", false, nullptr},
      {R"({"version":"1","version":"2"})", false, nullptr},
      {"<html>", false, nullptr},
  };
  for (const auto& c : cases) {
    auto manifest = parse_update_manifest(c.body);
    // Stops the test on a mismatch, so the manifest is read below only when there is one.
    ASSERT_EQ(manifest.ok(), c.ok) << c.body;
    if (c.ok) EXPECT_EQ(manifest->url, c.url ? std::optional<std::string>(c.url) : std::nullopt) << c.body;
  }
}

class UpdateServer : public ::testing::Test {
 protected:
  // The short limits keep a test from waiting out the 30 seconds of the default options.
  UpdateFetchOptions options() const {
    UpdateFetchOptions o;
    o.url = server.url("/didadir/latest.json");
    o.connect_timeout = 2000ms;
    o.total_timeout = 2000ms;
    return o;
  }
  testing::CannedHttpServer server;
};

TEST_F(UpdateServer, ComparesTheServedVersionWithOurs) {
  // Our version is 1.1.34.
  const std::pair<const char*, bool> cases[] = {
      {"1.1.35", true},     {"1.1.34", false},      {"1.1.33", false},   {"v1.2", true},
      {"1.1.34-beta", false}, {"1.1.34.7", false}, {"V2.0.0", false},   {" 2.0.0 ", true},
  };
  // The comparison uses the parsed triple, but "latest" gives the text as served: " 2.0.0 " keeps
  // its spaces and still counts as newer. "1.1.34-beta" is read as 1.1.0 and so is older than
  // 1.1.34.
  for (const auto& [latest, newer] : cases) {
    server.respond(200, Json{{"version", latest}}.dump());
    auto answer = check_for_update(options());
    ASSERT_TRUE(answer) << answer.error().display();
    EXPECT_EQ((*answer)["current"], "1.1.34");
    EXPECT_EQ((*answer)["latest"], latest);
    EXPECT_EQ((*answer)["updateAvailable"], newer) << latest;
    EXPECT_TRUE((*answer)["url"].is_null());
    EXPECT_TRUE((*answer)["notes"].is_null());
  }
  EXPECT_EQ(server.requests().front(), "GET /didadir/latest.json HTTP/1.1");

  server.respond(200, R"({"version":"1.2.0","url":"https://example.test/get","notes":"faster"})");
  auto answer = check_for_update(options());
  ASSERT_TRUE(answer);
  // Comparing the dumped text also holds the order of the keys, which a comparison by key would
  // not notice.
  EXPECT_EQ(answer->dump(),
            R"({"current":"1.1.34","latest":"1.2.0","updateAvailable":true,"url":"https://example.test/get","notes":"faster"})");
}

TEST_F(UpdateServer, FailuresBecomeErrorTexts) {
  server.respond(404, "nope", "text/plain");
  auto missing = check_for_update(options());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().display().find("404"), std::string::npos) << missing.error().display();

  // The request itself succeeds here; the error comes from the manifest and must name the field it
  // lacks.
  server.respond(200, R"({"url":"https://example.test"})");
  auto no_version = check_for_update(options());
  ASSERT_FALSE(no_version);
  EXPECT_NE(no_version.error().display().find("version"), std::string::npos);

  auto o = options();
  // Nothing is expected to listen on this port, so the failure comes from connecting and not from
  // a reply.
  o.url = "http://127.0.0.1:1/didadir/latest.json";
  auto refused = check_for_update(o);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().display().starts_with("error sending request")) << refused.error().display();
}

TEST_F(UpdateServer, ServerThatNeverAnswersEndsWithinTheTimeOut) {
  server.go_silent();
  auto o = options();
  o.total_timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  auto answer = check_for_update(o);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(answer);
  EXPECT_LT(took, 5s);
  // The lower bound shows that the call waited for its 300 ms limit and did not fail at once for
  // another reason. The upper one is wide, to allow for a busy machine.
  EXPECT_GE(took, 250ms);
}

TEST(UpdateCheck, ManifestAddressComesFromTheBuild) {
  const auto url = default_update_fetch_options().url;
  EXPECT_TRUE(url.ends_with("/didadir/latest.json")) << url;
  // Catches a base address that ends in a slash being joined to a path that starts with one.
  EXPECT_EQ(url.find("//didadir"), std::string::npos);
  EXPECT_EQ(default_update_fetch_options().total_timeout, 30000ms);
  EXPECT_EQ(default_update_fetch_options().connect_timeout, 10000ms);
}

}  // namespace
}  // namespace quillmor::commands

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.hpp"

extern char** environ;

namespace quillmor::commands {
namespace {

// Binding to port 0, as the zeroed address asks, lets the system choose a free port, and
// getsockname tells which. The socket is closed before the return so that the server can bind the
// port itself.
unsigned short free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool accepts_connections(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Starts a program found through PATH with its output discarded, and returns its process id, or -1
// if it could not be started. args is taken by value because argv points into its strings, which
// must be writable and outlive the spawn. The caller has to wait for the child.
pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A real TLS peer (OpenSSL's test server) with a self-signed certificate that nobody trusts.
TEST(UpdateCheck, HttpsServerWithAnUntrustedCertificateIsRefused) {
  testing::TempDir dir;
  const std::string key = (dir.path() / "key.pem").string();
  const std::string cert = (dir.path() / "cert.pem").string();
  // -nodes leaves the key without a passphrase, which the server would otherwise ask for.
  const pid_t keygen = spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1", "-days", "1"});
  ASSERT_GT(keygen, 0);
  int status = 0;
  ::waitpid(keygen, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const unsigned short port = free_loopback_port();
  const pid_t server = spawn({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert,
                              "-key", key, "-www", "-quiet"});
  // The id must be a real one before it reaches kill below: kill with -1 signals every process the
  // user may signal.
  ASSERT_GT(server, 0);
  // The server needs a moment before it listens. This tries up to 100 times, 50 ms apart, so about
  // 5 seconds; if it never comes up, the check on the error text below fails.
  for (int i = 0; i < 100 && !accepts_connections(port); ++i) std::this_thread::sleep_for(50ms);

  UpdateFetchOptions options;
  options.url = "https://127.0.0.1:" + std::to_string(port) + "/didadir/latest.json";
  options.total_timeout = 5000ms;
  // The server is stopped and waited for before the result is checked, since a failed ASSERT
  // leaves the test at once and would leave it running.
  auto fetched = fetch_update_manifest(options);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  ASSERT_FALSE(fetched);
  // A refused connection or a time-out would also be an error; the word shows that the certificate
  // was the reason.
  EXPECT_NE(fetched.error().display().find("certificate"), std::string::npos) << fetched.error().display();
}

}  // namespace
}  // namespace quillmor::commands
