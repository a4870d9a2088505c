// Reading and writing a profile text against the general JSON library parsing and dumping the
// very same text: our reader also checks every key, type and range and builds the record, so
// parity with a plain parse is the aim for reading; writing has no checks to pay for.
#include <benchmark/benchmark.h>

#include "hardware/profile/presets.hpp"
#include "hardware/profile/profile_json_reader.hpp"
#include "hardware/profile/profile_json_writer.hpp"
#include "lib/json.hpp"

namespace {

using namespace quillmor;
using namespace quillmor::hardware;

// A full Modbus profile: sixteen registers and channels, headers and a JSON map.
HardwareProfile busy_profile() {
  HardwareProfile p = builtin_preset_catalogue().at(3);
  p.name = "Line 2 \"big\" roaster \xE2\x80\x94 hall B";
  for (int i = 0; i < 16; ++i) {
    const std::string id = "ch" + std::to_string(i);
    p.modbus.registers.push_back({id, "Channel " + std::to_string(i), RegisterSpace::input,
                                  static_cast<std::uint16_t>(100 + 2 * i), RegisterType::float32, 0.1, -40.0});
    p.channels.push_back({id, "Channel " + std::to_string(i), ChannelMetric::custom, 0.25 * i, 1.0 + i / 100.0,
                          ProbeType::vendor});
    p.network.json_map.push_back({id, "Channel " + std::to_string(i), "data.items[" + std::to_string(i) + "].v"});
  }
  p.network.headers = {"X-Plant: Hall B", "Accept: application/json"};
  return p;
}

const std::string& text_of(int which) {
  static const std::string small = write_hardware_profile_json(default_hardware_profile());
  static const std::string big = write_hardware_profile_json(busy_profile());
  return which == 0 ? small : big;
}

void read_ours(benchmark::State& state, int which) {
  const std::string& text = text_of(which);
  for (auto _ : state) {
    auto profile = read_hardware_profile_json(text);
    benchmark::DoNotOptimize(profile);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void read_reference(benchmark::State& state, int which) {
  const std::string& text = text_of(which);
  for (auto _ : state) {
    auto value = Value::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void write_ours(benchmark::State& state, int which) {
  const HardwareProfile profile = which == 0 ? default_hardware_profile() : busy_profile();
  for (auto _ : state) {
    auto text = write_hardware_profile_json(profile);
    benchmark::DoNotOptimize(text);
  }
}

void write_reference(benchmark::State& state, int which) {
  const Value value = Value::parse(text_of(which));
  for (auto _ : state) {
    auto text = value.dump();
    benchmark::DoNotOptimize(text);
  }
}

void write_pretty_ours(benchmark::State& state, int which) {
  const HardwareProfile profile = which == 0 ? default_hardware_profile() : busy_profile();
  for (auto _ : state) {
    auto text = write_hardware_profile_pretty_json(profile);
    benchmark::DoNotOptimize(text);
  }
}

void write_pretty_reference(benchmark::State& state, int which) {
  const Value value = Value::parse(text_of(which));
  for (auto _ : state) {
    auto text = value.dump(2);
    benchmark::DoNotOptimize(text);
  }
}

}  // namespace

// Registered by hand so that each pair is named "NAME/ours" and "NAME/reference" without an
// argument suffix. Which profile: 0 the default one, 1 the busy Modbus one.
int main(int argc, char** argv) {
  const struct {
    const char* name;
    void (*ours)(benchmark::State&, int);
    void (*reference)(benchmark::State&, int);
  } pairs[] = {{"ProfileRead", read_ours, read_reference},
               {"ProfileWrite", write_ours, write_reference},
               {"ProfileWritePretty", write_pretty_ours, write_pretty_reference}};
  for (const auto& pair : pairs) {
    for (int which : {0, 1}) {
      const std::string base = std::string(pair.name) + (which == 0 ? "/default" : "/busy");
      benchmark::RegisterBenchmark((base + "/ours").c_str(), pair.ours, which);
      benchmark::RegisterBenchmark((base + "/reference").c_str(), pair.reference, which);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
