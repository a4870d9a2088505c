/*
 * Implements the driver's SerialLink over the platform's serial port. The opener builds the port
 * settings, opens the port and wraps it in a SystemLink, which owns it from then on. Port errors
 * are reduced to their message text, except in read_byte, which first sorts them into a retry, a
 * time-out or a failure.
 */
#include <cerrno>

#include "connections/serial_link.hpp"
#include "platform/serial/serial_port.hpp"

namespace quillmor::connections {
namespace {

// The serial-port layer's port: its reads wait with poll(), so a silent device is a time-out and
// never an end of line.
class SystemLink : public SerialLink {
 public:
  explicit SystemLink(hardware::SerialPort port) : port_(std::move(port)) {}

  Status write_all(std::string_view bytes) override {
    if (auto written = port_.write_all(bytes); !written) return Error(written.error().message);
    return {};
  }

  Status flush() override {
    if (auto flushed = port_.flush(); !flushed) return Error(flushed.error().message);
    return {};
  }

  ByteRead read_byte() override {
    char byte = 0;
    while (true) {
      auto got = port_.read(std::span<char>(&byte, 1));
      if (got) {
        // A successful read of zero bytes is the end of the stream, kept apart from a time-out,
        // which arrives as an error.
        if (*got == 0) return {ByteRead::Status::no_byte, 0, {}};
        return {ByteRead::Status::byte, byte, {}};
      }
      const auto& error = got.error();
      // A signal interrupted the wait; this says nothing about the device, so the read is tried
      // again instead of being reported as a failure.
      if (error.kind == hardware::SerialErrorKind::os && error.errnum == EINTR) continue;
      if (error.errnum == ETIMEDOUT || error.errnum == EAGAIN) return {ByteRead::Status::timed_out, 0, {}};
      return {ByteRead::Status::failed, 0, error.message};
    }
  }

 private:
  hardware::SerialPort port_;
};

}  // namespace

LinkOpener system_link_opener(std::chrono::milliseconds timeout) {
  // The time-out is captured by value because the returned opener outlives this call.
  return [timeout](const std::string& path) -> Result<std::unique_ptr<SerialLink>> {
    hardware::SerialPortSettings settings;
    settings.path = path;
    settings.baud_rate = 115200;
    settings.data_bits = 8;
    settings.parity = hardware::SerialParity::none;
    settings.stop_bits = hardware::SerialStopBits::one;
    settings.flow_control = hardware::SerialFlowControl::none;
    settings.timeout = timeout;
    settings.exclusive = true;
    settings.dtr_on_open = std::nullopt;
    auto port = hardware::open_serial_port(settings);
    if (!port) return Error(port.error().message);
    return std::unique_ptr<SerialLink>(std::make_unique<SystemLink>(std::move(port).value()));
  };
}

}  // namespace quillmor::connections
