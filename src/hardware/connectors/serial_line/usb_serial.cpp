#include "hardware/connectors/serial_line/usb_serial.hpp"

#include <algorithm>
#include <cerrno>

#include "hardware/connectors/base/line_batch.hpp"
#include "hardware/connectors/base/line_drain.hpp"
#include "hardware/connectors/base/serial_errors.hpp"
#include "hardware/parsers/select_line_parser.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {
namespace {

SerialParity to_serial(Parity parity) {
  switch (parity) {
    case Parity::odd: return SerialParity::odd;
    case Parity::even: return SerialParity::even;
    default: return SerialParity::none;
  }
}

SerialFlowControl to_serial(FlowControl flow) {
  switch (flow) {
    case FlowControl::software: return SerialFlowControl::software;
    case FlowControl::hardware: return SerialFlowControl::hardware;
    default: return SerialFlowControl::none;
  }
}

bool interrupted(const SerialError& error) { return error.kind == SerialErrorKind::os && error.errnum == EINTR; }

}  // namespace

DeviceList serial_ports_as_devices(const std::vector<SerialPortInfo>& ports) {
  DeviceList devices;
  devices.reserve(ports.size());
  for (const auto& port : ports) {
    const bool usb = port.type == SerialPortType::usb;
    discovery::DiscoveredDevice device;
    device.id = port.path;
    device.channel = discovery::DeviceChannel::usb_serial;
    device.confidence = discovery::DiscoveryConfidence::unknown;
    device.display_name = usb && port.product ? *port.product : port.path;
    device.suggested_protocol = "usb_serial";
    device.raw.serial_port = port.path;
    if (usb) {
      device.raw.usb_vid = port.vid;
      device.raw.usb_pid = port.pid;
      device.raw.usb_manufacturer = port.manufacturer;
      device.raw.usb_product = port.product;
      device.raw.usb_serial_number = port.serial_number;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

UsbSerialConnector::UsbSerialConnector(HardwareProfile profile)
    : profile_(std::move(profile)),
      parser_(select_line_parser(profile_.serial.dialect, profile_.serial.csv_delimiter)) {}

ConnectorInfo UsbSerialConnector::describe() const {
  ConnectorInfo info;
  for (const auto& channel : profile_.channels) info.channels.push_back(channel.channel_id);
  info.transport = "usb_serial";
  info.supports_discovery = true;
  info.uses_serial_port = true;
  return info;
}

ConnectorResult<DeviceList> UsbSerialConnector::discover() {
  auto ports = list_serial_ports();
  if (!ports) return ConnectorError{ConnectorErrorKind::io, "enumerate serial ports: " + ports.error().message};
  return serial_ports_as_devices(*ports);
}

ConnectorResult<void> UsbSerialConnector::connect() {
  const auto& serial = profile_.serial;
  if (trim_unicode_whitespace(serial.port).empty()) {
    return ConnectorError{ConnectorErrorKind::config, "no serial port selected"};
  }
  SerialPortSettings settings;
  settings.path = serial.port;
  settings.baud_rate = serial.baud_rate;
  settings.data_bits = serial.data_bits >= 5 && serial.data_bits <= 7 ? serial.data_bits : 8;
  settings.parity = to_serial(serial.parity);
  settings.stop_bits = serial.stop_bits == 2 ? SerialStopBits::two : SerialStopBits::one;
  settings.flow_control = to_serial(serial.flow_control);
  settings.timeout = std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));
  settings.exclusive = true;

  auto port = open_serial_port(settings);
  if (!port) return serial_open_error(serial.port, port.error());
  auto duplicate = port->try_clone();
  if (!duplicate) {
    return ConnectorError{ConnectorErrorKind::io, "clone serial handle: " + duplicate.error().message};
  }
  reader_ = std::move(*duplicate);
  writer_ = std::move(*port);
  received_.clear();
  return {};
}

void UsbSerialConnector::disconnect() {
  reader_.reset();
  writer_.reset();
  received_.clear();
}

ConnectorResult<SampleBatch> UsbSerialConnector::read(SteadyInstant) {
  const bool polled = parser_->poll_command().has_value();
  // The answers to earlier polls that came after their reads gave up: the newest reading among
  // them stands in when this poll goes unanswered too.
  std::optional<std::string> earlier_answer;
  if (auto poll = parser_->poll_command(); poll && writer_) {
    if (reader_) {
      receive_waiting_bytes(reader_->native_handle(), received_);
      earlier_answer = take_earlier_answers(*parser_, received_);
    }
    if (auto written = writer_->write_all(*poll); !written) return serial_io_error("serial write", written.error());
  }
  if (!reader_) return ConnectorError{ConnectorErrorKind::disconnected, "serial reader gone"};

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));
  // A board may answer a poll with comments or an echo of it before its reading: the read waits
  // on for the reading and falls back on the newest of those lines.
  std::optional<std::string> without_reading;
  std::string line;
  char chunk[LineBuffer::kChunk];
  // Nothing answered this poll in time: an earlier poll's late reading is still the newest there
  // is; else the newest line that was no reading.
  auto give_up = [&]() -> bool {
    if (earlier_answer) {
      line = std::move(*earlier_answer);
      return true;
    }
    if (!without_reading) return false;
    line = std::move(*without_reading);
    return true;
  };
  bool overlong_reported = false;
  while (true) {
    const auto take = received_.take_line(line);
    if (take == LineBuffer::Take::line) {
      if (!polled || line_is_reading(*parser_, line)) break;
      without_reading = std::move(line);
      continue;
    }
    if (take == LineBuffer::Take::too_long) {
      // Skipped, and the read goes on with what follows it within its time-out.
      if (!overlong_reported) warn_overlong_line("usb_serial");
      overlong_reported = true;
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (give_up()) break;
      return SampleBatch{};
    }
    auto n = reader_->read(chunk);
    if (!n) {
      if (interrupted(n.error())) continue;
      // Quiet for a whole time-out: nothing this time. A line already begun stays buffered and
      // is completed by the next read.
      if (serial_error_category(n.error()) == IoCategory::timed_out) {
        if (give_up()) break;
        return SampleBatch{};
      }
      return serial_io_error("serial read", n.error());
    }
    if (*n == 0) return ConnectorError{ConnectorErrorKind::disconnected, "serial EOF"};
    received_.append(std::string_view(chunk, *n));
  }
  // Every complete line already received is taken: the newest reading is reported.
  receive_waiting_bytes(reader_->native_handle(), received_);
  line = newest_complete_line(*parser_, std::move(line), received_);
  if (!is_valid_utf8(line)) {
    return connector_error_from_io("serial read", IoCategory::invalid_data, "stream did not contain valid UTF-8");
  }

  const LineSource source{profile_.serial.port, "usb_serial", profile_.id};
  return line_to_sample_batch(*parser_, line, source, last_line_, sequence_);
}

std::optional<std::string> UsbSerialConnector::last_raw() const {
  if (last_line_.empty()) return std::nullopt;
  return last_line_;
}

}  // namespace quillmor::hardware::connectors
