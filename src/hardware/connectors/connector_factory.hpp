#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// The transport for the profile's connector kind. Never fails: a transport that is not built in
// answers `available` false and `missing_driver` errors.
std::unique_ptr<Connector> create_connector(const HardwareProfile& profile);

// For a transport that answers `available` false because a library it loads at run time could
// not be loaded: a sentence that names that library and says why. None for any other transport.
std::optional<std::string> missing_library_text(ConnectorKind kind);

}  // namespace quillmor::hardware
