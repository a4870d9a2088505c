#pragma once

#include "hardware/profile/profile.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// The diagnostics form: the members and value encodings of the compact text as a JSON value tree,
// whose objects list their members in ascending byte order of the key. Secrets never reach it:
// the network token is emptied and credential headers and URL passwords are replaced.
Json hardware_profile_to_value(const HardwareProfile& profile);

// A profile as a command result: the compact text's members in declaration order.
Value hardware_profile_result(const HardwareProfile& profile);

}  // namespace quillmor::hardware
