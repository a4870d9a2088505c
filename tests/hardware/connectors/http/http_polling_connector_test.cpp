/*
 * Drives an HTTP polling connector against small loopback servers whose answers come from lambdas.
 * A poll fetches the URL, turns the mapped JSON numbers into samples and keeps the start of the
 * body for last_raw. The tests then check the batch, the error kind or the requests the server
 * recorded. Several of them read without calling connect first, so a read must not depend on it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "hardware/connectors/connector_factory.hpp"
#include "hardware/connectors/http/http_polling.hpp"
#include "support/loopback_web_servers.hpp"

namespace quillmor::hardware {
namespace {

using connectors::HttpPollingConnector;
using testing::CannedResponse;
using testing::LoopbackHttpServer;
using testing::SeenRequest;

// The channel id and the JSON path share one text here, so the document key bt feeds channel bt,
// which is reported under the name Bean. Callers override the time-out, method, headers and token
// as needed.
HardwareProfile http_profile(const std::string& url) {
  HardwareProfile profile;
  profile.id = "user:1";
  profile.connector = ConnectorKind::http_polling;
  profile.timeout_ms = 1000;
  profile.network.url = url;
  profile.network.json_map = {{"bt", "Bean", "bt"}, {"et", "Env", "et"}};
  return profile;
}

ConnectorResult<SampleBatch> poll(Connector& connector) { return connector.read(std::chrono::steady_clock::now()); }

TEST(HttpPolling, ConnectChecksTheMapAndDescribesItsChannels) {
  auto profile = http_profile("http://127.0.0.1:9/");
  // This channel is not in the JSON map. The ids that describe reports come from the map, so x
  // must not show up among them.
  profile.channels = {{"x", "X"}};
  auto connector = create_connector(profile);
  EXPECT_EQ(connector->kind(), ConnectorKind::http_polling);
  const auto info = connector->describe();
  EXPECT_EQ(info.channels, (std::vector<std::string>{"bt", "et"}));
  EXPECT_EQ(info.transport, "http_polling");
  EXPECT_TRUE(info.available);
  EXPECT_FALSE(info.supports_discovery);
  // No server is started for this URL and connect still succeeds: it judges the profile, and an
  // unreachable device shows up as a failed read instead.
  EXPECT_TRUE(connector->connect().ok());
  EXPECT_TRUE(connector->discover()->empty());

  profile.network.json_map.clear();
  auto unmapped = create_connector(profile)->connect();
  ASSERT_FALSE(unmapped.ok());
  EXPECT_EQ(unmapped.error().text(), "[config] HTTP profile has no JSON field map");
}

TEST(HttpPolling, ReadsMappedNumbersWithHeadersAndMethod) {
  LoopbackHttpServer server([](const SeenRequest&) {
    return CannedResponse{200, R"({"bt": 201.5, "et": "210", "extra": 3})"};
  });
  auto profile = http_profile(server.url("/live?key=secret"));
  profile.network.method = "post";
  // Each entry tries one parsing rule: blanks around name and value are trimmed, an entry without
  // a colon is skipped, and only the first colon splits, so X-A keeps the value 1:2. The
  // Authorization entry gives way to the bearer token set below.
  profile.network.headers = {" Accept : application/json ", "no colon", "Authorization: Basic Zm9v", "X-A: 1:2"};
  profile.network.auth_token = "tok";
  HttpPollingConnector connector(profile);
  ASSERT_TRUE(connector.connect().ok());

  auto first = poll(connector);
  ASSERT_TRUE(first.ok()) << first.error().text();
  // Only bt yields a sample: et holds the string "210", which is not taken as a number, and extra
  // is not mapped. Neither turns the poll into an error.
  ASSERT_EQ(first->size(), 1u);
  const auto& sample = first->front();
  EXPECT_EQ(sample.value, 201.5);
  EXPECT_EQ(sample.raw_value, 201.5);
  EXPECT_EQ(sample.channel_id, "bt");
  EXPECT_EQ(sample.channel_name, "Bean");
  EXPECT_EQ(sample.connector_type, "http_polling");
  EXPECT_EQ(sample.machine_profile, "user:1");
  EXPECT_EQ(sample.quality, SampleQuality::ok);
  EXPECT_EQ(sample.sequence_number, 0u);
  // The device is shown without the query, which may carry a credential.
  EXPECT_EQ(sample.device_id, server.url("/live"));
  EXPECT_EQ(connector.last_raw(), std::optional<std::string>(R"({"bt": 201.5, "et": "210", "extra": 3})"));

  auto second = poll(connector);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->front().sequence_number, 1u);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/live?key=secret");
  EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
  EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer tok");
  EXPECT_EQ(requests[0].headers.at("x-a"), "1:2");
  EXPECT_FALSE(requests[0].headers.contains("no colon"));
}

TEST(HttpPolling, MethodOtherThanPostPollsWithGet) {
  LoopbackHttpServer server([](const SeenRequest&) { return CannedResponse{200, "{}"}; });
  auto profile = http_profile(server.url("/"));
  // The test above shows post in lower case going out as POST; any such freedom ends with PUT,
  // which is replaced by GET and not passed on.
  profile.network.method = "PUT";
  HttpPollingConnector connector(profile);
  auto batch = poll(connector);
  ASSERT_TRUE(batch.ok());
  EXPECT_TRUE(batch->empty());
  EXPECT_EQ(server.requests().at(0).method, "GET");
}

// Four polls trace the counter: the first sample gets 0, the unparsable OK uses no number, the
// empty document silently takes 1, and the last sample gets 2. A gap in the numbers therefore
// means a document without readings, not a failed parse.
TEST(HttpPolling, SequenceAdvancesForEveryParsedDocumentOnly) {
  int answer = 0;
  LoopbackHttpServer server([&answer](const SeenRequest&) {
    ++answer;
    if (answer == 2) return CannedResponse{200, "OK"};
    if (answer == 3) return CannedResponse{200, "{}"};
    return CannedResponse{200, R"({"bt": 100})"};
  });
  HttpPollingConnector connector(http_profile(server.url("/")));
  EXPECT_EQ(poll(connector)->front().sequence_number, 0u);
  auto bad = poll(connector);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, ConnectorErrorKind::parse_error);
  EXPECT_TRUE(bad.error().message.starts_with("bad JSON: ")) << bad.error().message;
  EXPECT_TRUE(bad.error().message.ends_with(" at line 1 column 1")) << bad.error().message;
  // The body is kept even though it did not parse, so the text that caused the error can still be
  // looked at.
  EXPECT_EQ(connector.last_raw(), std::optional<std::string>("OK"));
  EXPECT_TRUE(poll(connector)->empty());  // sequence 1 used by the empty document
  EXPECT_EQ(poll(connector)->front().sequence_number, 2u);
}

TEST(HttpPolling, FailuresByKind) {
  LoopbackHttpServer missing([](const SeenRequest&) { return CannedResponse{404, "nope"}; });
  HttpPollingConnector not_found(http_profile(missing.url("/x?token=abc")));
  auto status = poll(not_found);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ConnectorErrorKind::io);
  // The message names the URL without its query, as the device id does, so a token in the query
  // stays out of error texts.
  EXPECT_EQ(status.error().message, "HTTP 404 from " + missing.url("/x"));

  // A port nobody listens on: the request gets no response at all.
  const auto port = std::to_string(LoopbackHttpServer([](const SeenRequest&) { return CannedResponse{}; }).port());
  // The server above was a temporary, destroyed at the end of its own statement, so its port
  // number is known but nothing accepts connections there any more.
  HttpPollingConnector refused(http_profile("http://127.0.0.1:" + port + "/"));
  auto transport = poll(refused);
  ASSERT_FALSE(transport.ok());
  EXPECT_EQ(transport.error().kind, ConnectorErrorKind::disconnected);
  EXPECT_TRUE(transport.error().message.starts_with("HTTP transport: ")) << transport.error().message;
}

TEST(HttpPolling, ASilentServerCostsTheTimeOutAndNoMore) {
  LoopbackHttpServer silent([](const SeenRequest&) { return CannedResponse{.silent = true}; });
  auto profile = http_profile(silent.url("/"));
  profile.timeout_ms = 50;  // below the floor of 200 ms
  HttpPollingConnector connector(profile);
  const auto start = std::chrono::steady_clock::now();
  auto result = poll(connector);
  const auto spent = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ConnectorErrorKind::disconnected);
  // The 50 ms in the profile are raised to 200 ms. The lower bound leaves 10 ms for timer
  // rounding, and the upper one is wide enough for a loaded machine while still catching a read
  // that hangs.
  EXPECT_GE(spent, std::chrono::milliseconds(190));
  EXPECT_LT(spent, std::chrono::seconds(3));
}

TEST(HttpPolling, LongBodiesAreRefusedAndRawTextIsCut) {
  // The body is one byte longer than 10 MiB and all blanks. Had it been accepted it would have
  // failed as bad JSON, so the io kind below shows that it was refused before parsing.
  LoopbackHttpServer huge([](const SeenRequest&) { return CannedResponse{200, std::string(10 * 1024 * 1024 + 1, ' ')}; });
  // Ten megabytes over loopback can outlast the usual second on a loaded machine; the refusal must
  // come from the length, not from the clock.
  auto roomy = http_profile(huge.url("/"));
  roomy.timeout_ms = 20000;
  HttpPollingConnector too_long(roomy);
  auto result = poll(too_long);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ConnectorErrorKind::io);
  EXPECT_TRUE(result.error().message.starts_with("read body: ")) << result.error().message;

  // The document has 322 characters: 20 before the padding, 300 of padding and 2 to close it. It
  // is parsed whole, but last_raw keeps only the first 240, which end inside the padding.
  const std::string long_doc = R"({"bt": 150, "pad": ")" + std::string(300, 'x') + "\"}";
  LoopbackHttpServer padded([&](const SeenRequest&) { return CannedResponse{200, long_doc}; });
  HttpPollingConnector connector(http_profile(padded.url("/")));
  ASSERT_TRUE(poll(connector).ok());
  EXPECT_EQ(connector.last_raw(), std::optional<std::string>(long_doc.substr(0, 240)));
}

// The redirect itself is followed, so the poll succeeds with the second server's document; only
// the credential stays behind. Checking both servers' requests tells a withheld token from one
// that was never sent.
TEST(HttpPolling, BearerTokenNeverFollowsARedirectToAnotherHost) {
  LoopbackHttpServer elsewhere([](const SeenRequest&) { return CannedResponse{200, R"({"bt": 99})"}; });
  // "localhost" is another host name than 127.0.0.1, though it reaches the same machine.
  const std::string target = elsewhere.url("/data", "localhost");
  LoopbackHttpServer origin([&](const SeenRequest&) {
    return CannedResponse{302, "", {{"Location", target}}};
  });
  auto profile = http_profile(origin.url("/"));
  profile.network.auth_token = "secret-token";
  HttpPollingConnector connector(profile);
  auto batch = poll(connector);
  ASSERT_TRUE(batch.ok()) << batch.error().text();
  ASSERT_EQ(batch->size(), 1u);
  EXPECT_EQ(origin.requests().at(0).headers.at("authorization"), "Bearer secret-token");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].headers.contains("authorization"));
}

}  // namespace
}  // namespace quillmor::hardware
