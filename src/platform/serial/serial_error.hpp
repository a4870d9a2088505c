#pragma once

#include <string>
#include <utility>
#include <variant>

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

// A value or a SerialError, in the shape of the project's Result.
template <class T>
class [[nodiscard]] SerialResult {
 public:
  SerialResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  SerialResult(SerialError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const SerialError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SerialError> state_;
};

template <>
class [[nodiscard]] SerialResult<void> {
 public:
  SerialResult() = default;
  SerialResult(SerialError error) : error_(std::move(error)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const SerialError& error() const { return error_; }

 private:
  SerialError error_;
  bool failed_ = false;
};

using SerialStatus = SerialResult<void>;

}  // namespace quillmor::hardware
