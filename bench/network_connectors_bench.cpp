// One HTTP poll through the connector against a plain request by the HTTP library to the same
// loopback URL (target: at most 1.5x), and the time from an MQTT publish to its reading through
// the local broker (median and 99th percentile).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "hardware/connectors/http/http_polling.hpp"
#include "hardware/connectors/net/mqtt.hpp"
#include "support/loopback_web_servers.hpp"
#include "support/mosquitto_broker.hpp"

namespace {

using namespace quillmor;
using hardware::ConnectorKind;
using hardware::HardwareProfile;

constexpr const char* kBody = R"({"data":{"bt":201.5,"et":230.25,"temps":[1,2,3]},"status":"ok"})";

testing::LoopbackHttpServer& http_server() {
  static testing::LoopbackHttpServer server([](const testing::SeenRequest&) { return testing::CannedResponse{200, kBody}; });
  return server;
}

HardwareProfile http_profile() {
  HardwareProfile profile;
  profile.connector = ConnectorKind::http_polling;
  profile.network.url = http_server().url("/live");
  profile.network.json_map = {{"bt", "BT", "data.bt"}, {"et", "ET", "data.et"}};
  return profile;
}

void HttpPoll_ours(benchmark::State& state) {
  hardware::connectors::HttpPollingConnector connector(http_profile());
  for (auto _ : state) {
    auto batch = connector.read(std::chrono::steady_clock::now());
    if (!batch || batch->size() != 2) state.SkipWithError("poll failed");
    benchmark::DoNotOptimize(batch);
  }
}
BENCHMARK(HttpPoll_ours)->Name("HttpPoll/ours")->UseRealTime();

std::size_t discard(char*, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(size * count, ' ');
  return size * count;
}

// The HTTP library alone: a new client per request, as the connector makes it, and the body kept.
void HttpPoll_reference(benchmark::State& state) {
  const std::string url = http_server().url("/live");
  for (auto _ : state) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl.get()) != CURLE_OK) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(HttpPoll_reference)->Name("HttpPoll/reference")->UseRealTime();

// Each iteration publishes one message and reads until its reading arrives.
void MqttMessageToReading(benchmark::State& state) {
  testing::MosquittoBroker broker;
  if (!broker.running()) {
    state.SkipWithError("no broker");
    return;
  }
  HardwareProfile profile;
  profile.connector = ConnectorKind::mqtt;
  profile.network.host = "127.0.0.1";
  profile.network.port = broker.port();
  profile.network.topic = "bench/temps";
  profile.network.json_map = {{"bt", "BT", "bt"}};
  hardware::connectors::MqttConnector connector(profile);
  (void)connector.connect();
  (void)connector.read(std::chrono::steady_clock::now());  // logs in and subscribes
  // One publisher connection for the whole run, so each message costs only its own trip.
  std::unique_ptr<mosquitto, void (*)(mosquitto*)> publisher(mosquitto_new(nullptr, true, nullptr), mosquitto_destroy);
  if (mosquitto_connect(publisher.get(), "127.0.0.1", broker.port(), 30) != MOSQ_ERR_SUCCESS) {
    state.SkipWithError("publisher cannot connect");
    return;
  }
  mosquitto_loop(publisher.get(), 50, 1);
  const std::string payload = R"({"bt": 200.5})";
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    mosquitto_publish(publisher.get(), nullptr, "bench/temps", static_cast<int>(payload.size()), payload.data(), 0, false);
    mosquitto_loop(publisher.get(), 0, 1);
    bool got = false;
    for (int i = 0; i < 20 && !got; ++i) {
      auto batch = connector.read(std::chrono::steady_clock::now());
      got = batch && !batch->empty();
    }
    const auto spent = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!got) state.SkipWithError("no reading");
    micros.push_back(spent);
    state.SetIterationTime(spent / 1e6);
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(MqttMessageToReading)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
