/*
 * Turns JSON into samples by walking the profile's field map. The text form parses first and then
 * hands the document to the same mapping that polled documents use, so both follow the same rules
 * for paths and values.
 */
#include "hardware/connectors/http/json_field_map.hpp"

#include "hardware/connectors/http/json_path.hpp"

namespace quillmor::hardware {

SampleBatch map_json_document(const HardwareProfile& profile, const Json& document, const std::string& device_id,
                              const std::string& connector_type, std::uint64_t sequence) {
  SampleBatch batch;
  for (const auto& entry : profile.network.json_map) {
    const Json* found = json_lookup_path(document, entry.path);
    // An entry that finds nothing usable is left out and does not fail the message. With three
    // entries, one of them finding the string "21.5", the batch holds at most two samples, and it
    // may be empty.
    if (found == nullptr) continue;
    const auto value = json_reading_value(*found);
    if (!value) continue;
    batch.push_back(new_hardware_sample(device_id, connector_type, profile.id, entry.channel_id, entry.channel_name,
                                        *value, SampleQuality::ok, sequence));
  }
  return batch;
}

ConnectorError bad_json_error(const std::string& reader_message) {
  return {ConnectorErrorKind::parse_error, "bad JSON: " + reader_message};
}

ConnectorResult<SampleBatch> map_json_payload(const HardwareProfile& profile, std::string_view text,
                                              const std::string& connector_type, std::uint64_t sequence) {
  auto parsed = parse_device_json(text);
  // The variant holds the document at index 0 and the reader's message at index 1.
  if (parsed.index() == 1) return bad_json_error(std::get<1>(parsed));
  return map_json_document(profile, std::get<0>(parsed), connector_type, connector_type, sequence);
}

std::vector<std::string> json_map_channels(const HardwareProfile& profile) {
  std::vector<std::string> channels;
  // Ids are listed as mapped, so a channel with two entries appears twice.
  for (const auto& entry : profile.network.json_map) channels.push_back(entry.channel_id);
  return channels;
}

}  // namespace quillmor::hardware
