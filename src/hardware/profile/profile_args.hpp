#pragma once

#include <string_view>

#include "hardware/profile/profile.hpp"
#include "lib/call.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// Reads a profile from an already parsed JSON value (a command argument): the same record forms,
// defaults, required fields and messages as the text reader, except that an object's members are
// read in ascending byte order of their keys and messages carry no position. The error's display()
// is the reader's message.
Result<HardwareProfile> hardware_profile_from_value(const Json& value);

// The profile argument of a command: a missing key or a rejected value ends the call with the
// bridge's argument error (naming the key, the command and the reader's message).
HardwareProfile profile_arg(const Call& call, std::string_view key = "profile");

}  // namespace quillmor::hardware
