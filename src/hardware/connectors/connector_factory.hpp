#pragma once

#include <memory>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// The transport for the profile's connector kind. Never fails: a transport that is not built in
// answers `available` false and `missing_driver` errors.
std::unique_ptr<Connector> create_connector(const HardwareProfile& profile);

}  // namespace quillmor::hardware
