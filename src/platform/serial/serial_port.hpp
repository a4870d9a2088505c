#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/serial_error.hpp"

namespace quillmor::hardware {

enum class SerialParity { none, odd, even };
enum class SerialStopBits { one, two };
enum class SerialFlowControl { none, software, hardware };

// What opening a port takes.
struct SerialPortSettings {
  std::string path;
  // 0 leaves the line speed alone (pseudo-terminals).
  std::uint32_t baud_rate = 0;
  int data_bits = 8;  // 5, 6, 7 or 8
  SerialParity parity = SerialParity::none;
  SerialStopBits stop_bits = SerialStopBits::one;
  SerialFlowControl flow_control = SerialFlowControl::none;
  // Limit of each wait before a read or a write, and of the drain retry.
  std::chrono::milliseconds timeout{1000};
  bool exclusive = true;
  // Set (true) or clear (false) DTR after opening; absent leaves it alone.
  std::optional<bool> dtr_on_open;
};

// An open serial device set up for raw byte I/O. Owned by one thread at a time; closing it
// releases the exclusive claim. A duplicate from try_clone is an independent handle.
class SerialPort {
 public:
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  const std::string& path() const { return path_; }
  std::uint32_t baud_rate() const { return baud_rate_; }
  std::chrono::milliseconds timeout() const { return timeout_; }
  void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  int native_handle() const { return fd_; }

  // Waits up to the timeout for data, then reads once: the byte count, 0 only at end of stream.
  SerialResult<std::size_t> read(std::span<char> buffer);
  // Waits up to the timeout until writable, then writes once: the count written.
  SerialResult<std::size_t> write(std::span<const char> bytes);
  // Writes everything, repeating after interruptions; a write of zero bytes is an error.
  SerialStatus write_all(std::string_view bytes);
  // Drains the output, retrying interruptions until the timeout has passed.
  SerialStatus flush();
  SerialResult<SerialPort> try_clone() const;

 private:
  friend SerialResult<SerialPort> open_serial_port(const SerialPortSettings& settings);
  SerialPort(int fd, std::string path, std::chrono::milliseconds timeout, bool exclusive, std::uint32_t baud_rate);
  enum class Direction { in, out };
  SerialStatus wait_ready(Direction direction) const;
  void close() noexcept;

  int fd_ = -1;
  std::string path_;
  std::chrono::milliseconds timeout_;
  bool exclusive_ = false;
  std::uint32_t baud_rate_ = 0;
};

// Opens a device path read-write as the controlling terminal of nobody, claims it (exclusively
// when asked), puts the line in raw mode with the settings and checks that they took.
// A path that is not a character device is refused before anything is written to it.
SerialResult<SerialPort> open_serial_port(const SerialPortSettings& settings);

// How a serial device is attached.
enum class SerialPortType { usb, pci, bluetooth };

// One listed device path, with the USB identity of the device behind it.
struct SerialPortInfo {
  std::string path;
  SerialPortType type = SerialPortType::pci;
  // USB only: 0 when the property is missing.
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::optional<std::string> serial_number;
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
};

// The serial devices the system knows, one entry per device node, in the system's order.
SerialResult<std::vector<SerialPortInfo>> list_serial_ports();

}  // namespace quillmor::hardware
