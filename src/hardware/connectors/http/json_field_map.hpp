#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/connectors/base/connector.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// How much of the last received message the JSON transports keep for diagnostics, in characters.
inline constexpr std::size_t kLastRawCharacters = 240;

// The readings of one JSON document through the profile's field map, in map order: one per entry
// whose path finds a number within the reading bounds; every reading is of quality ok and carries
// `sequence`.
SampleBatch map_json_document(const HardwareProfile& profile, const Json& document, const std::string& device_id,
                              const std::string& connector_type, std::uint64_t sequence);

// A pushed message (WebSocket, MQTT) as readings: the device and connector are the type text.
// Text that is not JSON fails with parse_error "bad JSON: <reader message>".
ConnectorResult<SampleBatch> map_json_payload(const HardwareProfile& profile, std::string_view text,
                                              const std::string& connector_type, std::uint64_t sequence);

// The parse_error of a message that is not JSON.
ConnectorError bad_json_error(const std::string& reader_message);

// The channel ids of the field map, in order: what the JSON transports describe.
std::vector<std::string> json_map_channels(const HardwareProfile& profile);

}  // namespace quillmor::hardware
