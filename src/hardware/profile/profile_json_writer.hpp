#pragma once

#include <string>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// The compact text: one object, keys in declaration order, every field of every record written,
// no whitespace. Command results that are profiles are this text.
std::string write_hardware_profile_json(const HardwareProfile& profile);

// The indented text of the export file: same members, order and value forms as the compact text,
// one member or element per line, two blanks per level, "[]" for an empty list, no final line feed.
std::string write_hardware_profile_pretty_json(const HardwareProfile& profile);

}  // namespace quillmor::hardware
