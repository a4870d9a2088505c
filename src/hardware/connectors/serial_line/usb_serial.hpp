#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/connectors/base/line_buffer.hpp"
#include "platform/serial/serial_port.hpp"
#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware::connectors {

// A TC4-style board or a CSV logger on a serial port: polls (when the dialect does) and reports
// the newest reading received since. Also drives `generic_vendor` profiles.
class UsbSerialConnector final : public Connector {
 public:
  explicit UsbSerialConnector(HardwareProfile profile);

  ConnectorKind kind() const override { return ConnectorKind::usb_serial; }
  ConnectorInfo describe() const override;
  ConnectorResult<DeviceList> discover() override;
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

 private:
  HardwareProfile profile_;
  std::unique_ptr<LineParser> parser_;
  // Reads go through a duplicate of the port handle, writes through the handle itself.
  std::optional<SerialPort> reader_;
  std::optional<SerialPort> writer_;
  LineBuffer received_{kMaxDeviceLine};
  std::string last_line_;
  std::uint64_t sequence_ = 0;
};

// One discovered device per listed serial port, unfiltered, in listing order.
DeviceList serial_ports_as_devices(const std::vector<SerialPortInfo>& ports);

}  // namespace quillmor::hardware::connectors
