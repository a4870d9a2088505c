#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace quillmor::connections {

// What one byte read gave.
struct ByteRead {
  enum class Status {
    byte,       // `value` holds the byte
    timed_out,  // nothing arrived within the port's timeout
    no_byte,    // the read returned no byte (end of stream)
    failed,     // `error` holds the reason
  };
  Status status = Status::timed_out;
  char value = 0;
  std::string error;
};

// The open port as the USB-serial driver uses it. Closed when released.
class SerialLink {
 public:
  virtual ~SerialLink() = default;
  virtual Status write_all(std::string_view bytes) = 0;
  virtual Status flush() = 0;
  // Waits up to the port's timeout for one byte.
  virtual ByteRead read_byte() = 0;
};

// Opens a port path for the driver; the error's text is the reason shown after "open <port>: ".
using LinkOpener = std::function<Result<std::unique_ptr<SerialLink>>(const std::string& port)>;

// The system's serial ports: 115200 baud, 8 data bits, no parity, one stop bit, no flow control,
// DTR left alone, exclusive access, and `timeout` for each read and write.
LinkOpener system_link_opener(std::chrono::milliseconds timeout = std::chrono::milliseconds(800));

}  // namespace quillmor::connections
