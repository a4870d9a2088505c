/*
 * Runs tables of serial failures through serial_open_error and serial_io_error and checks the kind
 * and text of the connector error that comes out. The device path or the operation name is put in
 * front of the message. The same system error can change its kind with the moment it strikes: EIO
 * is busy_port while opening and io on a running stream.
 */
#include "hardware/connectors/base/serial_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace quillmor::hardware {
namespace {

using K = ConnectorErrorKind;

// Errors built by hand and EIO keep their own text after the path, while EACCES and ENOENT have
// theirs replaced.
TEST(SerialErrors, OpenFailuresOfTheLineConnector) {
  struct Case {
    SerialError error;
    K kind;
    const char* message;
  };
  const Case cases[] = {
      {{SerialErrorKind::no_device, "Unable to acquire exclusive lock on serial port", EWOULDBLOCK},
       K::port_not_found,
       "/dev/ttyUSB0: Unable to acquire exclusive lock on serial port"},
      {{SerialErrorKind::invalid_input, "Not a character device", ENOTTY}, K::bad_serial_config,
       "/dev/ttyUSB0: Not a character device"},
      {serial_error_from_errno(EIO), K::busy_port, "/dev/ttyUSB0: Input/output error"},
      // The system's text gives way to the category's description.
      {serial_error_from_errno(EACCES), K::permission_denied, "/dev/ttyUSB0: permission denied"},
      {serial_error_from_errno(ENOENT), K::port_not_found, "/dev/ttyUSB0: entity not found"},
  };
  for (const auto& c : cases) {
    auto e = serial_open_error("/dev/ttyUSB0", c.error);
    EXPECT_EQ(e.kind, c.kind) << c.message;
    EXPECT_EQ(e.message, c.message);
  }
}

// The errno counts as well as the SerialErrorKind: of two errors of kind os, EPIPE becomes
// disconnected and errno 0 becomes io.
TEST(SerialErrors, StreamFailuresKeepTheirMessage) {
  struct Case {
    SerialError error;
    K kind;
    const char* message;
  };
  const Case cases[] = {
      {{SerialErrorKind::os, "Broken pipe", EPIPE}, K::disconnected, "serial read: Broken pipe"},
      {SerialError::timed_out("Operation timed out"), K::modbus_timeout, "serial read: Operation timed out"},
      {{SerialErrorKind::os, "I/O error", 0}, K::io, "serial read: I/O error"},
      {serial_error_from_errno(EIO), K::io, "serial read: Input/output error"},
      {serial_error_from_errno(EBUSY), K::port_not_found, "serial read: Device or resource busy"},
  };
  for (const auto& c : cases) {
    auto e = serial_io_error("serial read", c.error);
    EXPECT_EQ(e.kind, c.kind) << c.message;
    EXPECT_EQ(e.message, c.message);
  }
}

}  // namespace
}  // namespace quillmor::hardware
