#pragma once

#include <string_view>

#include "hardware/profile/profile.hpp"
#include "lib/error.hpp"

namespace quillmor::hardware {

// Reads one profile from JSON text: each record in object or array form, missing fields from the
// defaults, unknown keys skipped, exact and case-sensitive keys and enumeration strings. On failure
// the error's display() is the message, " at line L column C" (the line counted from 1, the column
// the bytes of that line up to and including the one where reading stopped).
Result<HardwareProfile> read_hardware_profile_json(std::string_view text);

}  // namespace quillmor::hardware
