#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/discovered_device.hpp"
#include "hardware/connectors/base/connector_error.hpp"
#include "hardware/connectors/base/hardware_sample.hpp"
#include "hardware/profile/profile.hpp"
#include "hardware/session/session_diagnostics.hpp"
#include "lib/error.hpp"

namespace quillmor::hardware {

// A value or the connector error that stands in for it.
template <class T>
using ConnectorResult = Result<T, ConnectorError>;

// What a transport says about itself.
struct ConnectorInfo {
  std::vector<std::string> channels;  // the channel ids it will report
  std::string transport;
  bool supports_discovery = false;
  bool uses_serial_port = false;
  bool supports_registers = false;
  bool available = true;  // false only for a transport that is not built in
};

using DeviceList = std::vector<discovery::DiscoveredDevice>;

// The one interface every transport is driven through. An object belongs to one thread (a
// session, a test or a scan) and needs no locking of its own. A connector keeps its own copy of
// whatever it needs from the profile it was made from.
//
// A new transport lives in its own file under hardware/connectors/ and joins with one line in
// create_connector.
class Connector {
 public:
  virtual ~Connector() = default;

  virtual ConnectorKind kind() const = 0;
  virtual ConnectorInfo describe() const = 0;
  // Devices of this transport; most transports have nothing to search.
  virtual ConnectorResult<DeviceList> discover();
  // Opens the transport, replacing any link still open.
  virtual ConnectorResult<void> connect() = 0;
  // Closes the transport; harmless when nothing is open.
  virtual void disconnect() = 0;
  // One batch per call; an empty batch means nothing arrived this time and is no error.
  virtual ConnectorResult<SampleBatch> read(SteadyInstant now) = 0;
  // A copy of the last raw line, payload or summary received.
  virtual std::optional<std::string> last_raw() const = 0;
};

// The discovery of transports that cannot search: an empty list, never an error.
DeviceList default_discover();

}  // namespace quillmor::hardware
