/*
 * Supplies the default discovery for connectors that do not override it: a successful result
 * holding no devices.
 */
#include "hardware/connectors/base/connector.hpp"

namespace quillmor::hardware {

ConnectorResult<DeviceList> Connector::discover() { return default_discover(); }

DeviceList default_discover() { return {}; }

}  // namespace quillmor::hardware
