// Picks what one read of a pushing JSON device (WebSocket, MQTT) reports out of every message
// that arrived since the previous read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/connectors/http/json_field_map.hpp"
#include "hardware/connectors/http/json_path.hpp"
#include "lib/logging.hpp"

namespace quillmor::hardware {

// How many waiting messages one read may take beyond its first: a device that pushes faster than
// we can map must not hold the session in one read for ever.
inline constexpr std::size_t kMaxWaitingMessages = 1024;

// A device that pushes faster than the session reads would fall further behind with one message
// per read. Every message taken is mapped with its own sequence number; the read reports the
// newest one that gave readings (a message that is not JSON, or has none of the mapped values,
// does not hide the reading before it). When none gave readings, the newest message's own result
// stands: its empty batch, or its parse error, so a device that sends nothing usable still shows
// as a fault.
class NewestJsonMessage {
 public:
  NewestJsonMessage(const HardwareProfile& profile, std::string connector_type)
      : profile_(profile), connector_type_(std::move(connector_type)) {}

  // Maps one received message; it takes the next number of `sequence`.
  void add(std::string text, std::uint64_t& sequence) {
    const std::uint64_t number = sequence++;
    Mapped mapped{map_json_payload(profile_, text, connector_type_, number), std::move(text)};
    if (!mapped.result) {
      unreadable_ += 1;
      last_unreadable_ = mapped.result.error().message;
    } else if (!mapped.result->empty()) {
      newest_reading_ = mapped;
    }
    newest_ = std::move(mapped);
  }

  bool empty() const { return !newest_; }

  // What the read reports; `last_raw` becomes the first characters of that message.
  ConnectorResult<SampleBatch> take(std::string& last_raw) {
    if (!newest_) return SampleBatch{};
    Mapped& chosen = newest_reading_ ? *newest_reading_ : *newest_;
    if (newest_reading_ && unreadable_ > 0) {
      // The readings go on; the messages that could not be read are not silently lost.
      log::warn(log::kHardware, "unreadable messages skipped",
                {{"connector", connector_type_}, {"count", std::to_string(unreadable_)}, {"error", last_unreadable_}});
    }
    last_raw = first_characters(chosen.text, kLastRawCharacters);
    ConnectorResult<SampleBatch> result = std::move(chosen.result);
    newest_.reset();
    newest_reading_.reset();
    unreadable_ = 0;
    last_unreadable_.clear();
    return result;
  }

 private:
  struct Mapped {
    ConnectorResult<SampleBatch> result;
    std::string text;
  };

  const HardwareProfile& profile_;
  std::string connector_type_;
  std::optional<Mapped> newest_;
  std::optional<Mapped> newest_reading_;
  std::size_t unreadable_ = 0;
  std::string last_unreadable_;
};

}  // namespace quillmor::hardware
