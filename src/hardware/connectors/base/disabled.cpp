/*
 * Answers for a transport that is absent from the build: it describes itself as unavailable, and
 * both connect and read fail with missing_driver. Because it is an ordinary Connector, callers
 * need no special case for it.
 */
#include "hardware/connectors/base/disabled.hpp"

namespace quillmor::hardware::connectors {

ConnectorInfo DisabledConnector::describe() const {
  ConnectorInfo info;
  info.transport = name_;
  info.available = false;
  return info;
}

ConnectorResult<void> DisabledConnector::connect() {
  return ConnectorError{ConnectorErrorKind::missing_driver, name_ + " transport is not enabled in this build"};
}

ConnectorResult<SampleBatch> DisabledConnector::read(SteadyInstant) {
  return ConnectorError{ConnectorErrorKind::missing_driver, name_ + " unavailable"};
}

}  // namespace quillmor::hardware::connectors
