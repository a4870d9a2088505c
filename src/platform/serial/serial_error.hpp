#pragma once

#include <string>

#include "lib/error.hpp"

namespace quillmor::hardware {

enum class SerialErrorKind {
  no_device,      // the device is missing or busy, or another program holds its lock
  invalid_input,  // a setting or path the serial layer refuses
  unknown,        // anything not classified
  os,             // an operating-system error; `errnum` tells which
};

// The serial layer's error. Callers turn it into their own errors by their own rules.
struct SerialError {
  SerialErrorKind kind = SerialErrorKind::unknown;
  std::string message;
  // The error number behind an `os` error. Failures the layer names itself use the number of the
  // same meaning: EPIPE for a device that hung up, ETIMEDOUT for a wait that expired. 0 when no
  // number fits ("I/O error", "flush failed", a write of zero bytes).
  int errnum = 0;

  static SerialError timed_out(std::string message);
};

// An error number as the serial layer reports it, with the system's text for it.
SerialError serial_error_from_errno(int errnum);

// A value or a SerialError.
template <class T>
using SerialResult = Result<T, SerialError>;
using SerialStatus = SerialResult<void>;

}  // namespace quillmor::hardware
