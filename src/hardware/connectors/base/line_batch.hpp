#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hardware/connectors/base/hardware_sample.hpp"
#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware {

// Where a line-speaking device's samples come from.
struct LineSource {
  std::string device_id;
  const char* connector_type;  // "usb_serial", "tcp_socket", "udp"
  std::string profile_id;
};

// One line of a line-speaking device (serial, TCP, UDP) as a sample batch: the line without its
// trailing white space becomes the last raw text, the parser reads it, and the batch takes the
// next sequence number. A line with nothing usable is an empty batch and takes no number.
SampleBatch line_to_sample_batch(const LineParser& parser, std::string_view line, const LineSource& source,
                                 std::string& last_raw, std::uint64_t& sequence);

}  // namespace quillmor::hardware
