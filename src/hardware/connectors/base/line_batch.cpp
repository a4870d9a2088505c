/*
 * Turns one received text line into a batch with a sample for each value the parser finds, and
 * updates the caller's last raw line and sequence counter.
 */
#include "hardware/connectors/base/line_batch.hpp"

#include "lib/text.hpp"

namespace quillmor::hardware {

SampleBatch line_to_sample_batch(const LineParser& parser, std::string_view line, const LineSource& source,
                                 std::string& last_raw, std::uint64_t& sequence) {
  // Stored before parsing, so a line the parser rejects can still be inspected. The parser itself
  // gets the untrimmed line.
  last_raw = std::string(trim_unicode_whitespace_end(line));
  auto values = parser.parse_line(line);
  if (!values) return SampleBatch{};
  // All values of a line share one number. With the counter at 7, a line with two values gives two
  // samples numbered 7 and leaves 8, while a rejected line uses no number.
  const std::uint64_t number = sequence++;
  SampleBatch batch;
  batch.reserve(values->size());
  for (const auto& value : *values) {
    batch.push_back(new_hardware_sample(source.device_id, source.connector_type, source.profile_id,
                                        parser.channel_id(value.channel), parser.channel_label(value.channel),
                                        value.value, SampleQuality::ok, number));
  }
  return batch;
}

}  // namespace quillmor::hardware
