#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hardware/connectors/base/hardware_sample.hpp"
#include "hardware/profile/profile.hpp"
#include "hardware/profile/profile_enums.hpp"
#include "hardware/session/roast_tick.hpp"
#include "hardware/session/signal_processing.hpp"

namespace quillmor::hardware {

// The wire protocol name written into every reading of a session.
std::string_view protocol_type_for(const HardwareProfile& profile);

// The role a built-in simulator channel plays in a profile with an empty channel table.
std::optional<ChannelMetric> natural_simulator_role(std::string_view channel_id);

// Completes each reading from the profile and maps it through the profile's channel table: the
// first entry with the same channel id renames, calibrates and gives the role. A simulator
// profile without any table gives the simulator's channels their natural roles.
void map_batch(SampleBatch& batch, const HardwareProfile& profile, std::string_view protocol_type);

// Condenses mapped batches into live ticks. Keeps the smoothing memory and the rate-of-rise
// window of one session across reconnections.
class TickBuilder {
 public:
  explicit TickBuilder(const SignalConfig& signal);
  // `elapsed` counts from the session's start; `now_ms` is the wall clock stamped on the tick.
  RoastTick build(const SampleBatch& batch, std::chrono::nanoseconds elapsed, std::uint64_t now_ms);

 private:
  SmoothingMemory smoothing_;
  RorWindow ror_;
};

}  // namespace quillmor::hardware
