#pragma once

// Reading a connector in tests: one read, or reads until readings or an error come. Shared by the
// connector tests, which are compiled together.

#include <chrono>

#include "hardware/connectors/connector_factory.hpp"

namespace quillmor::testing {

inline hardware::ConnectorResult<hardware::SampleBatch> read_once(hardware::Connector& connector) {
  return connector.read(std::chrono::steady_clock::now());
}

// Reads until a batch with readings or an error comes (empty batches are waits that expired); the
// last of `attempts` reads is answered whatever it holds.
inline hardware::ConnectorResult<hardware::SampleBatch> read_message(hardware::Connector& connector, int attempts = 20) {
  for (int i = 0; i < attempts - 1; ++i) {
    auto batch = read_once(connector);
    if (!batch.ok() || !batch->empty()) return batch;
  }
  return read_once(connector);
}

}  // namespace quillmor::testing
