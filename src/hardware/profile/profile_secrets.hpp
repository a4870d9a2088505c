#pragma once

#include <string>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// What stands where a secret was taken out of a profile.
inline constexpr const char* kRedacted = "redacted";

// A copy of the profile fit for a file or a support bundle: the network token emptied, the values
// of the Authorization, Proxy-Authorization and Cookie headers replaced and the password of a URL's
// user part replaced. Exports and bundles promise to carry no secret in the clear.
HardwareProfile without_secrets(HardwareProfile profile);

// The URL with the password of its user part replaced; other URLs unchanged.
std::string url_without_password(const std::string& url);

// The header line with its value replaced when its name names a credential; others unchanged.
std::string header_without_secret(const std::string& header);

}  // namespace quillmor::hardware
